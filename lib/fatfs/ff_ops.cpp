// FAT library: operations on names. Directory listing, stat, unlink, rename, mkdir, current directory,
// timestamps and the volume label.
#include "lib/fatfs/ff_internal.h"

// Deeper nesting than this is taken as a loop of ".." entries in a damaged volume.
#define MAX_DIR_DEPTH 4096

// Checks the path and the volume before the lookup and gives dj its volume, which the lookup
// needs. On success dj stands on the entry, or carries NS_NONAME when the path led to a bare
// directory.
static FRESULT open_path(FATFS *fs, FF_DIR *dj, const TCHAR *path, bool writing) {
    if (!path) {
        return FR_INVALID_NAME;
    }
    FRESULT res = ff_check_volume(fs, writing);
    if (res != FR_OK) {
        return res;
    }
    dj->obj.fs = fs;
    return ff_follow_path(dj, path);
}

// As open_path, for operations that need an existing entry (not a bare directory such as "/" or "..").
static FRESULT find_entry(FATFS *fs, FF_DIR *dj, const TCHAR *path, bool writing) {
    FRESULT res = open_path(fs, dj, path, writing);
    if (res == FR_OK && (dj->fn[NSFLAG] & NS_NONAME)) {
        res = FR_INVALID_NAME;
    }
    return res;
}

// The root is known as cluster 0 throughout, but a FAT32 entry may name its real cluster. Mapping
// dirbase to 0 lets callers compare directories and detect the root with one test.
static DWORD dir_cluster(const FATFS *fs, const BYTE *d) {
    DWORD cl = ff_ld_clust(fs, d);
    return (fs->fs_type == FS_FAT32 && cl == fs->dirbase) ? 0 : cl;
}

FRESULT f_opendir(FATFS *fs, FF_DIR *dp, const TCHAR *path) {
    if (!dp) {
        return FR_INVALID_OBJECT;
    }
    FRESULT res = open_path(fs, dp, path, false);
    // For a bare directory obj.sclust already names the directory to list. Otherwise it is still
    // the parent's and must be replaced by the cluster in the found entry.
    if (res == FR_OK && !(dp->fn[NSFLAG] & NS_NONAME)) {
        BYTE *d = ff_dir_entry(dp);
        if (!d) {
            res = FR_DISK_ERR;
        } else if (d[DIR_Attr] & AM_DIR) {
            dp->obj.sclust = dir_cluster(fs, d);
        } else {
            res = FR_NO_PATH;
        }
    }
    if (res == FR_OK) {
        res = ff_dir_sdi(dp, 0);
    }
    if (res == FR_NO_FILE) {
        res = FR_NO_PATH;
    }
    if (res == FR_OK) {
        // The id is copied only once every step has succeeded. On failure fs is cleared instead,
        // leaving the object in the same state as f_closedir does.
        dp->obj.id = fs->id;
    } else {
        dp->obj.fs = nullptr;
    }
    return res;
}

FRESULT f_closedir(FF_DIR *dp) {
    FRESULT res = ff_validate(dp ? &dp->obj : nullptr);
    if (res == FR_OK) {
        dp->obj.fs = nullptr;
    }
    return res;
}

// Next entry, or fno->fname empty at the end; a null fno rewinds.
FRESULT f_readdir(FF_DIR *dp, FILINFO *fno) {
    FRESULT res = ff_validate(dp ? &dp->obj : nullptr);
    if (res != FR_OK) {
        return res;
    }
    if (!fno) {
        return ff_dir_sdi(dp, 0);
    }
    bool lfn;
    res = ff_dir_read(dp, false, &lfn);
    // The end of the directory is reported as success with empty names, so a listing loop must
    // test fname[0] as well as the result.
    if (res == FR_NO_FILE) {
        fno->fname[0] = 0;
        fno->altname[0] = 0;
        return FR_OK;
    }
    if (res != FR_OK) {
        return res;
    }
    // The details are taken before ff_dir_next moves dp off the entry. Running out of entries
    // during that move is not an error, since this entry has already been delivered.
    ff_get_fileinfo(dp, lfn, fno);
    res = ff_dir_next(dp, false);
    return res == FR_NO_FILE ? FR_OK : res;
}

