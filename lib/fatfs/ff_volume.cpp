// FAT library: the sector window, FAT entries and cluster chains, mounting and free-space accounting.
#include "lib/fatfs/ff_internal.h"

const BYTE ff_zero_sector[SECT_SIZE] = {};

// Shared by all volumes. f_mount copies each new value into fs->id and steps over 0 when the count
// wraps.
static WORD mount_generation;

FRESULT ff_disk_write(FATFS *fs, const BYTE *buf, LBA_t sect, UINT count) {
    DRESULT r = disk_write(fs->drv, buf, sect, count);
    if (r == RES_OK) {
        return FR_OK;
    }
    return r == RES_WRPRT ? FR_WRITE_PROTECTED : FR_DISK_ERR;
}

// Writes the window back only when wflag is set. Code that edits fs->win must set that flag, or
// the edit is lost when the window moves on.
FRESULT ff_sync_window(FATFS *fs) {
    if (!fs->wflag) {
        return FR_OK;
    }
    FRESULT res = ff_disk_write(fs, fs->win, fs->winsect, 1);
    if (res != FR_OK) {
        return res;
    }
    fs->wflag = 0;
    // Keep the mirror FAT equal to the first one.
    if (fs->winsect - fs->fatbase < fs->fsize) {
        // The copies lie fsize sectors apart: with fatbase 32 and fsize 100, a change to sector 40
        // is written again at 140.
        for (UINT i = 1; i < fs->n_fats; i++) {
            res = ff_disk_write(fs, fs->win, fs->winsect + i * fs->fsize, 1);
            if (res != FR_OK) {
                return res;
            }
        }
    }
    return FR_OK;
}

// Works as a one-sector cache in front of the FAT: a hit needs no disk access, and a miss writes a
// dirty window back before loading. A pointer into fs->win shows other data after a move.
FRESULT ff_move_window(FATFS *fs, LBA_t sect) {
    if (sect == fs->winsect) {
        return FR_OK;
    }
    FRESULT res = ff_sync_window(fs);
    if (res != FR_OK) {
        return res;
    }
    if (disk_read(fs->drv, fs->win, sect, 1) != RES_OK) {
        // A failed read may have partly overwritten the buffer, so it must not pass for its old
        // sector. NO_WIN forces a fresh read next time.
        fs->winsect = NO_WIN;
        return FR_DISK_ERR;
    }
    fs->winsect = sect;
    return FR_OK;
}

// Window, then FSInfo, then the device's own cache.
FRESULT ff_sync_fs(FATFS *fs) {
    FRESULT res = ff_sync_window(fs);
    if (res != FR_OK) {
        return res;
    }
    // Bit 0 says the counts changed, bit 7 that mounting found no valid FSInfo sector. The write
    // needs the first without the second.
    if (fs->fs_type == FS_FAT32 && (fs->fsi_flag & 0x81) == 0x01) {
        // The sync above has already saved the window, so it can serve as the buffer for building
        // this sector from zero.
        memset(fs->win, 0, SECT_SIZE);
        st_dword(fs->win + FSI_LeadSig, 0x41615252);
        st_dword(fs->win + FSI_StrucSig, 0x61417272);
        st_dword(fs->win + FSI_Free_Count, fs->free_clst);
        st_dword(fs->win + FSI_Nxt_Free, fs->last_clst);
        st_dword(fs->win + FSI_TrailSig, 0xAA550000);
        fs->winsect = fs->fsi_sect;
        fs->wflag = 1;
        res = ff_sync_window(fs);
        if (res != FR_OK) {
            return res;
        }
        fs->fsi_flag &= (BYTE)~0x01;
    }
    if (disk_ioctl(fs->drv, CTRL_SYNC, nullptr) != RES_OK) {
        return FR_DISK_ERR;
    }
    return FR_OK;
}

