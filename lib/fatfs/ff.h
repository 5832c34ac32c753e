// FAT12/16/32 filesystem library with the FatFs-style interface used by the firmware's storage layer.
// Every operation takes the volume state it works on; the disk is reached only through the callbacks in diskio.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int UINT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef uint16_t WCHAR;
typedef char TCHAR;     // paths and names are UTF-8
typedef DWORD FSIZE_t;  // FAT files are below 4 GiB
typedef DWORD LBA_t;

#define FF_MAX_SS 512           // the only sector size supported
#define FF_MAX_LFN 255          // UTF-16 units in a long name
#define FF_LFN_BUF (FF_MAX_LFN * 3)  // UTF-8 bytes a long name can take (BMP characters)
#define FF_SFN_BUF (12 * 3)
#define FF_FS_LOCK 8            // files a volume can have open for writing at once

// Result codes, in their customary order (the storage layer maps them to errno by index).
typedef enum {
    FR_OK = 0,
    FR_DISK_ERR,
    FR_INT_ERR,
    FR_NOT_READY,
    FR_NO_FILE,
    FR_NO_PATH,
    FR_INVALID_NAME,
    FR_DENIED,
    FR_EXIST,
    FR_INVALID_OBJECT,
    FR_WRITE_PROTECTED,
    FR_INVALID_DRIVE,
    FR_NOT_ENABLED,
    FR_NO_FILESYSTEM,
    FR_MKFS_ABORTED,
    FR_TIMEOUT,
    FR_LOCKED,
    FR_NOT_ENOUGH_CORE,
    FR_TOO_MANY_OPEN_FILES,
    FR_INVALID_PARAMETER,
} FRESULT;

// Volume state. The caller sets `drv` (handed back to the disk callbacks) and `part` before f_mount.
typedef struct FATFS {
    void *drv;         // the caller's disk handle
    BYTE part;         // 0: whole disk or first FAT partition; 1-4: that primary partition
    BYTE fs_type;      // 0 unmounted, FS_FAT12/FS_FAT16/FS_FAT32
    BYTE n_fats;       // number of FAT copies
    BYTE wflag;        // window holds unwritten changes
    BYTE fsi_flag;     // bit 0: FSInfo needs writing, bit 7: volume has no usable FSInfo
    WORD id;           // mount generation, checked by open files and directories
    WORD n_rootdir;    // root directory entries (FAT12/16)
    WORD csize;        // sectors per cluster
    DWORD last_clst;   // last allocated cluster (allocation hint)
    DWORD free_clst;   // free clusters, or 0xFFFFFFFF when unknown
    DWORD cdir;        // current directory's first cluster, 0 for the root
    DWORD n_fatent;    // clusters + 2
    DWORD fsize;       // sectors per FAT
    LBA_t volbase;     // boot sector
    LBA_t fatbase;     // first FAT sector
    LBA_t dirbase;     // root directory: first sector (FAT12/16) or first cluster (FAT32)
    LBA_t database;    // first sector of cluster 2
    LBA_t fsi_sect;    // FSInfo sector (FAT32)
    LBA_t winsect;     // sector held in win, 0xFFFFFFFF for none
    // The files open for writing (null: a free slot). Two writers of one file, or a writer of
    // a removed or renamed one, would allocate clusters the other does not know of, or write
    // its entry over another's: so the older writer is flushed and retired (its later
    // accesses fail with FR_LOCKED) before a new writer, a removal or a rename proceeds.
    // Kept inverted (ff_wlock_fil), so that a collector scanning the volume state does not take
    // them for references: a forgotten file must still be collected and closed.
    uintptr_t wlock[FF_FS_LOCK];
    WCHAR lfnbuf[FF_MAX_LFN + 1];  // long-name work area
    BYTE win[FF_MAX_SS];           // the volume's one sector window (FAT, directory and file data)
} FATFS;

#define FS_FAT12 1
#define FS_FAT16 2
#define FS_FAT32 3

// Identity shared by files and directories.
typedef struct {
    FATFS *fs;       // null when closed
    WORD id;         // fs->id at open time
    BYTE attr;
    BYTE stat;
    DWORD sclust;    // first cluster (0: empty file, or the root directory)
    FSIZE_t objsize;
} FFOBJID;

typedef struct FIL {
    FFOBJID obj;
    BYTE flag;        // FA_ access bits plus FA_MODIFIED
    BYTE err;         // sticky error that aborted the file
    FSIZE_t fptr;     // read/write position
    DWORD clust;      // cluster holding byte fptr - 1 (0 while fptr is 0)
    LBA_t sect;       // sector holding byte fptr when fptr is inside a sector
    LBA_t dir_sect;   // sector of the directory entry
    WORD dir_ofs;     // offset of the entry in that sector
    DWORD *cltbl;     // cluster link map for fast seeking, or null
} FIL;