FRESULT f_stat(FATFS *fs, const TCHAR *path, FILINFO *fno) {
    FF_DIR dj;
    FRESULT res = find_entry(fs, &dj, path, false);
    // A null fno turns the call into a plain test for existence.
    if (res != FR_OK || !fno) {
        return res;
    }
    // Read the entry again from its first long-name entry: the lookup left the name as it was asked for,
    // not as it is stored.
    DWORD at = dj.dptr;
    bool lfn = false;
    // 0xFFFFFFFF means the entry has no long-name part, so there is nothing to read again and lfn
    // stays false.
    if (dj.blk_ofs != 0xFFFFFFFF) {
        res = ff_dir_sdi(&dj, dj.blk_ofs);
        if (res == FR_OK) {
            res = ff_dir_read(&dj, false, &lfn);
        }
        // The second read must end on the entry the lookup found. Another offset means the
        // directory does not agree with itself, and its details would belong to a different file.
        if (res == FR_OK && dj.dptr != at) {
            res = FR_INT_ERR;
        }
        if (res != FR_OK) {
            return res;
        }
    }
    if (!ff_dir_entry(&dj)) {
        return FR_DISK_ERR;
    }
    ff_get_fileinfo(&dj, lfn, fno);
    return FR_OK;
}

FRESULT f_unlink(FATFS *fs, const TCHAR *path) {
    FF_DIR dj;
    FRESULT res = find_entry(fs, &dj, path, true);
    if (res != FR_OK) {
        return res;
    }
    BYTE *d = ff_dir_entry(&dj);
    if (!d) {
        return FR_DISK_ERR;
    }
    if (d[DIR_Attr] & AM_RDO) {
        return FR_DENIED;
    }
    // d is passed by address, so the code below must use the pointer as it stands after this call.
    res = ff_wlock_retire(&dj, &d);
    if (res != FR_OK) {
        return res;
    }
    // Kept in a local because the emptiness scan and the removal work through the same sector
    // window that d points into.
    DWORD dclst = ff_ld_clust(fs, d);
    if (d[DIR_Attr] & AM_DIR) {
        // Data clusters are numbered from 2, and the root cannot be deleted. A directory entry
        // naming either is damage, and going on would scan or free the wrong clusters.
        if (dclst < 2 || dir_cluster(fs, d) == 0) {
            return FR_INT_ERR;
        }
        // Removing the current directory would leave cdir naming a freed cluster that a later file
        // could take.
        if (dclst == fs->cdir) {
            return FR_DENIED;
        }
        FF_DIR sd;
        sd.obj.fs = fs;
        sd.obj.sclust = dclst;
        res = ff_dir_sdi(&sd, 0);
        bool lfn;
        if (res == FR_OK) {
            res = ff_dir_read(&sd, false, &lfn);
        }
        if (res == FR_OK) {
            return FR_DENIED;  // not empty
        }
        // FR_NO_FILE is the wanted answer here, as it says the scan met no entry. Any other error
        // stops the deletion, because emptiness was not proved.
        if (res != FR_NO_FILE) {
            return res;
        }
    }
    // The entry goes first; a cut before the chain is freed only leaves unreferenced clusters.
    res = ff_dir_remove(&dj);
    // An empty file has no chain, so there is nothing to free. Otherwise the window is flushed
    // first, which puts the removed entry on disk ahead of the FAT changes.
    if (res == FR_OK && dclst >= 2) {
        res = ff_sync_window(fs);
        if (res == FR_OK) {
            res = ff_remove_chain(fs, dclst, 0);
        }
    }
    if (res == FR_OK) {
        res = ff_sync_fs(fs);
    }
    return res;
}