// The volume must be mounted; writing also needs the disk to be ready and not write-protected now.
FRESULT ff_check_volume(FATFS *fs, bool writing) {
    if (!fs || !fs->fs_type) {
        return FR_NOT_ENABLED;
    }
    if (writing) {
        DSTATUS st = disk_status(fs->drv);
        if (st & (STA_NOINIT | STA_NODISK)) {
            return FR_NOT_READY;
        }
        if (st & STA_PROTECT) {
            return FR_WRITE_PROTECTED;
        }
    }
    return FR_OK;
}

// Clusters are numbered from 2: with database 500 and csize 8, cluster 5 starts at 500 + 8 * 3 =
// 524. A result of 0 means the number is outside the volume.
LBA_t ff_clst2sect(const FATFS *fs, DWORD clst) {
    // Numbers 0 and 1 wrap to huge unsigned values, so the one comparison below rejects them along
    // with those that are too large.
    clst -= 2;
    if (clst >= fs->n_fatent - 2) {
        return 0;
    }
    return fs->database + (LBA_t)fs->csize * clst;
}

DWORD ff_ld_clust(const FATFS *fs, const BYTE *dir) {
    DWORD cl = ld_word(dir + DIR_FstClusLO);
    if (fs->fs_type == FS_FAT32) {
        cl |= (DWORD)ld_word(dir + DIR_FstClusHI) << 16;
    }
    return cl;
}

// On FAT12 and FAT16 the high half is stored as 0, and ff_ld_clust does not read it. Only the
// caller's buffer changes; getting it to disk is left to the caller.
void ff_st_clust(const FATFS *fs, BYTE *dir, DWORD cl) {
    st_word(dir + DIR_FstClusLO, (WORD)cl);
    st_word(dir + DIR_FstClusHI, fs->fs_type == FS_FAT32 ? (WORD)(cl >> 16) : 0);
}

// A FAT entry; FAT_BAD for a cluster number outside the volume, FAT_DISKERR when the FAT cannot be read.
// Values at or above n_fatent (end-of-chain marks, bad clusters, nonsense) all end a chain for callers.
DWORD ff_get_fat(FATFS *fs, DWORD clst) {
    if (clst < 2 || clst >= fs->n_fatent) {
        return FAT_BAD;
    }
    switch (fs->fs_type) {
    case FS_FAT12: {
        // A FAT12 entry takes one and a half bytes. Cluster 341 begins at byte 511, so with
        // 512-byte sectors its second byte lies in the next sector; that is why each byte gets its
        // own window move.
        UINT bc = clst + clst / 2;
        if (ff_move_window(fs, fs->fatbase + bc / SECT_SIZE) != FR_OK) {
            return FAT_DISKERR;
        }
        UINT w = fs->win[bc % SECT_SIZE];
        bc++;
        if (ff_move_window(fs, fs->fatbase + bc / SECT_SIZE) != FR_OK) {
            return FAT_DISKERR;
        }
        w |= (UINT)fs->win[bc % SECT_SIZE] << 8;
        // Two entries share the middle byte of three. From bytes 0x34 0x12 an odd cluster reads
        // 0x123 and an even one 0x234.
        w = (clst & 1) ? w >> 4 : w & 0xFFF;
        // Special marks are widened to 28 bits, 0xFFF becoming 0x0FFFFFFF, so callers can compare
        // with n_fatent whatever the FAT type.
        return w >= 0xFF7 ? w | 0x0FFFF000 : w;
    }
    case FS_FAT16: {
        if (ff_move_window(fs, fs->fatbase + clst / (SECT_SIZE / 2)) != FR_OK) {
            return FAT_DISKERR;
        }
        DWORD w = ld_word(fs->win + clst * 2 % SECT_SIZE);
        return w >= 0xFFF7 ? w | 0x0FFF0000 : w;
    }
    case FS_FAT32:
        if (ff_move_window(fs, fs->fatbase + clst / (SECT_SIZE / 4)) != FR_OK) {
            return FAT_DISKERR;
        }
        return ld_dword(fs->win + clst * 4 % SECT_SIZE) & 0x0FFFFFFF;
    default:
        return FAT_BAD;
    }
}

