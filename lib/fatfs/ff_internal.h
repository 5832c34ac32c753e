// Shared internals of the FAT library: on-disk field offsets, byte helpers and the cross-file helpers.
#pragma once

#include <string.h>

#include "lib/fatfs/diskio.h"
#include "lib/fatfs/ff.h"

#define SECT_SIZE 512u
#define DIR_ENTRY 32u
#define MAX_DIR_BYTES 0x200000u  // 65536 entries: the largest directory FAT allows
#define AM_LFN 0x0F
#define AM_MASK 0x3F
#define DDEM 0xE5        // deleted entry
#define LLEF 0x40        // last long-name entry flag
#define NO_WIN 0xFFFFFFFFu

// Directory entry fields.
#define DIR_Name 0
#define DIR_Attr 11
#define DIR_NTres 12
#define DIR_CrtTime10 13
#define DIR_CrtTime 14
#define DIR_CrtDate 16
#define DIR_LstAccDate 18
#define DIR_FstClusHI 20
#define DIR_ModTime 22
#define DIR_ModDate 24
#define DIR_FstClusLO 26
#define DIR_FileSize 28
#define LDIR_Ord 0
#define LDIR_Attr 11
#define LDIR_Type 12
#define LDIR_Chksum 13
#define LDIR_FstClusLO 26

// Boot sector fields.
#define BS_JmpBoot 0
#define BS_OEMName 3
#define BPB_BytsPerSec 11
#define BPB_SecPerClus 13
#define BPB_RsvdSecCnt 14
#define BPB_NumFATs 16
#define BPB_RootEntCnt 17
#define BPB_TotSec16 19
#define BPB_Media 21
#define BPB_FATSz16 22
#define BPB_SecPerTrk 24
#define BPB_NumHeads 26
#define BPB_HiddSec 28
#define BPB_TotSec32 32
#define BS_DrvNum 36
#define BS_BootSig 38
#define BS_VolID 39
#define BS_VolLab 43
#define BS_FilSysType 54
#define BPB_FATSz32 36
#define BPB_ExtFlags32 40
#define BPB_FSVer32 42
#define BPB_RootClus32 44
#define BPB_FSInfo32 48
#define BPB_BkBootSec32 50
#define BS_DrvNum32 64
#define BS_BootSig32 66
#define BS_VolID32 67
#define BS_VolLab32 71
#define BS_FilSysType32 82
#define BS_55AA 510
#define MBR_Table 446
#define FSI_LeadSig 0
#define FSI_StrucSig 484
#define FSI_Free_Count 488
#define FSI_Nxt_Free 492
#define FSI_TrailSig 508

// Name status flags kept in fn[NSFLAG].
#define NSFLAG 11
#define NS_LOSS 0x01    // the short name is a lossy conversion: needs a numbered tail
#define NS_LFN 0x02     // long-name entries are needed
#define NS_LAST 0x04    // last segment of the path
#define NS_BODY 0x08    // short name body is lower case (NT flag)
#define NS_EXT 0x10     // short name extension is lower case (NT flag)
#define NS_DOT 0x20     // "." or ".."
#define NS_NONAME 0x80  // the path named a directory itself, not an entry in one

// Results of ff_get_fat besides a FAT value.
#define FAT_BAD 1u
#define FAT_DISKERR 0xFFFFFFFFu