FRESULT f_mkdir(FATFS *fs, const TCHAR *path) {
    FF_DIR dj;
    FRESULT res = open_path(fs, &dj, path, true);
    if (res == FR_OK) {
        return FR_EXIST;
    }
    // Only FR_NO_FILE lets the call go on: the parent exists, the last name does not, and
    // dj.obj.sclust is the parent's cluster.
    if (res != FR_NO_FILE) {
        return res;
    }
    // This only finds a free cluster. It is not taken until ff_link_cluster below, so an early
    // return up to that point has nothing to give back.
    DWORD dcl = ff_find_free(fs);
    if (dcl == 0) {
        return FR_DENIED;
    }
    if (dcl == FAT_DISKERR) {
        return FR_DISK_ERR;
    }
    if (dcl == FAT_BAD) {
        return FR_INT_ERR;
    }
    // The new table (zeroed, with its dot entries) is on disk before the FAT takes the cluster,
    // and both before the parent's entry names it.
    res = ff_zero_cluster(fs, dcl);
    if (res != FR_OK) {
        return res;
    }
    static const BYTE dot[12] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    static const BYTE dotdot[12] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    // Relies on the window holding the first sector of the new cluster after ff_zero_cluster. The
    // two dot entries go in its first two slots.
    ff_init_sfn_entry(fs->win, dot, AM_DIR);
    ff_st_clust(fs, fs->win, dcl);
    ff_init_sfn_entry(fs->win + DIR_ENTRY, dotdot, AM_DIR);
    // The parent's cluster is 0 when the parent is the root, and ".." stores it that way, which is
    // how an upward walk knows where to stop.
    ff_st_clust(fs, fs->win + DIR_ENTRY, dj.obj.sclust);
    fs->wflag = 1;
    res = ff_sync_window(fs);
    if (res == FR_OK) {
        res = ff_link_cluster(fs, 0, dcl);
    }
    if (res != FR_OK) {
        return res;
    }
    res = ff_dir_register(&dj);
    if (res != FR_OK) {
        // No entry names the cluster yet, so it is given back. The results of the clean-up are
        // ignored, so the caller gets the error that caused it.
        ff_remove_chain(fs, dcl, 0);
        ff_sync_fs(fs);
        return res;
    }
    // The registered entry carries only the name so far. The directory attribute and the cluster
    // are filled in while it is still in the window, and wflag marks the change for writing.
    dj.dir[DIR_Attr] = AM_DIR;
    ff_st_clust(fs, dj.dir, dcl);
    fs->wflag = 1;
    return ff_sync_fs(fs);
}

FRESULT f_rename(FATFS *fs, const TCHAR *path_old, const TCHAR *path_new) {
    FF_DIR djo, djn;
    FRESULT res = find_entry(fs, &djo, path_old, true);
    if (res != FR_OK) {
        return res;
    }
    BYTE *d = ff_dir_entry(&djo);
    if (!d) {
        return FR_DISK_ERR;
    }
    res = ff_wlock_retire(&djo, &d);
    if (res != FR_OK) {
        return res;
    }
    BYTE saved[DIR_ENTRY];
    // The second lookup and the registration reuse the window, so the old entry is copied out,
    // together with its directory, offset and long-name start, before either runs.
    memcpy(saved, d, DIR_ENTRY);
    DWORD o_dir = djo.obj.sclust, o_ptr = djo.dptr, o_blk = djo.blk_ofs;
    bool is_dir = saved[DIR_Attr] & AM_DIR;
    res = open_path(fs, &djn, path_new, true);
    if (res == FR_OK) {
        if (djn.fn[NSFLAG] & NS_NONAME) {
            return FR_INVALID_NAME;
        }
        // The same entry under another case of its name: rename it in place.
        res = (djn.obj.sclust == o_dir && djn.dptr == o_ptr) ? FR_NO_FILE : FR_EXIST;
    }
    if (res != FR_NO_FILE) {
        return res;
    }
    // Within the same parent the tree keeps its shape, so neither this check nor the later change
    // to ".." is needed.
    if (is_dir && djn.obj.sclust != o_dir) {
        // A directory moved below itself would be cut off from the tree.
        DWORD moved = ff_ld_clust(fs, saved);
        DWORD c = djn.obj.sclust;
        for (DWORD depth = 0; c != 0; depth++) {
            // The walk climbs from the new parent to the root. Moving /a to /a/b/c starts at b,
            // reaches a, finds the moved cluster and refuses.
            if (c == moved) {
                return FR_INVALID_NAME;
            }
            if (depth >= MAX_DIR_DEPTH) {
                return FR_INT_ERR;
            }
            res = ff_dir_parent(fs, c, &c);
            if (res != FR_OK) {
                return res;
            }
        }
    }
    res = ff_dir_register(&djn);
    if (res != FR_OK) {
        return res;
    }
    // New entry first, old one removed after: a cut in between leaves the file under both names.
    memcpy(djn.dir + DIR_CrtTime10, saved + DIR_CrtTime10, DIR_ENTRY - DIR_CrtTime10);
    // The copy starts after the name, attribute and case bytes, so those that ff_dir_register
    // wrote for the new name survive. The attribute is carried over separately, and a file also
    // gets its archive bit set.
    djn.dir[DIR_Attr] = is_dir ? saved[DIR_Attr] : (BYTE)(saved[DIR_Attr] | AM_ARC);
    fs->wflag = 1;
    if (is_dir && djn.obj.sclust != o_dir) {
        FF_DIR sd;
        sd.obj.fs = fs;
        sd.obj.sclust = ff_ld_clust(fs, saved);
        // Offset DIR_ENTRY is the second slot, where ".." lives. It must name the new parent or
        // upward walks would go to the old one. The slot is changed only if it really holds dots.
        res = ff_dir_sdi(&sd, DIR_ENTRY);
        BYTE *dd = res == FR_OK ? ff_dir_entry(&sd) : nullptr;
        if (dd && dd[0] == '.' && dd[1] == '.') {
            ff_st_clust(fs, dd, djn.obj.sclust);
            fs->wflag = 1;
        } else if (res == FR_OK && !dd) {
            res = FR_DISK_ERR;
        }
        if (res != FR_OK) {
            return res;
        }
    }
    // The old entry is addressed again from the saved position. blk_ofs is restored too, so the
    // removal knows where the long-name part begins.
    djo.obj.sclust = o_dir;
    djo.blk_ofs = o_blk;
    res = ff_dir_sdi(&djo, o_ptr);
    if (res == FR_OK) {
        res = ff_dir_remove(&djo);
    }
    if (res == FR_OK) {
        res = ff_sync_fs(fs);
    }
    return res;
}

