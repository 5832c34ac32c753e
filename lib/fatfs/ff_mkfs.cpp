// FAT library: formatting. Picks FAT12/16/32 and the cluster size from the volume size, lays out the
// reserved area, FATs and root directory, and optionally writes a one-partition table in front.
#include "lib/fatfs/ff_internal.h"

// The floor applies to the volume alone, after any sectors in front of it are taken off: a
// 190-sector disk with a table starts its volume at 63, leaves 127 and is refused.
#define MKFS_MIN_SECTORS 128

// Filled by plan(), which can return false with it half set, so f_mkfs reads it only after a
// success.
typedef struct {
    BYTE fmt;        // FS_FAT12/16/32
    DWORD au;        // sectors per cluster
    DWORD rsvd;      // reserved sectors
    DWORD n_root;    // root entries (FAT12/16)
    DWORD fatsz;     // sectors per FAT
    DWORD n_clst;    // clusters
} layout_t;

static const BYTE n_fats = 2;

// Doubles the cluster until at most 32768 of them cover the volume or it reaches 64 sectors.
// 100000 sectors give 4, since 100000 / 2 is still 50000.
static DWORD auto_au_fat16(DWORD sz_vol) {
    DWORD au = 1;
    while (au < 64 && sz_vol / au > 32768) {
        au <<= 1;
    }
    return au;
}

// A starting size only; plan() halves it when the clusters come out too few.
static DWORD auto_au_fat32(DWORD sz_vol) {
    if (sz_vol < 0x20000) return 1;      // < 64 MiB: 512-byte clusters
    if (sz_vol < 0x40000) return 2;      // < 128 MiB
    if (sz_vol < 0x80000) return 4;      // < 256 MiB
    if (sz_vol < 0x1000000) return 8;    // < 8 GiB
    if (sz_vol < 0x2000000) return 16;   // < 16 GiB
    if (sz_vol < 0x4000000) return 32;   // < 32 GiB
    return 64;
}

// Computes a layout for the wanted family; false when the volume does not suit it.
static bool plan(bool fat32, DWORD sz_vol, DWORD au_req, layout_t *l) {
    DWORD au = au_req ? au_req : fat32 ? auto_au_fat32(sz_vol) : auto_au_fat16(sz_vol);
    for (;;) {
        l->au = au;
        l->rsvd = fat32 ? 32 : 1;
        l->n_root = fat32 ? 0 : sz_vol >= 16384 ? 512 : sz_vol >= 4096 ? 256 : 128;
        DWORD root_sect = l->n_root * DIR_ENTRY / SECT_SIZE;
        // Size the FAT for every cluster the volume could hold (an upper bound), in 16/32-bit entries.
        QWORD entries = sz_vol / au + 2;
        // FAT12 or FAT16 is not decided yet, so both are sized with 2-byte entries: 2880 sectors
        // at one per cluster take (2882 * 2 + 511) / 512 = 12 sectors.
        l->fatsz = (DWORD)((entries * (fat32 ? 4 : 2) + SECT_SIZE - 1) / SECT_SIZE);
        QWORD sys = (QWORD)l->rsvd + (QWORD)n_fats * l->fatsz + root_sect;
        // Demands room for two clusters, which also keeps the subtraction below from wrapping.
        if (sys + au * 2 > sz_vol) {
            return false;
        }
        l->n_clst = (DWORD)((sz_vol - sys) / au);
        if (fat32) {
            if (l->n_clst < 65525) {
                if (!au_req && au > 1) {
                    // Smaller clusters raise the count. 0x80000 sectors start at 8 and give 65403
                    // clusters, too few for FAT32, so 4 is tried and gives 130551. A size the
                    // caller asked for is not changed.
                    au >>= 1;
                    continue;
                }
                return false;
            }
            if (l->n_clst > 0x0FFFFFF5) {
                return false;
            }
            l->fmt = FS_FAT32;
            return true;
        }
        if (l->n_clst >= 65525) {
            if (!au_req && au < 128) {
                // The opposite move: 4194304 sectors at 64 give 65527 clusters, too many for
                // FAT16, and 128 brings that to 32765. Each family moves in one direction only, so
                // the loop ends.
                au <<= 1;
                continue;
            }
            return false;
        }
        // The cluster count alone decides the type; readers of the volume apply the same limit.
        l->fmt = l->n_clst < 4085 ? FS_FAT12 : FS_FAT16;
        return true;
    }
}