// Stores val cut to the width of the FAT, so the single end mark 0x0FFFFFFF serves all three
// types. The change stays in the window until that is moved or synced.
FRESULT ff_put_fat(FATFS *fs, DWORD clst, DWORD val) {
    if (clst < 2 || clst >= fs->n_fatent) {
        return FR_INT_ERR;
    }
    FRESULT res;
    switch (fs->fs_type) {
    case FS_FAT12: {
        UINT bc = clst + clst / 2;
        res = ff_move_window(fs, fs->fatbase + bc / SECT_SIZE);
        if (res != FR_OK) {
            return res;
        }
        // Writing 0xABC to cluster 3 puts 0xC in the high half of byte 4 and 0xAB in byte 5. For
        // cluster 2 it puts 0xBC in byte 3 and 0xA in the low half of byte 4. The other half of
        // the shared byte belongs to the neighbouring entry and is kept.
        BYTE *p = fs->win + bc % SECT_SIZE;
        *p = (clst & 1) ? (BYTE)((*p & 0x0F) | ((val << 4) & 0xF0)) : (BYTE)val;
        // Must be set before the second move: when the entry straddles two sectors, that move is
        // what writes this half out.
        fs->wflag = 1;
        bc++;
        res = ff_move_window(fs, fs->fatbase + bc / SECT_SIZE);
        if (res != FR_OK) {
            return res;
        }
        p = fs->win + bc % SECT_SIZE;
        *p = (clst & 1) ? (BYTE)(val >> 4) : (BYTE)((*p & 0xF0) | ((val >> 8) & 0x0F));
        fs->wflag = 1;
        return FR_OK;
    }
    case FS_FAT16:
        res = ff_move_window(fs, fs->fatbase + clst / (SECT_SIZE / 2));
        if (res != FR_OK) {
            return res;
        }
        st_word(fs->win + clst * 2 % SECT_SIZE, (WORD)val);
        fs->wflag = 1;
        return FR_OK;
    case FS_FAT32: {
        res = ff_move_window(fs, fs->fatbase + clst / (SECT_SIZE / 4));
        if (res != FR_OK) {
            return res;
        }
        BYTE *p = fs->win + clst * 4 % SECT_SIZE;
        st_dword(p, (val & 0x0FFFFFFF) | (ld_dword(p) & 0xF0000000));
        fs->wflag = 1;
        return FR_OK;
    }
    default:
        return FR_INT_ERR;
    }
}

// An unknown count (0xFFFFFFFF) or one already at its maximum is left alone. Bit 0 makes the next
// ff_sync_fs rewrite a valid FSInfo sector.
static void note_freed(FATFS *fs) {
    if (fs->free_clst < fs->n_fatent - 2) {
        fs->free_clst++;
    }
    fs->fsi_flag |= 1;
}

// Frees the chain from clst; when pclst is given it becomes the chain's new end.
FRESULT ff_remove_chain(FATFS *fs, DWORD clst, DWORD pclst) {
    if (clst < 2 || clst >= fs->n_fatent) {
        return FR_INT_ERR;
    }
    FRESULT res;
    if (pclst != 0) {
        // The chain is cut before anything is freed, so an interruption leaves lost clusters, not
        // a chain that runs into free ones.
        res = ff_put_fat(fs, pclst, 0x0FFFFFFF);
        if (res != FR_OK) {
            return res;
        }
    }
    // Each step frees one cluster, so even a looping chain ends at an already freed one.
    for (DWORD n = 0; clst >= 2 && clst < fs->n_fatent; n++) {
        if (n >= fs->n_fatent) {
            return FR_INT_ERR;
        }
        // The link has to be read before the entry is cleared, as nothing else records the rest of
        // the chain. An end mark stops the loop once its own cluster is freed.
        DWORD nxt = ff_get_fat(fs, clst);
        if (nxt == 0) {
            break;
        }
        if (nxt == FAT_BAD) {
            return FR_INT_ERR;
        }
        if (nxt == FAT_DISKERR) {
            return FR_DISK_ERR;
        }
        res = ff_put_fat(fs, clst, 0);
        if (res != FR_OK) {
            return res;
        }
        note_freed(fs);
        clst = nxt;
    }
    return FR_OK;
}