FRESULT f_chdir(FATFS *fs, const TCHAR *path) {
    FF_DIR dj;
    FRESULT res = open_path(fs, &dj, path, false);
    if (res == FR_OK) {
        if (dj.fn[NSFLAG] & NS_NONAME) {
            // A bare directory has no entry to read, and the lookup has already left its cluster
            // in obj.sclust. cdir changes only on success, so a failed call keeps the old
            // directory.
            fs->cdir = dj.obj.sclust;
        } else {
            BYTE *d = ff_dir_entry(&dj);
            if (!d) {
                return FR_DISK_ERR;
            }
            if (!(d[DIR_Attr] & AM_DIR)) {
                return FR_NO_PATH;
            }
            fs->cdir = dir_cluster(fs, d);
        }
    }
    return res == FR_NO_FILE ? FR_NO_PATH : res;
}

// The current directory as an absolute path ("/" for the root), found by walking ".." entries upwards.
FRESULT f_getcwd(FATFS *fs, TCHAR *buff, UINT len) {
    FRESULT res = ff_check_volume(fs, false);
    if (res != FR_OK) {
        return res;
    }
    // The shortest answer is "/" and its terminator, hence two bytes.
    if (!buff || len < 2) {
        return FR_NOT_ENOUGH_CORE;
    }
    UINT i = len - 1;  // the path is built backwards at the end of buff
    buff[i] = 0;
    DWORD cl = fs->cdir;
    for (DWORD depth = 0; cl != 0; depth++) {
        if (depth >= MAX_DIR_DEPTH) {
            return FR_INT_ERR;
        }
        DWORD parent;
        res = ff_dir_parent(fs, cl, &parent);
        if (res != FR_OK) {
            return res;
        }
        FF_DIR dj;
        dj.obj.fs = fs;
        dj.obj.sclust = parent;
        // A directory does not hold its own name, so the parent is searched for the subdirectory
        // entry whose cluster is cl.
        res = ff_dir_sdi(&dj, 0);
        bool lfn = false;
        while (res == FR_OK) {
            res = ff_dir_read(&dj, false, &lfn);
            if (res == FR_OK && (dj.dir[DIR_Attr] & AM_DIR) && dir_cluster(fs, dj.dir) == cl) {
                break;
            }
            if (res == FR_OK) {
                res = ff_dir_next(&dj, false);
            }
        }
        if (res != FR_OK) {
            // If the parent named by ".." does not list this directory, the two disagree, which is
            // damage rather than a missing file.
            return res == FR_NO_FILE ? FR_INT_ERR : res;
        }
        // Write the name at the front of the free space, then move it next to what is built so far.
        UINT n = lfn ? ff_utf16_to_utf8(fs->lfnbuf, buff, i) : 0;
        // The short name goes through a buffer of its own, so its length can be checked before it
        // touches buff, whose tail already holds the finished part.
        if (n == 0) {
            TCHAR sfn[FF_SFN_BUF + 1];
            n = ff_sfn_to_utf8(dj.dir, true, sfn, sizeof sfn);
            if (n >= i) {
                return FR_NOT_ENOUGH_CORE;
            }
            memcpy(buff, sfn, n);
        }
        // The extra byte is for the slash in front of the name.
        if (n + 1 > i) {
            return FR_NOT_ENOUGH_CORE;
        }
        // Source and target may overlap, hence memmove. With len 16 and /a/bc, "bc" and its slash
        // bring i from 15 to 12, "a" and its slash to 10, and the last move shifts six bytes to
        // the front.
        memmove(buff + i - n, buff, n);
        i -= n;
        buff[--i] = '/';
        cl = parent;
    }
    // Nothing was added, so the current directory is the root.
    if (i == len - 1) {
        buff[--i] = '/';
    }
    memmove(buff, buff + i, len - i);
    return FR_OK;
}