// Clears the work buffer and writes it repeatedly, so anything kept there is lost. With 32 sectors
// of buffer, 100 sectors go out as 32, 32, 32 and 4.
static FRESULT write_zeros(FATFS *fs, BYTE *work, UINT wsect, LBA_t sect, DWORD count) {
    memset(work, 0, (size_t)wsect * SECT_SIZE);
    while (count) {
        UINT n = count < wsect ? count : wsect;
        FRESULT res = ff_disk_write(fs, work, sect, n);
        if (res != FR_OK) {
            return res;
        }
        sect += n;
        count -= n;
    }
    return FR_OK;
}

// Packs a sector number into the three CHS bytes of a partition entry. Sector 2048 is cylinder 0,
// head 32, sector 33, as sectors count from 1.
static void put_chs(BYTE *p, LBA_t lba) {
    // 255 heads, 63 sectors per track; past cylinder 1023 the fields saturate.
    DWORD cyl = lba / (255 * 63);
    DWORD head = lba / 63 % 255;
    DWORD sec = lba % 63 + 1;
    if (cyl > 1023) {
        cyl = 1023, head = 254, sec = 63;
    }
    p[0] = (BYTE)head;
    // The top two bits of the 10-bit cylinder share this byte with the 6-bit sector number.
    p[1] = (BYTE)(((cyl >> 2) & 0xC0) | sec);
    p[2] = (BYTE)cyl;
}

