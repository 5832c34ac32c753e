// FAT library: directory tables. Walking entries, long-name assembly, lookup, creation and removal, paths.
#include "lib/fatfs/ff_internal.h"

static constexpr BYTE lfn_ofs[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

FRESULT ff_dir_sdi(FF_DIR *dp, DWORD ofs) {
    FATFS *fs = dp->obj.fs;
    if (ofs >= MAX_DIR_BYTES || ofs % DIR_ENTRY) {
        return FR_INT_ERR;
    }
    dp->dptr = ofs;
    DWORD clst = dp->obj.sclust;
    if (clst == 0 && fs->fs_type == FS_FAT32) {
        clst = fs->dirbase;
    }
    if (clst == 0) {
        if (ofs / DIR_ENTRY >= fs->n_rootdir) {
            return FR_INT_ERR;
        }
        dp->sect = fs->dirbase + ofs / SECT_SIZE;
    } else {
        DWORD csz = (DWORD)fs->csize * SECT_SIZE;
        while (ofs >= csz) {
            clst = ff_get_fat(fs, clst);
            if (clst == FAT_DISKERR) {
                return FR_DISK_ERR;
            }
            if (clst < 2 || clst >= fs->n_fatent) {
                return FR_INT_ERR;
            }
            ofs -= csz;
        }
        dp->sect = ff_clst2sect(fs, clst);
        if (dp->sect == 0) {
            return FR_INT_ERR;
        }
        dp->sect += ofs / SECT_SIZE;
    }
    dp->clust = clst;
    dp->dir = fs->win + ofs % SECT_SIZE;
    return FR_OK;
}

// Next entry. At the end of the table: FR_NO_FILE, or with stretch a new zeroed cluster
// (FR_DENIED when the table cannot grow).
FRESULT ff_dir_next(FF_DIR *dp, bool stretch) {
    FATFS *fs = dp->obj.fs;
    if (dp->sect == 0) {
        return FR_NO_FILE;
    }
    DWORD ofs = dp->dptr + DIR_ENTRY;
    if (ofs >= MAX_DIR_BYTES) {
        dp->sect = 0;
        return stretch ? FR_DENIED : FR_NO_FILE;
    }
    if (ofs % SECT_SIZE == 0) {
        dp->sect++;
        if (dp->clust == 0) {
            if (ofs / DIR_ENTRY >= fs->n_rootdir) {
                dp->sect = 0;
                return stretch ? FR_DENIED : FR_NO_FILE;
            }
        } else if (((ofs / SECT_SIZE) & (fs->csize - 1)) == 0) {
            DWORD clst = ff_get_fat(fs, dp->clust);
            if (clst == FAT_DISKERR) {
                return FR_DISK_ERR;
            }
            if (clst < 2) {
                return FR_INT_ERR;
            }
            if (clst >= fs->n_fatent) {
                if (!stretch) {
                    dp->sect = 0;
                    return FR_NO_FILE;
                }
                // Zero the new cluster before linking it, so a cut never exposes stale bytes as entries.
                clst = ff_find_free(fs);
                if (clst == 0) {
                    return FR_DENIED;
                }
                if (clst == FAT_DISKERR) {
                    return FR_DISK_ERR;
                }
                if (clst == FAT_BAD) {
                    return FR_INT_ERR;
                }
                FRESULT res = ff_zero_cluster(fs, clst);
                if (res == FR_OK) {
                    res = ff_link_cluster(fs, dp->clust, clst);
                }
                if (res != FR_OK) {
                    return res;
                }
            }
            dp->clust = clst;
            dp->sect = ff_clst2sect(fs, clst);
        }
    }
    dp->dptr = ofs;
    dp->dir = fs->win + ofs % SECT_SIZE;
    return FR_OK;
}

// Checks one long-name entry of the sequence that started with checksum sum.
static bool lfn_entry_ok(const BYTE *d, BYTE ord, BYTE sum) {
    return ord >= 1 && ord <= 20 && d[LDIR_Chksum] == sum && ld_word(d + LDIR_FstClusLO) == 0;
}

// Copies the 13 characters of a long-name entry into their place in lfnbuf.
static bool pick_lfn(WCHAR *lfnbuf, const BYTE *d) {
    UINT i = ((d[LDIR_Ord] & ~LLEF) - 1) * 13u;
    WCHAR wc = 1;
    for (UINT s = 0; s < 13; s++) {
        WCHAR uc = ld_word(d + lfn_ofs[s]);
        if (wc != 0) {
            if (i > FF_MAX_LFN || (i == FF_MAX_LFN && uc != 0)) {
                return false;
            }
            lfnbuf[i++] = wc = uc;
        } else if (uc != 0xFFFF) {
            return false;
        }
    }
    if ((d[LDIR_Ord] & LLEF) && wc != 0) {
        if (i > FF_MAX_LFN) {
            return false;
        }
        lfnbuf[i] = 0;
    }
    return true;
}

// Compares a long-name entry with its part of the name in lfnbuf, ignoring case.
static bool cmp_lfn(const WCHAR *lfnbuf, const BYTE *d) {
    UINT i = ((d[LDIR_Ord] & ~LLEF) - 1) * 13u;
    WCHAR wc = 1;
    for (UINT s = 0; s < 13; s++) {
        WCHAR uc = ld_word(d + lfn_ofs[s]);
        if (wc != 0) {
            if (i > FF_MAX_LFN || ff_wtoupper(uc) != ff_wtoupper(lfnbuf[i])) {
                return false;
            }
            i++;
            wc = uc;
        } else if (uc != 0xFFFF) {
            return false;
        }
    }
    return !((d[LDIR_Ord] & LLEF) && wc != 0 && (i > FF_MAX_LFN || lfnbuf[i] != 0));
}

// The entry at dp, with the window moved onto it; FR_NO_FILE at the end-of-table mark.
static FRESULT load_entry(FF_DIR *dp, const BYTE **d) {
    FRESULT res = ff_move_window(dp->obj.fs, dp->sect);
    if (res != FR_OK) {
        return res;
    }
    *d = dp->dir;
    return (*d)[DIR_Name] == 0 ? FR_NO_FILE : FR_OK;
}

// Next file or directory entry from the current position (or the volume label). Dot entries and
// labels are skipped; a long name is reported in fs->lfnbuf only when its sequence and checksum hold.
FRESULT ff_dir_read(FF_DIR *dp, bool want_label, bool *have_lfn) {
    FATFS *fs = dp->obj.fs;
    BYTE ord = 0xFF, sum = 0xFF;
    FRESULT res = FR_NO_FILE;
    *have_lfn = false;
    while (dp->sect) {
        const BYTE *d;
        res = load_entry(dp, &d);
        if (res != FR_OK) {
            break;
        }
        BYTE c = d[DIR_Name];
        BYTE a = d[DIR_Attr] & AM_MASK;
        if (want_label) {
            if (c != DDEM && a != AM_LFN && (a & ~AM_ARC) == AM_VOL) {
                break;
            }
        } else if (c == DDEM || c == '.') {
            ord = 0xFF;
        } else if (a == AM_LFN) {
            if (c & LLEF) {
                sum = d[LDIR_Chksum];
                c &= (BYTE)~LLEF;
                ord = c;
                dp->blk_ofs = dp->dptr;
            }
            ord = (c == ord && lfn_entry_ok(d, c, sum) && pick_lfn(fs->lfnbuf, d)) ? (BYTE)(ord - 1) : 0xFF;
        } else if (a & AM_VOL) {
            ord = 0xFF;
        } else {
            if (ord == 0 && sum == ff_sfn_sum(d)) {
                *have_lfn = true;
            } else {
                dp->blk_ofs = 0xFFFFFFFF;
            }
            break;
        }
        res = ff_dir_next(dp, false);
        if (res != FR_OK) {
            break;
        }
    }
    if (res != FR_OK) {
        dp->sect = 0;
    }
    return res;
}

// Looks up the name in fs->lfnbuf / dp->fn: a case-insensitive long-name match or an exact short-name match.
FRESULT ff_dir_find(FF_DIR *dp) {
    FATFS *fs = dp->obj.fs;
    FRESULT res = ff_dir_sdi(dp, 0);
    if (res != FR_OK) {
        return res;
    }
    BYTE vord = 0xFF, mord = 0xFF, sum = 0xFF;
    dp->blk_ofs = 0xFFFFFFFF;
    do {
        const BYTE *d;
        res = load_entry(dp, &d);
        if (res != FR_OK) {
            break;
        }
        BYTE c = d[DIR_Name];
        BYTE a = d[DIR_Attr] & AM_MASK;
        if (c == DDEM || c == '.' || ((a & AM_VOL) && a != AM_LFN)) {
            vord = mord = 0xFF;
            dp->blk_ofs = 0xFFFFFFFF;
        } else if (a == AM_LFN) {
            if (c & LLEF) {
                sum = d[LDIR_Chksum];
                c &= (BYTE)~LLEF;
                vord = mord = c;
                dp->blk_ofs = dp->dptr;
            }
            bool ok = lfn_entry_ok(d, c, sum);
            vord = (ok && c == vord) ? (BYTE)(vord - 1) : 0xFF;
            mord = (ok && c == mord && cmp_lfn(fs->lfnbuf, d)) ? (BYTE)(mord - 1) : 0xFF;
        } else {
            bool lfn_ok = vord == 0 && sum == ff_sfn_sum(d);
            if (lfn_ok && mord == 0) {
                break;
            }
            if (!lfn_ok) {
                dp->blk_ofs = 0xFFFFFFFF;
            }
            if (!(dp->fn[NSFLAG] & NS_LOSS) && memcmp(d, dp->fn, 11) == 0) {
                break;
            }
            vord = mord = 0xFF;
            dp->blk_ofs = 0xFFFFFFFF;
        }
        res = ff_dir_next(dp, false);
    } while (res == FR_OK);
    return res;
}

// Is the 11-byte short name in dp->fn taken in this directory?
static FRESULT find_sfn(FF_DIR *dp) {
    FRESULT res = ff_dir_sdi(dp, 0);
    while (res == FR_OK) {
        const BYTE *d;
        res = load_entry(dp, &d);
        if (res != FR_OK) {
            break;
        }
        BYTE a = d[DIR_Attr] & AM_MASK;
        if (d[DIR_Name] != DDEM && a != AM_LFN && !(a & AM_VOL) && memcmp(d, dp->fn, 11) == 0) {
            return FR_OK;
        }
        res = ff_dir_next(dp, false);
    }
    return res;
}

// Finds n_ent consecutive free entries, growing the table when needed; dp is left on the first.
FRESULT ff_dir_alloc(FF_DIR *dp, UINT n_ent) {
    FATFS *fs = dp->obj.fs;
    FRESULT res = ff_dir_sdi(dp, 0);
    if (res != FR_OK) {
        return res;
    }
    UINT n = 0;
    DWORD start = 0;
    for (;;) {
        res = ff_move_window(fs, dp->sect);
        if (res != FR_OK) {
            return res;
        }
        BYTE c = dp->dir[DIR_Name];
        if (c == DDEM || c == 0) {
            if (n == 0) {
                start = dp->dptr;
            }
            if (++n == n_ent) {
                break;
            }
        } else {
            n = 0;
        }
        res = ff_dir_next(dp, true);
        if (res != FR_OK) {
            return res == FR_NO_FILE ? FR_DENIED : res;
        }
    }
    return ff_dir_sdi(dp, start);
}

void ff_init_sfn_entry(BYTE *dir, const BYTE *fn, BYTE attr) {
    memset(dir, 0, DIR_ENTRY);
    memcpy(dir, fn, 11);
    dir[DIR_NTres] = (fn[NSFLAG] & NS_LFN) ? 0 : (BYTE)(fn[NSFLAG] & (NS_BODY | NS_EXT));
    dir[DIR_Attr] = attr;
    DWORD t = get_fattime();
    st_dword(dir + DIR_CrtTime, t);
    st_dword(dir + DIR_ModTime, t);
    st_word(dir + DIR_LstAccDate, (WORD)(t >> 16));
}

static void put_lfn(const WCHAR *lfn, UINT len, BYTE *d, UINT ord, BYTE sum, bool last) {
    d[LDIR_Attr] = AM_LFN;
    d[LDIR_Type] = 0;
    d[LDIR_Chksum] = sum;
    st_word(d + LDIR_FstClusLO, 0);
    UINT i = (ord - 1) * 13;
    for (UINT s = 0; s < 13; s++, i++) {
        WCHAR w = i < len ? lfn[i] : i == len ? 0 : 0xFFFF;
        st_word(d + lfn_ofs[s], w);
    }
    d[LDIR_Ord] = (BYTE)(ord | (last ? LLEF : 0));
}

// Adds the entry for the name left in fs->lfnbuf / dp->fn by a lookup that found nothing; dp ends on
// its short entry, which holds the name and times (the caller fills in attributes, cluster and size).
FRESULT ff_dir_register(FF_DIR *dp) {
    FATFS *fs = dp->obj.fs;
    BYTE flags = dp->fn[NSFLAG];
    if (flags & (NS_DOT | NS_NONAME)) {
        return FR_INVALID_NAME;
    }
    FRESULT res;
    if (flags & NS_LOSS) {
        BYTE base[11];
        memcpy(base, dp->fn, 11);
        UINT seq;
        for (seq = 1; seq <= 100; seq++) {
            ff_make_numbered_sfn(dp->fn, base, fs->lfnbuf, seq);
            res = find_sfn(dp);
            if (res == FR_NO_FILE) {
                break;
            }
            if (res != FR_OK) {
                return res;
            }
        }
        if (seq > 100) {
            return FR_DENIED;
        }
    }
    UINT len = ff_lfn_len(fs->lfnbuf);
    UINT n_lfn = (flags & NS_LFN) ? (len + 12) / 13 : 0;
    res = ff_dir_alloc(dp, n_lfn + 1);
    if (res != FR_OK) {
        return res;
    }
    DWORD start = dp->dptr;
    BYTE sum = ff_sfn_sum(dp->fn);
    for (UINT k = n_lfn; k >= 1; k--) {
        res = ff_move_window(fs, dp->sect);
        if (res != FR_OK) {
            return res;
        }
        put_lfn(fs->lfnbuf, len, dp->dir, k, sum, k == n_lfn);
        fs->wflag = 1;
        res = ff_dir_next(dp, false);
        if (res != FR_OK) {
            return res == FR_NO_FILE ? FR_INT_ERR : res;
        }
    }
    res = ff_move_window(fs, dp->sect);
    if (res != FR_OK) {
        return res;
    }
    ff_init_sfn_entry(dp->dir, dp->fn, 0);
    fs->wflag = 1;
    dp->blk_ofs = n_lfn ? start : 0xFFFFFFFF;
    return FR_OK;
}

// Marks the entry at dp and its long-name entries deleted.
FRESULT ff_dir_remove(FF_DIR *dp) {
    FATFS *fs = dp->obj.fs;
    DWORD last = dp->dptr;
    DWORD first = (dp->blk_ofs == 0xFFFFFFFF || dp->blk_ofs > last) ? last : dp->blk_ofs;
    FRESULT res = ff_dir_sdi(dp, first);
    while (res == FR_OK) {
        res = ff_move_window(fs, dp->sect);
        if (res != FR_OK) {
            break;
        }
        dp->dir[DIR_Name] = DDEM;
        fs->wflag = 1;
        if (dp->dptr >= last) {
            break;
        }
        res = ff_dir_next(dp, false);
        if (res == FR_NO_FILE) {
            res = FR_INT_ERR;
        }
    }
    return res;
}

// First cluster of the parent of directory clst (0 for the root), from its ".." entry.
FRESULT ff_dir_parent(FATFS *fs, DWORD clst, DWORD *parent) {
    *parent = 0;
    if (clst == 0) {
        return FR_OK;
    }
    FF_DIR tmp;
    tmp.obj.fs = fs;
    tmp.obj.sclust = clst;
    FRESULT res = ff_dir_sdi(&tmp, DIR_ENTRY);
    if (res == FR_OK) {
        res = ff_move_window(fs, tmp.sect);
    }
    if (res != FR_OK) {
        return res;
    }
    if (memcmp(tmp.dir, "..         ", 11) != 0 || !(tmp.dir[DIR_Attr] & AM_DIR)) {
        return FR_INT_ERR;
    }
    DWORD p = ff_ld_clust(fs, tmp.dir);
    *parent = (fs->fs_type == FS_FAT32 && p == fs->dirbase) ? 0 : p;
    return FR_OK;
}

// Resolves a path. FR_OK with dp on the entry of the last segment; or, when the path names a directory
// by itself ("", "/", ending in "." or ".."), FR_OK with NS_NONAME and dp->obj.sclust that directory.
// FR_NO_FILE means only the last segment is missing, and fs->lfnbuf / dp->fn then hold its name.
FRESULT ff_follow_path(FF_DIR *dp, const TCHAR *path) {
    FATFS *fs = dp->obj.fs;
    if (*path == '/' || *path == '\\') {
        while (*path == '/' || *path == '\\') {
            path++;
        }
        dp->obj.sclust = 0;
    } else {
        dp->obj.sclust = fs->cdir;
    }
    dp->obj.attr = AM_DIR;
    dp->obj.objsize = 0;
    dp->blk_ofs = 0xFFFFFFFF;
    if (*path == 0) {
        dp->fn[NSFLAG] = NS_NONAME | NS_LAST;
        return ff_dir_sdi(dp, 0);
    }
    for (;;) {
        FRESULT res = ff_create_name(dp, &path);
        if (res != FR_OK) {
            return res;
        }
        BYTE ns = dp->fn[NSFLAG];
        if (ns & NS_DOT) {
            if (dp->fn[1] == '.') {
                DWORD parent;
                res = ff_dir_parent(fs, dp->obj.sclust, &parent);
                if (res != FR_OK) {
                    return res;
                }
                dp->obj.sclust = parent;
            }
            if (ns & NS_LAST) {
                dp->fn[NSFLAG] = NS_NONAME | NS_LAST;
                return ff_dir_sdi(dp, 0);
            }
            continue;
        }
        res = ff_dir_find(dp);
        if (res != FR_OK) {
            return (res == FR_NO_FILE && !(ns & NS_LAST)) ? FR_NO_PATH : res;
        }
        if (ns & NS_LAST) {
            return FR_OK;
        }
        if (!(dp->dir[DIR_Attr] & AM_DIR)) {
            return FR_NO_PATH;
        }
        DWORD cl = ff_ld_clust(fs, dp->dir);
        dp->obj.sclust = (fs->fs_type == FS_FAT32 && cl == fs->dirbase) ? 0 : cl;
    }
}