// A free cluster (not yet taken): 0 when the volume is full, FAT_BAD or FAT_DISKERR on errors.
// The free count is not trusted here: a stale FSInfo must not make a volume with space look full.
DWORD ff_find_free(FATFS *fs) {
    // The search starts after the last cluster taken. When that is unknown or out of range, 1
    // makes cluster 2 the first candidate.
    DWORD scl = fs->last_clst;
    if (scl < 2 || scl >= fs->n_fatent) {
        scl = 1;
    }
    DWORD ncl = scl;
    for (;;) {
        // With n_fatent 10 and scl 5 the order is 6, 7, 8, 9, 2, 3, 4, 5. The starting cluster
        // comes last, so the whole volume has been tested before 0 is returned.
        ncl++;
        if (ncl >= fs->n_fatent) {
            ncl = 2;
            if (scl < 2) {
                scl = 2;  // searching from the start: stop when we come back round
            }
        }
        DWORD v = ff_get_fat(fs, ncl);
        if (v == 0) {
            if (fs->free_clst == 0) {
                fs->free_clst = 0xFFFFFFFF;  // the count was wrong: recount when next asked
            }
            return ncl;
        }
        if (v == FAT_DISKERR) {
            return v;
        }
        if (ncl == scl) {
            return 0;
        }
    }
}

// Takes ncl as the new end of the chain after prev (0: ncl starts a new chain).
// The new end is marked before the link is made, so a cut in between only leaks a cluster.
FRESULT ff_link_cluster(FATFS *fs, DWORD prev, DWORD ncl) {
    FRESULT res = ff_put_fat(fs, ncl, 0x0FFFFFFF);
    if (res == FR_OK && prev != 0) {
        res = ff_put_fat(fs, prev, ncl);
    }
    if (res != FR_OK) {
        return res;
    }
    fs->last_clst = ncl;
    // Skips an unknown count, and a count of 0, which would wrap.
    if (fs->free_clst <= fs->n_fatent - 2 && fs->free_clst != 0) {
        fs->free_clst--;
    }
    fs->fsi_flag |= 1;
    return FR_OK;
}

// The cluster after clst, allocating one when clst ends its chain (clst 0: start a new chain).
// Returns 0 when the volume is full, FAT_BAD or FAT_DISKERR on errors.
DWORD ff_create_chain(FATFS *fs, DWORD clst) {
    if (clst != 0) {
        DWORD cs = ff_get_fat(fs, clst);
        // An entry of 0 inside a chain means the chain is broken. It is reported as FAT_BAD
        // because 0 would tell the caller the volume is full.
        if (cs < 2 || cs == FAT_DISKERR) {
            return cs == 0 ? FAT_BAD : cs;
        }
        if (cs < fs->n_fatent) {
            return cs;
        }
    }
    DWORD ncl = ff_find_free(fs);
    if (ncl < 2 || ncl == FAT_DISKERR) {
        return ncl;
    }
    FRESULT res = ff_link_cluster(fs, clst, ncl);
    if (res != FR_OK) {
        return res == FR_DISK_ERR || res == FR_WRITE_PROTECTED ? FAT_DISKERR : FAT_BAD;
    }
    return ncl;
}