typedef struct {
    FFOBJID obj;
    DWORD dptr;       // byte offset of the current entry
    DWORD clust;      // cluster of the current entry (0: fixed FAT12/16 root)
    LBA_t sect;       // sector of the current entry, 0 at the end
    BYTE *dir;        // the entry inside fs->win (valid right after a window move)
    BYTE fn[12];      // short name being looked up, plus its name-status flags
    DWORD blk_ofs;    // offset of the entry's first long-name entry, 0xFFFFFFFF for none
} FF_DIR;
#ifndef FF_NO_DIR_TYPEDEF
typedef FF_DIR DIR;
#endif

typedef struct {
    FSIZE_t fsize;
    WORD fdate;
    WORD ftime;
    BYTE fattrib;
    TCHAR altname[FF_SFN_BUF + 1];  // the 8.3 name
    TCHAR fname[FF_LFN_BUF + 1];    // the long name (or the 8.3 name when it has none), UTF-8
} FILINFO;

// f_open modes.
#define FA_READ 0x01
#define FA_WRITE 0x02
#define FA_OPEN_EXISTING 0x00
#define FA_CREATE_NEW 0x04
#define FA_CREATE_ALWAYS 0x08
#define FA_OPEN_ALWAYS 0x10
#define FA_OPEN_APPEND 0x30

// Attributes.
#define AM_RDO 0x01
#define AM_HID 0x02
#define AM_SYS 0x04
#define AM_VOL 0x08
#define AM_DIR 0x10
#define AM_ARC 0x20

// f_mkfs format options.
#define FM_FAT 0x01
#define FM_FAT32 0x02
#define FM_EXFAT 0x04
#define FM_ANY 0x07
#define FM_SFD 0x08   // no partition table: the volume starts at sector 0

// f_lseek offset that builds the cluster link map in fp->cltbl (cltbl[0] = table length in DWORDs).
#define CREATE_LINKMAP ((FSIZE_t)0 - 1)

#define f_eof(fp) ((int)((fp)->fptr == (fp)->obj.objsize))
#define f_error(fp) ((fp)->err)
#define f_tell(fp) ((fp)->fptr)
#define f_size(fp) ((fp)->obj.objsize)
#define f_rewind(fp) f_lseek((fp), 0)
#define f_rewinddir(dp) f_readdir((dp), 0)

// Paths are UTF-8, "/" or "\\" separated; relative paths start at the volume's current directory.
FRESULT f_mount(FATFS *fs);   // FR_NO_FILESYSTEM when the disk holds no FAT volume
FRESULT f_umount(FATFS *fs);  // writes out the window; open files and directories become invalid
FRESULT f_open(FATFS *fs, FIL *fp, const TCHAR *path, BYTE mode);
FRESULT f_close(FIL *fp);
FRESULT f_read(FIL *fp, void *buff, UINT btr, UINT *br);
// A full volume ends the write early: FR_OK with *bw < btw.
FRESULT f_write(FIL *fp, const void *buff, UINT btw, UINT *bw);
// Past the end, a file open for writing grows (reading back zeros); a read-only one stops at its end.
FRESULT f_lseek(FIL *fp, FSIZE_t ofs);
FRESULT f_truncate(FIL *fp);
FRESULT f_sync(FIL *fp);
FRESULT f_opendir(FATFS *fs, FF_DIR *dp, const TCHAR *path);
FRESULT f_closedir(FF_DIR *dp);
// Next entry ("." and ".." are not reported); fno->fname empty at the end; a null fno rewinds.
FRESULT f_readdir(FF_DIR *dp, FILINFO *fno);
FRESULT f_stat(FATFS *fs, const TCHAR *path, FILINFO *fno);
FRESULT f_unlink(FATFS *fs, const TCHAR *path);
FRESULT f_rename(FATFS *fs, const TCHAR *path_old, const TCHAR *path_new);
FRESULT f_mkdir(FATFS *fs, const TCHAR *path);
FRESULT f_chdir(FATFS *fs, const TCHAR *path);
FRESULT f_getcwd(FATFS *fs, TCHAR *buff, UINT len);
FRESULT f_utime(FATFS *fs, const TCHAR *path, const FILINFO *fno);
FRESULT f_getfree(FATFS *fs, DWORD *nclst);
FRESULT f_getlabel(FATFS *fs, TCHAR *label, DWORD *vsn);  // label: at least 34 bytes
FRESULT f_setlabel(FATFS *fs, const TCHAR *label);
// Formats the disk fs->drv (partition fs->part of its table when non-zero). au: cluster bytes, 0 = automatic.
FRESULT f_mkfs(FATFS *fs, BYTE opt, DWORD au, void *work, UINT len);

#ifdef __cplusplus
}
#endif