// Settles where the volume lies, plans the layout, then writes everything through the one work
// buffer. That buffer is refilled for each structure, so each must be written before the next is
// built.
FRESULT f_mkfs(FATFS *fs, BYTE opt, DWORD au, void *work, UINT len) {
    if (!fs) {
        return FR_INVALID_OBJECT;
    }
    if (!work || len < SECT_SIZE) {
        return FR_NOT_ENOUGH_CORE;
    }
    if (!(opt & (FM_FAT | FM_FAT32))) {
        return FR_INVALID_PARAMETER;
    }
    if (au != 0) {
        // The caller gives bytes: 0 means automatic, otherwise a power of two from 512 to 64 KiB.
        // 4096 becomes 8 sectors.
        if (au % SECT_SIZE || (au & (au - 1)) || au > 64 * 1024) {
            return FR_INVALID_PARAMETER;
        }
        au /= SECT_SIZE;
    }
    // While this is 0, ff_validate rejects files still open on the volume. It stays so even when a
    // later check refuses the format.
    fs->fs_type = 0;  // the old volume goes away
    // Drops unsaved window contents, which belong to the old volume and must not land on the new
    // one.
    fs->wflag = 0;
    fs->winsect = NO_WIN;
    DSTATUS st = 0;
    if (disk_ioctl(fs->drv, IOCTL_INIT, &st) != RES_OK || (st & (STA_NOINIT | STA_NODISK))) {
        return FR_NOT_READY;
    }
    if (disk_status(fs->drv) & STA_PROTECT) {
        return FR_WRITE_PROTECTED;
    }
    WORD ssize = SECT_SIZE;
    if (disk_ioctl(fs->drv, GET_SECTOR_SIZE, &ssize) == RES_OK && ssize != SECT_SIZE) {
        return FR_MKFS_ABORTED;
    }
    BYTE *buf = (BYTE *)work;
    UINT wsect = len / SECT_SIZE;
    LBA_t b_vol, sz_vol;
    bool make_table = false;
    if (fs->part != 0) {
        if (fs->part > 4) {
            return FR_INVALID_DRIVE;
        }
        if (disk_read(fs->drv, buf, 0, 1) != RES_OK) {
            return FR_DISK_ERR;
        }
        // Partitions count from 1 and entries are 16 bytes, so partition 2 is at 462. Its start
        // and size are taken as they stand, and sector 0 is not rewritten.
        const BYTE *pe = buf + MBR_Table + (fs->part - 1) * 16;
        if (ld_word(buf + BS_55AA) != 0xAA55 || pe[4] == 0) {
            return FR_MKFS_ABORTED;
        }
        b_vol = ld_dword(pe + 8);
        sz_vol = ld_dword(pe + 12);
    } else {
        LBA_t sz_disk;
        if (disk_ioctl(fs->drv, GET_SECTOR_COUNT, &sz_disk) != RES_OK) {
            return FR_DISK_ERR;
        }
        if (opt & FM_SFD) {
            b_vol = 0;
            sz_vol = sz_disk;
        } else {
            // From 8 MiB up the volume starts at 1 MiB; smaller disks give up just one 63-sector
            // track.
            b_vol = sz_disk >= 16384 ? 2048 : 63;
            if (sz_disk <= b_vol) {
                return FR_MKFS_ABORTED;
            }
            sz_vol = sz_disk - b_vol;
            make_table = true;
        }
    }
    if (sz_vol < MKFS_MIN_SECTORS) {
        return FR_MKFS_ABORTED;
    }
    layout_t l;
    // With both families allowed, FAT32 is the first choice from 256 MiB up.
    bool want32 = (opt & FM_FAT32) && (!(opt & FM_FAT) || sz_vol >= 0x80000);
    bool ok = plan(want32, sz_vol, au, &l);
    // Falls back to the other family if allowed. 256 MiB with 64 KiB clusters has too few for
    // FAT32 but fits FAT16 with 4095.
    if (!ok && want32 && (opt & FM_FAT)) {
        ok = plan(false, sz_vol, au, &l);
    } else if (!ok && !want32 && (opt & FM_FAT32)) {
        ok = plan(true, sz_vol, au, &l);
    }
    if (!ok) {
        return FR_MKFS_ABORTED;
    }
    DWORD vsn = make_volid();
    LBA_t fat_start = b_vol + l.rsvd;
    DWORD root_sect = l.n_root * DIR_ENTRY / SECT_SIZE;
    // Cluster 2, the first one, starts here. root_sect is 0 on FAT32, whose root directory is an
    // ordinary cluster chain.
    LBA_t data_start = fat_start + n_fats * l.fatsz + root_sect;

    // FATs and root directory first, boot record last: a half-made volume has no valid boot record.
    FRESULT res = write_zeros(fs, buf, wsect, fat_start, n_fats * l.fatsz + root_sect);
    if (res == FR_OK && l.fmt == FS_FAT32) {
        res = write_zeros(fs, buf, wsect, data_start, l.au);  // root directory cluster
    }
    if (res == FR_OK && l.fmt == FS_FAT32) {
        res = write_zeros(fs, buf, wsect, b_vol + 1, l.rsvd - 1);
    }
    if (res != FR_OK) {
        return res;
    }
    memset(buf, 0, SECT_SIZE);
    if (l.fmt == FS_FAT12) {
        // Entries 0 and 1 are reserved: the media byte with the bits above it set, then an end
        // mark. Two 12-bit entries fill these three bytes.
        buf[0] = 0xF8, buf[1] = 0xFF, buf[2] = 0xFF;
    } else if (l.fmt == FS_FAT16) {
        st_dword(buf, 0xFFFFFFF8);
    } else {
        st_dword(buf, 0x0FFFFFF8);
        st_dword(buf + 4, 0x0FFFFFFF);
        st_dword(buf + 8, 0x0FFFFFFF);  // cluster 2: the root directory
    }
    for (UINT i = 0; i < n_fats; i++) {
        res = ff_disk_write(fs, buf, fat_start + i * l.fatsz, 1);
        if (res != FR_OK) {
            return res;
        }
    }
    if (l.fmt == FS_FAT32) {
        memset(buf, 0, SECT_SIZE);
        st_dword(buf + FSI_LeadSig, 0x41615252);
        st_dword(buf + FSI_StrucSig, 0x61417272);
        // The root directory already occupies one cluster.
        st_dword(buf + FSI_Free_Count, l.n_clst - 1);
        st_dword(buf + FSI_Nxt_Free, 2);
        st_dword(buf + FSI_TrailSig, 0xAA550000);
        res = ff_disk_write(fs, buf, b_vol + 1, 1);
        if (res == FR_OK) {
            // The backup boot record goes to sector 6, so its information sector follows at 7.
            res = ff_disk_write(fs, buf, b_vol + 7, 1);
        }
        if (res != FR_OK) {
            return res;
        }
    }

    memset(buf, 0, SECT_SIZE);
    bool fat32 = l.fmt == FS_FAT32;
    buf[BS_JmpBoot] = 0xEB;
    // The jump counts from byte 2 and lands just past the fields: 2 + 0x58 = 90 on FAT32, 2 + 0x3C
    // = 62 otherwise.
    buf[BS_JmpBoot + 1] = fat32 ? 0x58 : 0x3C;
    buf[BS_JmpBoot + 2] = 0x90;
    memcpy(buf + BS_OEMName, "MSWIN4.1", 8);
    st_word(buf + BPB_BytsPerSec, SECT_SIZE);
    buf[BPB_SecPerClus] = (BYTE)l.au;
    st_word(buf + BPB_RsvdSecCnt, (WORD)l.rsvd);
    buf[BPB_NumFATs] = n_fats;
    st_word(buf + BPB_RootEntCnt, (WORD)l.n_root);
    // Only one of the two totals is set; the zero in the other sends readers to it.
    if (sz_vol < 0x10000 && !fat32) {
        st_word(buf + BPB_TotSec16, (WORD)sz_vol);
    } else {
        st_dword(buf + BPB_TotSec32, sz_vol);
    }
    buf[BPB_Media] = 0xF8;
    st_word(buf + BPB_SecPerTrk, 63);
    st_word(buf + BPB_NumHeads, 255);
    st_dword(buf + BPB_HiddSec, b_vol);
    if (fat32) {
        st_dword(buf + BPB_FATSz32, l.fatsz);
        st_dword(buf + BPB_RootClus32, 2);
        st_word(buf + BPB_FSInfo32, 1);
        st_word(buf + BPB_BkBootSec32, 6);
        buf[BS_DrvNum32] = 0x80;
        buf[BS_BootSig32] = 0x29;
        st_dword(buf + BS_VolID32, vsn);
        memcpy(buf + BS_VolLab32, "NO NAME    ", 11);
        memcpy(buf + BS_FilSysType32, "FAT32   ", 8);
    } else {
        // FAT32 leaves this field zero, which tells readers to use the 32-bit size.
        st_word(buf + BPB_FATSz16, (WORD)l.fatsz);
        buf[BS_DrvNum] = 0x80;
        buf[BS_BootSig] = 0x29;
        st_dword(buf + BS_VolID, vsn);
        memcpy(buf + BS_VolLab, "NO NAME    ", 11);
        memcpy(buf + BS_FilSysType, l.fmt == FS_FAT12 ? "FAT12   " : "FAT16   ", 8);
    }
    st_word(buf + BS_55AA, 0xAA55);
    if (fat32) {
        res = ff_disk_write(fs, buf, b_vol + 6, 1);
        if (res != FR_OK) {
            return res;
        }
    }
    res = ff_disk_write(fs, buf, b_vol, 1);
    if (res != FR_OK) {
        return res;
    }

    // The table comes after the volume is complete, so a failure above leaves sector 0 without the
    // new entry.
    if (make_table) {
        memset(buf, 0, SECT_SIZE);
        BYTE *pe = buf + MBR_Table;
        pe[0] = 0x00;
        put_chs(pe + 1, b_vol);
        // The type byte follows format and size: FAT16 takes 0x04 below 65536 sectors and 0x06
        // from there on.
        pe[4] = fat32 ? 0x0C : l.fmt == FS_FAT12 ? 0x01 : sz_vol < 0x10000 ? 0x04 : 0x06;
        // The end address is inclusive, hence the - 1.
        put_chs(pe + 5, b_vol + sz_vol - 1);
        st_dword(pe + 8, b_vol);
        st_dword(pe + 12, sz_vol);
        st_word(buf + BS_55AA, 0xAA55);
        res = ff_disk_write(fs, buf, 0, 1);
        if (res != FR_OK) {
            return res;
        }
    }
    if (disk_ioctl(fs->drv, CTRL_SYNC, nullptr) != RES_OK) {
        return FR_DISK_ERR;
    }
    return FR_OK;
}