// Zero-fills a cluster on disk, leaving the window on its first sector.
FRESULT ff_zero_cluster(FATFS *fs, DWORD clst) {
    // A pending change must reach the disk now, since the window's contents are replaced by zeroes
    // below.
    FRESULT res = ff_sync_window(fs);
    if (res != FR_OK) {
        return res;
    }
    LBA_t sect = ff_clst2sect(fs, clst);
    if (sect == 0) {
        return FR_INT_ERR;
    }
    for (UINT i = 0; i < fs->csize; i++) {
        res = ff_disk_write(fs, ff_zero_sector, sect + i, 1);
        if (res != FR_OK) {
            fs->winsect = NO_WIN;
            return res;
        }
    }
    memset(fs->win, 0, SECT_SIZE);
    fs->winsect = sect;
    return FR_OK;
}

// 0: a FAT boot sector, 1: a boot signature but no FAT volume, 2: no boot record, 3: disk error.
static UINT check_fs(FATFS *fs, LBA_t sect) {
    fs->wflag = 0;
    fs->winsect = NO_WIN;
    if (ff_move_window(fs, sect) != FR_OK) {
        return 3;
    }
    const BYTE *b = fs->win;
    if (ld_word(b + BS_55AA) != 0xAA55) {
        return 2;
    }
    BYTE j = b[BS_JmpBoot];
    if (j != 0xEB && j != 0xE9 && j != 0xE8) {
        return 1;
    }
    UINT spc = b[BPB_SecPerClus];
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Refusing
    // 0 here also lets f_mount divide by the cluster size.
    if (ld_word(b + BPB_BytsPerSec) != SECT_SIZE || spc == 0 || (spc & (spc - 1)) != 0 ||
        ld_word(b + BPB_RsvdSecCnt) == 0 || b[BPB_NumFATs] < 1 || b[BPB_NumFATs] > 2 ||
        (ld_word(b + BPB_TotSec16) == 0 && ld_dword(b + BPB_TotSec32) == 0) ||
        (ld_word(b + BPB_FATSz16) == 0 && ld_dword(b + BPB_FATSz32) == 0)) {
        return 1;
    }
    return 0;
}

// Locates the boot sector by the partition choice.
static FRESULT find_volume(FATFS *fs, LBA_t *bsect) {
    UINT fmt = check_fs(fs, 0);
    if (fmt == 3) {
        return FR_DISK_ERR;
    }
    // Partition 0 means automatic: a volume starting at sector 0 wins, then the first table entry
    // with a FAT boot sector. Values 1 to 4 pick one table entry.
    if (fs->part == 0 && fmt == 0) {
        *bsect = 0;
        return FR_OK;
    }
    if (fs->part > 4) {
        return FR_INVALID_DRIVE;
    }
    if (fmt == 2) {
        return FR_NO_FILESYSTEM;
    }
    // All four starts are copied first, because check_fs loads each candidate into the window that
    // holds the table.
    LBA_t starts[4];
    for (UINT i = 0; i < 4; i++) {
        const BYTE *pe = fs->win + MBR_Table + i * 16;
        starts[i] = pe[4] != 0 ? ld_dword(pe + 8) : 0;
    }
    UINT first = fs->part ? fs->part - 1 : 0;
    UINT last = fs->part ? fs->part - 1 : 3;
    for (UINT i = first; i <= last; i++) {
        if (starts[i] == 0) {
            continue;
        }
        fmt = check_fs(fs, starts[i]);
        if (fmt == 3) {
            return FR_DISK_ERR;
        }
        if (fmt == 0) {
            *bsect = starts[i];
            return FR_OK;
        }
    }
    return FR_NO_FILESYSTEM;
}