FRESULT f_utime(FATFS *fs, const TCHAR *path, const FILINFO *fno) {
    if (!fno) {
        return FR_INVALID_PARAMETER;
    }
    FF_DIR dj;
    FRESULT res = find_entry(fs, &dj, path, true);
    if (res != FR_OK) {
        return res;
    }
    BYTE *d = ff_dir_entry(&dj);
    if (!d) {
        return FR_DISK_ERR;
    }
    // Only the modification time and date change. They are stored as given, without a check of
    // their ranges.
    st_word(d + DIR_ModTime, fno->ftime);
    st_word(d + DIR_ModDate, fno->fdate);
    fs->wflag = 1;
    return ff_sync_fs(fs);
}

// Cluster 0 selects the root directory, and the true argument makes ff_dir_read look for the label
// entry. On success dj stands on it, and FR_NO_FILE means the volume has none.
static FRESULT find_label(FATFS *fs, FF_DIR *dj) {
    dj->obj.fs = fs;
    dj->obj.sclust = 0;
    FRESULT res = ff_dir_sdi(dj, 0);
    bool lfn;
    return res == FR_OK ? ff_dir_read(dj, true, &lfn) : res;
}

FRESULT f_getlabel(FATFS *fs, TCHAR *label, DWORD *vsn) {
    FRESULT res = ff_check_volume(fs, false);
    if (res != FR_OK) {
        return res;
    }
    if (label) {
        FF_DIR dj;
        label[0] = 0;
        res = find_label(fs, &dj);
        if (res == FR_OK) {
            UINT n = 11;
            while (n > 0 && dj.dir[n - 1] == ' ') {
                n--;
            }
            UINT o = 0;
            for (UINT k = 0; k < n; k++) {
                BYTE c = dj.dir[k];
                if (k == 0 && c == 0x05) {
                    c = DDEM;
                }
                // Eleven characters of at most three bytes each make 33, and the terminator comes
                // after them, so the caller's buffer must hold 34 bytes.
                o += ff_put_utf8(ff_oem2uni(c < 0x20 ? '_' : c), label + o, 33 - o);
            }
            label[o] = 0;
        } else if (res == FR_NO_FILE) {
            // A volume without a label is normal, so the call succeeds with the empty string set
            // above.
            res = FR_OK;
        } else {
            return res;
        }
    }
    if (vsn) {
        res = ff_move_window(fs, fs->volbase);
        if (res != FR_OK) {
            return res;
        }
        *vsn = ld_dword(fs->win + (fs->fs_type == FS_FAT32 ? BS_VolID32 : BS_VolID));
    }
    return res;
}