static inline WORD ld_word(const BYTE *p) { return (WORD)(p[0] | (p[1] << 8)); }
static inline DWORD ld_dword(const BYTE *p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}
static inline void st_word(BYTE *p, WORD v) {
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
}
static inline void st_dword(BYTE *p, DWORD v) {
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

extern const BYTE ff_zero_sector[SECT_SIZE];

// Volume access (ff_volume.cpp).
FRESULT ff_sync_window(FATFS *fs);
FRESULT ff_move_window(FATFS *fs, LBA_t sect);
FRESULT ff_sync_fs(FATFS *fs);
FRESULT ff_disk_write(FATFS *fs, const BYTE *buf, LBA_t sect, UINT count);
FRESULT ff_check_volume(FATFS *fs, bool writing);
LBA_t ff_clst2sect(const FATFS *fs, DWORD clst);
DWORD ff_get_fat(FATFS *fs, DWORD clst);
FRESULT ff_put_fat(FATFS *fs, DWORD clst, DWORD val);
FRESULT ff_remove_chain(FATFS *fs, DWORD clst, DWORD pclst);
DWORD ff_find_free(FATFS *fs);
FRESULT ff_link_cluster(FATFS *fs, DWORD prev, DWORD ncl);
DWORD ff_create_chain(FATFS *fs, DWORD clst);
FRESULT ff_zero_cluster(FATFS *fs, DWORD clst);
DWORD ff_ld_clust(const FATFS *fs, const BYTE *dir);
void ff_st_clust(const FATFS *fs, BYTE *dir, DWORD cl);

// Names (ff_name.cpp).
WCHAR ff_wtoupper(WCHAR c);
WCHAR ff_oem2uni(BYTE c);
BYTE ff_uni2oem_upper(WCHAR c);
BYTE ff_sfn_sum(const BYTE *sfn);
FRESULT ff_create_name(FF_DIR *dp, const TCHAR **path);
UINT ff_put_utf8(DWORD uc, TCHAR *out, UINT room);
UINT ff_utf16_to_utf8(const WCHAR *src, TCHAR *dst, UINT room);
UINT ff_sfn_to_utf8(const BYTE *dir, bool apply_case, TCHAR *dst, UINT room);
void ff_get_fileinfo(FF_DIR *dp, bool have_lfn, FILINFO *fno);
UINT ff_lfn_len(const WCHAR *lfn);
void ff_make_numbered_sfn(BYTE *dst, const BYTE *src, const WCHAR *lfn, UINT seq);

// Directories (ff_dir.cpp).
FRESULT ff_dir_sdi(FF_DIR *dp, DWORD ofs);
FRESULT ff_dir_next(FF_DIR *dp, bool stretch);
FRESULT ff_dir_read(FF_DIR *dp, bool want_label, bool *have_lfn);
FRESULT ff_dir_find(FF_DIR *dp);
FRESULT ff_dir_alloc(FF_DIR *dp, UINT n_ent);
FRESULT ff_dir_register(FF_DIR *dp);
FRESULT ff_dir_remove(FF_DIR *dp);
FRESULT ff_follow_path(FF_DIR *dp, const TCHAR *path);
FRESULT ff_dir_parent(FATFS *fs, DWORD clst, DWORD *parent);
void ff_init_sfn_entry(BYTE *dir, const BYTE *fn, BYTE attr);

#define FA_SEEKEND 0x20   // part of FA_OPEN_APPEND: start at the end
#define FA_MODIFIED 0x40  // the directory entry needs updating

static inline FRESULT ff_validate(const FFOBJID *obj) {
    if (!obj || !obj->fs || !obj->fs->fs_type || obj->id != obj->fs->id) {
        return FR_INVALID_OBJECT;
    }
    return FR_OK;
}

// The entry dp points at, with the window moved onto it; null when the sector cannot be read.
static inline BYTE *ff_dir_entry(FF_DIR *dp) {
    return ff_move_window(dp->obj.fs, dp->sect) == FR_OK ? dp->dir : nullptr;
}

// Write locks (FATFS::wlock): the file in a slot, or null.
static inline FIL *ff_wlock_fil(const FATFS *fs, int i) {
    return fs->wlock[i] ? (FIL *)~fs->wlock[i] : nullptr;
}

// The slot of the writer of the entry at (sect, ofs), or -1.
static inline int ff_wlock_find(const FATFS *fs, LBA_t sect, WORD ofs) {
    for (int i = 0; i < FF_FS_LOCK; i++) {
        const FIL *fp = ff_wlock_fil(fs, i);
        if (fp && fp->dir_sect == sect && fp->dir_ofs == ofs) {
            return i;
        }
    }
    return -1;
}

// Flushes and retires the writer of the entry dp points at, if there is one; *entry (when
// given) is then the entry again, since the flush may move the window.
FRESULT ff_wlock_retire(FF_DIR *dp, BYTE **entry);