// The caller must have set drv and part. fs_type stays 0 until every check has passed, so
// ff_check_volume refuses a volume whose mount failed.
FRESULT f_mount(FATFS *fs) {
    if (!fs) {
        return FR_INVALID_OBJECT;
    }
    fs->fs_type = 0;
    fs->wflag = 0;
    fs->winsect = NO_WIN;
    DSTATUS st = 0;
    if (disk_ioctl(fs->drv, IOCTL_INIT, &st) != RES_OK || (st & (STA_NOINIT | STA_NODISK))) {
        return FR_NOT_READY;
    }
    WORD ssize = SECT_SIZE;
    if (disk_ioctl(fs->drv, GET_SECTOR_SIZE, &ssize) == RES_OK && ssize != SECT_SIZE) {
        return FR_NO_FILESYSTEM;
    }
    LBA_t bsect;
    FRESULT res = find_volume(fs, &bsect);
    if (res != FR_OK) {
        return res;
    }
    // find_volume leaves the boot sector in the window, and the fields are parsed there. Nothing
    // may move the window until the last of them has been read.
    const BYTE *b = fs->win;
    DWORD fasize = ld_word(b + BPB_FATSz16);
    bool fat32_bpb = fasize == 0;
    if (fat32_bpb) {
        fasize = ld_dword(b + BPB_FATSz32);
    }
    DWORD nfats = b[BPB_NumFATs];
    DWORD csize = b[BPB_SecPerClus];
    DWORD rootents = ld_word(b + BPB_RootEntCnt);
    DWORD tsect = ld_word(b + BPB_TotSec16);
    if (tsect == 0) {
        tsect = ld_dword(b + BPB_TotSec32);
    }
    DWORD rsvd = ld_word(b + BPB_RsvdSecCnt);
    if (rootents % (SECT_SIZE / DIR_ENTRY) != 0 || fasize > 0x00FFFFFF) {
        return FR_NO_FILESYSTEM;
    }
    QWORD sysect = (QWORD)rsvd + (QWORD)fasize * nfats + rootents / (SECT_SIZE / DIR_ENTRY);
    // sysect covers the reserved sectors, the FATs and the fixed root directory. Requiring more
    // sectors than that keeps the subtraction below from wrapping.
    if (tsect <= sysect) {
        return FR_NO_FILESYSTEM;
    }
    DWORD nclst = (DWORD)((tsect - sysect) / csize);
    if (nclst == 0 || nclst > 0x0FFFFFF5) {
        return FR_NO_FILESYSTEM;
    }
    BYTE fmt;
    if (fat32_bpb) {
        fmt = FS_FAT32;
    } else {
        // 4084 clusters give FAT12, 4085 to 65524 give FAT16, and more than that with a 16-bit FAT
        // size is refused.
        fmt = nclst < 4085 ? FS_FAT12 : nclst < 65525 ? FS_FAT16 : 0;
    }
    if (fmt == 0) {
        return FR_NO_FILESYSTEM;
    }
    // This is the first invalid cluster number: 100 clusters are numbered 2 to 101, giving 102.
    fs->n_fatent = nclst + 2;
    fs->volbase = bsect;
    fs->fatbase = bsect + rsvd;
    fs->database = (LBA_t)(bsect + sysect);
    fs->csize = (WORD)csize;
    fs->n_fats = (BYTE)nfats;
    fs->fsize = fasize;
    fs->n_rootdir = (WORD)rootents;
    DWORD szbfat;
    if (fmt == FS_FAT32) {
        if (ld_word(b + BPB_FSVer32) != 0 || rootents != 0) {
            return FR_NO_FILESYSTEM;
        }
        // On FAT32 dirbase is a cluster number; on the other types it is a sector number.
        fs->dirbase = ld_dword(b + BPB_RootClus32);
        if (fs->dirbase < 2 || fs->dirbase >= fs->n_fatent) {
            return FR_NO_FILESYSTEM;
        }
        szbfat = fs->n_fatent * 4;
    } else {
        if (rootents == 0) {
            return FR_NO_FILESYSTEM;
        }
        fs->dirbase = fs->fatbase + fasize * nfats;
        // FAT12 sizes round up: 5 entries need 7.5 bytes, computed as 7 + 1 = 8.
        szbfat = fmt == FS_FAT16 ? fs->n_fatent * 2 : fs->n_fatent * 3 / 2 + (fs->n_fatent & 1);
    }
    // The FAT must hold an entry for every cluster, or lookups would read past it.
    if ((QWORD)fasize * SECT_SIZE < szbfat) {
        return FR_NO_FILESYSTEM;
    }
    // Being above any valid count, this value means unknown: f_getfree then counts the FAT, and
    // ff_find_free starts at cluster 2.
    fs->last_clst = fs->free_clst = 0xFFFFFFFF;
    fs->fsi_flag = 0x80;
    if (fmt == FS_FAT32) {
        DWORD fsi = ld_word(b + BPB_FSInfo32);
        if (fsi >= 1 && fsi < rsvd) {
            fs->fsi_sect = bsect + fsi;
            // The FSInfo values are only hints, so a failed read or a wrong signature does not
            // fail the mount; the unknown values and the 0x80 flag simply stay.
            if (ff_move_window(fs, fs->fsi_sect) == FR_OK && ld_dword(fs->win + FSI_LeadSig) == 0x41615252 &&
                ld_dword(fs->win + FSI_StrucSig) == 0x61417272 && ld_dword(fs->win + FSI_TrailSig) == 0xAA550000) {
                fs->fsi_flag = 0;
                DWORD fc = ld_dword(fs->win + FSI_Free_Count);
                DWORD nx = ld_dword(fs->win + FSI_Nxt_Free);
                if (fc <= nclst) {
                    fs->free_clst = fc;
                }
                if (nx >= 2 && nx < fs->n_fatent) {
                    fs->last_clst = nx;
                }
            }
        }
    }
    fs->fs_type = fmt;
    fs->id = ++mount_generation;
    if (fs->id == 0) {
        fs->id = ++mount_generation;
    }
    fs->cdir = 0;
    memset(fs->wlock, 0, sizeof(fs->wlock));
    return FR_OK;
}