// Sets (or with "" removes) the label: the root directory's label entry and the boot sector's copy.
FRESULT f_setlabel(FATFS *fs, const TCHAR *label) {
    if (!label) {
        return FR_INVALID_NAME;
    }
    FRESULT res = ff_check_volume(fs, true);
    if (res != FR_OK) {
        return res;
    }
    BYTE vn[11];
    memset(vn, ' ', sizeof vn);
    UINT di = 0;
    for (const BYTE *p = (const BYTE *)label; *p;) {
        DWORD uc = *p;
        if (uc < 0x80) {
            p++;
        } else {
            // Decode one UTF-8 sequence; only characters of the 8.3 code page can go in a label.
            UINT extra = (uc & 0xE0) == 0xC0 ? 1 : (uc & 0xF0) == 0xE0 ? 2 : 0;
            // Four-byte sequences are refused along with malformed lead bytes, since their
            // characters lie beyond 0xFFFF and the code page table has none there.
            if (extra == 0) {
                return FR_INVALID_NAME;
            }
            uc &= extra == 1 ? 0x1F : 0x0F;
            p++;
            for (UINT k = 0; k < extra; k++, p++) {
                if ((*p & 0xC0) != 0x80) {
                    return FR_INVALID_NAME;
                }
                uc = uc << 6 | (*p & 0x3F);
            }
        }
        if (uc < 0x20 || uc == 0x7F || (uc < 0x80 && strchr("\"*+,./:;<=>?[\\]|", (int)uc))) {
            return FR_INVALID_NAME;
        }
        BYTE b = ff_uni2oem_upper((WCHAR)uc);
        if (b == 0 || uc > 0xFFFF || di >= 11) {
            return FR_INVALID_NAME;
        }
        vn[di++] = b;
    }
    // Trailing blanks do not count, so a label made only of blanks ends with di at 0 and removes
    // the label just as "" does.
    while (di > 0 && vn[di - 1] == ' ') {
        di--;
    }
    if (di > 0 && vn[0] == ' ') {
        return FR_INVALID_NAME;
    }
    // As a first byte DDEM would mark the entry as deleted. f_getlabel turns 0x05 back into it.
    if (vn[0] == DDEM) {
        vn[0] = 0x05;
    }
    FF_DIR dj;
    res = find_label(fs, &dj);
    if (res == FR_OK) {
        if (di) {
            memcpy(dj.dir, vn, 11);
            // One 32-bit store covers both the time and the date, which lie next to each other.
            st_dword(dj.dir + DIR_ModTime, get_fattime());
        } else {
            dj.dir[DIR_Name] = DDEM;
        }
        fs->wflag = 1;
    } else if (res == FR_NO_FILE) {
        res = FR_OK;
        if (di) {
            // A label has no long-name part, so one slot is enough. With no old label and none to
            // set, this branch is skipped and only the boot sector is updated.
            res = ff_dir_alloc(&dj, 1);
            BYTE *d = res == FR_OK ? ff_dir_entry(&dj) : nullptr;
            if (res == FR_OK && !d) {
                res = FR_DISK_ERR;
            }
            if (res != FR_OK) {
                return res;
            }
            // The slot may hold a deleted entry, and clearing it also leaves the cluster and size
            // at zero.
            memset(d, 0, DIR_ENTRY);
            memcpy(d, vn, 11);
            d[DIR_Attr] = AM_VOL;
            st_dword(d + DIR_ModTime, get_fattime());
            fs->wflag = 1;
        }
    }
    if (res != FR_OK) {
        return res;
    }
    res = ff_move_window(fs, fs->volbase);
    if (res != FR_OK) {
        return res;
    }
    bool fat32 = fs->fs_type == FS_FAT32;
    // 0x29 is the extended boot signature that says the label field is present. Without it those
    // bytes may hold something else and are left alone.
    if (fs->win[fat32 ? BS_BootSig32 : BS_BootSig] == 0x29) {
        memcpy(fs->win + (fat32 ? BS_VolLab32 : BS_VolLab), di ? vn : (const BYTE *)"NO NAME    ", 11);
        fs->wflag = 1;
        res = ff_sync_window(fs);
        WORD bk = fat32 ? ld_word(fs->win + BPB_BkBootSec32) : 0;
        // After the sync the window still holds the boot sector, so it can be written straight to
        // the backup. The bound keeps a damaged backup number from overwriting the FAT.
        if (res == FR_OK && bk != 0 && fs->volbase + bk < fs->fatbase) {
            res = ff_disk_write(fs, fs->win, fs->volbase + bk, 1);
        }
    }
    return res == FR_OK ? ff_sync_fs(fs) : res;
}