// The volume is closed even when the sync fails; the result is then the only sign of it.
FRESULT f_umount(FATFS *fs) {
    if (!fs) {
        return FR_INVALID_OBJECT;
    }
    FRESULT res = FR_OK;
    if (fs->fs_type && fs->wflag) {
        res = ff_sync_fs(fs);
    }
    fs->fs_type = 0;
    fs->winsect = NO_WIN;
    return res;
}

// Scans the FAT only when no plausible count is cached, then keeps the result for later calls.
// nclst may be null.
FRESULT f_getfree(FATFS *fs, DWORD *nclst) {
    FRESULT res = ff_check_volume(fs, false);
    if (res != FR_OK) {
        return res;
    }
    if (fs->free_clst > fs->n_fatent - 2) {
        DWORD n = 0;
        // FAT12 entries can straddle sectors, so they go through ff_get_fat. The wider ones never
        // do and are read straight from the window.
        if (fs->fs_type == FS_FAT12) {
            for (DWORD c = 2; c < fs->n_fatent; c++) {
                DWORD v = ff_get_fat(fs, c);
                if (v == FAT_DISKERR) {
                    return FR_DISK_ERR;
                }
                n += v == 0;
            }
        } else {
            UINT esz = fs->fs_type == FS_FAT16 ? 2 : 4;
            for (DWORD c = 2; c < fs->n_fatent; c++) {
                res = ff_move_window(fs, fs->fatbase + c * esz / SECT_SIZE);
                if (res != FR_OK) {
                    return res;
                }
                const BYTE *p = fs->win + c * esz % SECT_SIZE;
                n += esz == 2 ? ld_word(p) == 0 : (ld_dword(p) & 0x0FFFFFFF) == 0;
            }
        }
        fs->free_clst = n;
        fs->fsi_flag |= 1;
    }
    if (nclst) {
        *nclst = fs->free_clst;
    }
    return FR_OK;
}
