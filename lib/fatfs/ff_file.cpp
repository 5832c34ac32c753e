// FAT library: files. Open, read, write, seek (with the cluster link map), truncate, sync and close.
// Data goes to disk before the FAT sectors that link it, and both before the directory entry.
#include "lib/fatfs/ff_internal.h"

static FRESULT abort_file(FIL *fp, FRESULT res) {
    fp->err = (BYTE)res;
    return res;
}

// Cluster holding byte ofs, from the link map.
static DWORD clmt_clust(const FIL *fp, FSIZE_t ofs) {
    const DWORD *tbl = fp->cltbl + 1;
    DWORD cl = ofs / SECT_SIZE / fp->obj.fs->csize;
    for (;;) {
        DWORD ncl = *tbl++;
        if (ncl == 0) {
            return 0;
        }
        if (cl < ncl) {
            break;
        }
        cl -= ncl;
        tbl++;
    }
    return cl + *tbl;
}

// The cluster that starts at fp->fptr (a cluster boundary); with extend, allocated when missing.
static DWORD next_cluster(FIL *fp, bool extend) {
    FATFS *fs = fp->obj.fs;
    if (fp->fptr == 0) {
        DWORD clst = fp->obj.sclust;
        if (clst == 0 && extend) {
            clst = ff_create_chain(fs, 0);
            if (clst >= 2 && clst < fs->n_fatent) {
                fp->obj.sclust = clst;
            }
        }
        return clst;
    }
    if (fp->cltbl && !extend) {
        return clmt_clust(fp, fp->fptr);
    }
    return extend ? ff_create_chain(fs, fp->clust) : ff_get_fat(fs, fp->clust);
}

// Checks a file for an operation that needs `access` (FA_READ or FA_WRITE; writing also needs the disk).
static FRESULT check_file(FIL *fp, BYTE access) {
    FRESULT res = ff_validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) {
        return res;
    }
    if (fp->err) {
        return (FRESULT)fp->err;
    }
    if (!(fp->flag & access)) {
        return FR_DENIED;
    }
    return (access & FA_WRITE) ? ff_check_volume(fp->obj.fs, true) : FR_OK;
}

// At a sector boundary: the sector holding byte fptr and its index in the cluster, stepping to the next
// cluster (allocated when extend) at a cluster boundary. *sect stays 0 when the volume is full.
static FRESULT sector_at(FIL *fp, bool extend, LBA_t *sect, UINT *csect) {
    FATFS *fs = fp->obj.fs;
    *sect = 0;
    *csect = (fp->fptr / SECT_SIZE) & (fs->csize - 1);
    if (*csect == 0) {
        DWORD clst = next_cluster(fp, extend);
        if (clst == 0 && extend) {
            return FR_OK;
        }
        if (clst == FAT_DISKERR) {
            return abort_file(fp, FR_DISK_ERR);
        }
        if (clst < 2 || clst >= fs->n_fatent) {
            return abort_file(fp, FR_INT_ERR);  // chain shorter than the file size
        }
        fp->clust = clst;
    }
    LBA_t s = ff_clst2sect(fs, fp->clust);
    if (s == 0) {
        return abort_file(fp, FR_INT_ERR);
    }
    *sect = s + *csect;
    return FR_OK;
}

FRESULT f_open(FATFS *fs, FIL *fp, const TCHAR *path, BYTE mode) {
    if (!fp || !path) {
        return FR_INVALID_OBJECT;
    }
    fp->obj.fs = nullptr;
    mode &= FA_READ | FA_WRITE | FA_CREATE_ALWAYS | FA_CREATE_NEW | FA_OPEN_ALWAYS | FA_OPEN_APPEND;
    BYTE creating = mode & (FA_CREATE_ALWAYS | FA_OPEN_ALWAYS | FA_CREATE_NEW);
    FRESULT res = ff_check_volume(fs, (mode & FA_WRITE) || creating);
    if (res != FR_OK) {
        return res;
    }
    FF_DIR dj;
    dj.obj.fs = fs;
    res = ff_follow_path(&dj, path);
    if (res == FR_OK && (dj.fn[NSFLAG] & NS_NONAME)) {
        res = FR_INVALID_NAME;
    }
    int slot = -1;
    if (res == FR_OK && (mode & FA_WRITE)) {
        res = ff_wlock_retire(&dj, nullptr);
    }
    if (mode & FA_WRITE) {
        for (int i = 0; i < FF_FS_LOCK && slot < 0; i++) {
            slot = fs->wlock[i] ? -1 : i;
        }
        if (slot < 0 && (res == FR_OK || res == FR_NO_FILE)) {
            res = FR_TOO_MANY_OPEN_FILES;
        }
    }
    BYTE *d;
    if (creating) {
        bool created = false;
        if (res == FR_NO_FILE) {
            res = ff_dir_register(&dj);
            if (res == FR_OK) {
                dj.dir[DIR_Attr] = AM_ARC;
                fs->wflag = 1;
                created = true;
                mode |= FA_CREATE_ALWAYS;
            }
        } else if (res == FR_OK) {
            d = ff_dir_entry(&dj);
            if (!d) {
                res = FR_DISK_ERR;
            } else if (d[DIR_Attr] & (AM_RDO | AM_DIR)) {
                res = FR_DENIED;
            } else if (mode & FA_CREATE_NEW) {
                res = FR_EXIST;
            }
        }
        if (res == FR_OK && (mode & FA_CREATE_ALWAYS) && !created) {
            // Empty the existing file: the entry is rewritten first, then its clusters are freed.
            d = ff_dir_entry(&dj);
            if (!d) {
                return FR_DISK_ERR;
            }
            DWORD cl = ff_ld_clust(fs, d);
            DWORD t = get_fattime();
            st_dword(d + DIR_CrtTime, t);
            st_dword(d + DIR_ModTime, t);
            d[DIR_Attr] = AM_ARC;
            ff_st_clust(fs, d, 0);
            st_dword(d + DIR_FileSize, 0);
            fs->wflag = 1;
            if (cl != 0) {
                res = ff_sync_window(fs);
                if (res == FR_OK) {
                    res = ff_remove_chain(fs, cl, 0);
                }
                if (res == FR_OK) {
                    fs->last_clst = cl - 1;  // reuse the freed space first
                }
            }
        }
    } else if (res == FR_OK) {
        d = ff_dir_entry(&dj);
        if (!d) {
            res = FR_DISK_ERR;
        } else if (d[DIR_Attr] & AM_DIR) {
            res = FR_NO_FILE;
        } else if ((mode & FA_WRITE) && (d[DIR_Attr] & AM_RDO)) {
            res = FR_DENIED;
        }
    }
    if (res != FR_OK) {
        return res;
    }
    if (mode & FA_CREATE_ALWAYS) {
        mode |= FA_MODIFIED;
    }
    d = ff_dir_entry(&dj);
    if (!d) {
        return FR_DISK_ERR;
    }
    fp->dir_sect = dj.sect;
    fp->dir_ofs = (WORD)(dj.dptr % SECT_SIZE);
    if (slot >= 0) {
        fs->wlock[slot] = ~(uintptr_t)fp;
    }
    fp->obj.sclust = ff_ld_clust(fs, d);
    fp->obj.objsize = ld_dword(d + DIR_FileSize);
    fp->obj.attr = d[DIR_Attr];
    fp->obj.stat = 0;
    fp->obj.fs = fs;
    fp->obj.id = fs->id;
    fp->flag = mode;
    fp->err = 0;
    fp->fptr = 0;
    fp->clust = 0;
    fp->sect = 0;
    fp->cltbl = nullptr;
    if ((mode & FA_SEEKEND) && fp->obj.objsize > 0) {
        res = f_lseek(fp, fp->obj.objsize);
        if (res != FR_OK) {
            fp->obj.fs = nullptr;
        }
    }
    return res;
}

FRESULT f_read(FIL *fp, void *buff, UINT btr, UINT *br) {
    BYTE *rbuff = (BYTE *)buff;
    UINT done = 0;
    if (br) {
        *br = 0;
    }
    FRESULT res = check_file(fp, FA_READ);
    if (res != FR_OK) {
        return res;
    }
    FATFS *fs = fp->obj.fs;
    FSIZE_t remain = fp->obj.objsize - fp->fptr;
    if (fp->fptr > fp->obj.objsize) {
        remain = 0;
    }
    if (btr > remain) {
        btr = remain;
    }
    while (btr) {
        UINT off = fp->fptr % SECT_SIZE;
        if (off == 0) {
            LBA_t sect;
            UINT csect;
            res = sector_at(fp, false, &sect, &csect);
            if (res != FR_OK) {
                return res;
            }
            UINT cc = btr / SECT_SIZE;
            if (cc) {
                if (csect + cc > fs->csize) {
                    cc = fs->csize - csect;
                }
                if (disk_read(fs->drv, rbuff, sect, cc) != RES_OK) {
                    return abort_file(fp, FR_DISK_ERR);
                }
                if (fs->wflag && fs->winsect - sect < cc) {
                    memcpy(rbuff + (fs->winsect - sect) * SECT_SIZE, fs->win, SECT_SIZE);  // newer than the disk
                }
                UINT n = cc * SECT_SIZE;
                rbuff += n, fp->fptr += n, btr -= n, done += n;
                if (br) {
                    *br = done;
                }
                continue;
            }
            fp->sect = sect;
        }
        UINT n = SECT_SIZE - off;
        if (n > btr) {
            n = btr;
        }
        res = ff_move_window(fs, fp->sect);
        if (res != FR_OK) {
            return abort_file(fp, res);
        }
        memcpy(rbuff, fs->win + off, n);
        rbuff += n, fp->fptr += n, btr -= n, done += n;
        if (br) {
            *br = done;
        }
    }
    return FR_OK;
}

// Writes as much as fits; a full volume ends the write early with FR_OK and *bw < btw.
FRESULT f_write(FIL *fp, const void *buff, UINT btw, UINT *bw) {
    const BYTE *wbuff = (const BYTE *)buff;
    UINT done = 0;
    if (bw) {
        *bw = 0;
    }
    FRESULT res = check_file(fp, FA_WRITE);
    if (res != FR_OK) {
        return res;
    }
    FATFS *fs = fp->obj.fs;
    if ((FSIZE_t)(fp->fptr + btw) < fp->fptr) {
        btw = (UINT)(0xFFFFFFFFu - fp->fptr);  // a FAT file ends below 4 GiB
    }
    fp->cltbl = nullptr;  // the chain may change: the map would go stale
    while (btw) {
        UINT off = fp->fptr % SECT_SIZE;
        if (off == 0) {
            LBA_t sect;
            UINT csect;
            res = sector_at(fp, true, &sect, &csect);
            if (res != FR_OK) {
                return res;
            }
            if (sect == 0) {
                break;  // volume full
            }
            UINT cc = btw / SECT_SIZE;
            if (cc) {
                if (csect + cc > fs->csize) {
                    cc = fs->csize - csect;
                }
                res = ff_disk_write(fs, wbuff, sect, cc);
                if (res != FR_OK) {
                    return abort_file(fp, res);
                }
                if (fs->winsect - sect < cc) {
                    memcpy(fs->win, wbuff + (fs->winsect - sect) * SECT_SIZE, SECT_SIZE);  // the window is superseded
                    fs->wflag = 0;
                }
                UINT n = cc * SECT_SIZE;
                wbuff += n, fp->fptr += n, btw -= n, done += n;
                if (fp->fptr > fp->obj.objsize) {
                    fp->obj.objsize = fp->fptr;
                }
                fp->flag |= FA_MODIFIED;
                if (bw) {
                    *bw = done;
                }
                continue;
            }
            if (fp->fptr >= fp->obj.objsize) {
                // A sector past the end of the file holds nothing worth reading; start it zeroed.
                res = ff_sync_window(fs);
                if (res != FR_OK) {
                    return abort_file(fp, res);
                }
                memset(fs->win, 0, SECT_SIZE);
                fs->winsect = sect;
            }
            fp->sect = sect;
        }
        UINT n = SECT_SIZE - off;
        if (n > btw) {
            n = btw;
        }
        res = ff_move_window(fs, fp->sect);
        if (res != FR_OK) {
            return abort_file(fp, res);
        }
        memcpy(fs->win + off, wbuff, n);
        fs->wflag = 1;
        wbuff += n, fp->fptr += n, btw -= n, done += n;
        if (fp->fptr > fp->obj.objsize) {
            fp->obj.objsize = fp->fptr;
        }
        fp->flag |= FA_MODIFIED;
        if (bw) {
            *bw = done;
        }
    }
    return FR_OK;
}

FRESULT f_sync(FIL *fp) {
    FRESULT res = ff_validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK || !(fp->flag & FA_MODIFIED)) {
        return res;
    }
    FATFS *fs = fp->obj.fs;
    res = ff_check_volume(fs, true);
    if (res != FR_OK) {
        return res;
    }
    // Moving the window onto the entry first writes out whatever data or FAT sector it held.
    res = ff_move_window(fs, fp->dir_sect);
    if (res != FR_OK) {
        return res;
    }
    BYTE *d = fs->win + fp->dir_ofs;
    d[DIR_Attr] |= AM_ARC;
    ff_st_clust(fs, d, fp->obj.sclust);
    st_dword(d + DIR_FileSize, fp->obj.objsize);
    DWORD t = get_fattime();
    st_dword(d + DIR_ModTime, t);
    st_word(d + DIR_LstAccDate, (WORD)(t >> 16));
    fs->wflag = 1;
    res = ff_sync_fs(fs);
    if (res == FR_OK) {
        fp->flag &= (BYTE)~FA_MODIFIED;
    }
    return res;
}

FRESULT ff_wlock_retire(FF_DIR *dp, BYTE **entry) {
    FATFS *fs = dp->obj.fs;
    int slot = ff_wlock_find(fs, dp->sect, (WORD)(dp->dptr % SECT_SIZE));
    if (slot < 0) {
        return FR_OK;
    }
    FIL *old = ff_wlock_fil(fs, slot);
    FRESULT res = f_sync(old);
    if (res != FR_OK) {
        return res;
    }
    old->err = FR_LOCKED;
    fs->wlock[slot] = 0;
    if (entry) {
        *entry = ff_dir_entry(dp);  // the flush moved the window
        if (!*entry) {
            return FR_DISK_ERR;
        }
    }
    return FR_OK;
}

FRESULT f_close(FIL *fp) {
    // The write lock goes first, so that it goes even when the last write-out fails (or the
    // disk callback never returns to here): the caller forgets the file either way.
    if (ff_validate(&fp->obj) == FR_OK) {
        for (int i = 0; i < FF_FS_LOCK; i++) {
            if (ff_wlock_fil(fp->obj.fs, i) == fp) {
                fp->obj.fs->wlock[i] = 0;
            }
        }
    }
    FRESULT res = f_sync(fp);
    if (res == FR_OK) {
        fp->obj.fs = nullptr;
    }
    return res;
}

static FRESULT build_linkmap(FIL *fp) {
    FATFS *fs = fp->obj.fs;
    DWORD *tbl = fp->cltbl;
    DWORD tlen = *tbl++;
    DWORD ulen = 2;
    DWORD cl = fp->obj.sclust;
    if (cl != 0) {
        DWORD walked = 0;
        do {
            DWORD tcl = cl, ncl = 0, pcl;
            do {
                pcl = cl;
                ncl++;
                cl = ff_get_fat(fs, cl);
                if (cl == FAT_DISKERR) {
                    return FR_DISK_ERR;
                }
                if (cl < 2 || ++walked >= fs->n_fatent) {
                    return FR_INT_ERR;  // a free cluster in the chain, or a loop
                }
            } while (cl == pcl + 1);
            ulen += 2;
            if (ulen <= tlen) {
                *tbl++ = ncl;
                *tbl++ = tcl;
            }
        } while (cl < fs->n_fatent);
    }
    *fp->cltbl = ulen;
    if (ulen > tlen) {
        return FR_NOT_ENOUGH_CORE;
    }
    *tbl = 0;
    return FR_OK;
}

// Positions the file at ofs (within its size), walking the chain from the nearest known cluster.
static FRESULT seek_within(FIL *fp, FSIZE_t ofs) {
    FATFS *fs = fp->obj.fs;
    if (ofs == 0) {
        fp->fptr = 0;
        fp->clust = 0;
        return FR_OK;
    }
    DWORD bcs = (DWORD)fs->csize * SECT_SIZE;
    DWORD target = (ofs - 1) / bcs;
    DWORD clst, n;
    if (fp->cltbl) {
        clst = clmt_clust(fp, ofs - 1);
        n = 0;
    } else if (fp->fptr > 0 && target >= (fp->fptr - 1) / bcs) {
        clst = fp->clust;
        n = target - (fp->fptr - 1) / bcs;
    } else {
        clst = fp->obj.sclust;
        n = target;
    }
    if (clst < 2 || clst >= fs->n_fatent) {
        return abort_file(fp, FR_INT_ERR);
    }
    while (n--) {
        clst = ff_get_fat(fs, clst);
        if (clst == FAT_DISKERR) {
            return abort_file(fp, FR_DISK_ERR);
        }
        if (clst < 2 || clst >= fs->n_fatent) {
            return abort_file(fp, FR_INT_ERR);
        }
    }
    fp->clust = clst;
    fp->fptr = ofs;
    if (ofs % SECT_SIZE) {
        LBA_t sect = ff_clst2sect(fs, clst);
        if (sect == 0) {
            return abort_file(fp, FR_INT_ERR);
        }
        fp->sect = sect + ((ofs / SECT_SIZE) & (fs->csize - 1));
    }
    return FR_OK;
}

// Moves the position. Past the end, a read-only file stops at its end; a writable file grows, and the
// gap reads back as zeros (it is written, not left with whatever the clusters held before).
FRESULT f_lseek(FIL *fp, FSIZE_t ofs) {
    FRESULT res = ff_validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) {
        return res;
    }
    if (fp->err) {
        return (FRESULT)fp->err;
    }
    if (fp->cltbl && ofs == CREATE_LINKMAP) {
        res = build_linkmap(fp);
        if (res != FR_OK) {
            fp->cltbl = nullptr;  // fast seeking stays off; the file itself is fine
        }
        return res;
    }
    FSIZE_t target = ofs;
    if (ofs > fp->obj.objsize) {
        ofs = fp->obj.objsize;
    }
    res = seek_within(fp, ofs);
    if (res != FR_OK || target == ofs || !(fp->flag & FA_WRITE)) {
        return res;
    }
    while (fp->fptr < target) {
        FSIZE_t gap = target - fp->fptr;
        UINT n = gap < SECT_SIZE ? (UINT)gap : SECT_SIZE - fp->fptr % SECT_SIZE;
        UINT bw;
        res = f_write(fp, ff_zero_sector, n, &bw);
        if (res != FR_OK || bw < n) {
            break;
        }
    }
    return res;
}

// Cuts the file at the current position. The shorter size is recorded before the clusters are freed,
// so a cut in between leaves only unreferenced clusters.
FRESULT f_truncate(FIL *fp) {
    FRESULT res = check_file(fp, FA_WRITE);
    if (res != FR_OK || fp->fptr >= fp->obj.objsize) {
        return res;
    }
    FATFS *fs = fp->obj.fs;
    fp->cltbl = nullptr;
    DWORD first_free = 0, keep = 0;
    if (fp->fptr == 0) {
        first_free = fp->obj.sclust;
        fp->obj.sclust = 0;
    } else {
        DWORD ncl = ff_get_fat(fs, fp->clust);
        if (ncl == FAT_DISKERR) {
            return abort_file(fp, FR_DISK_ERR);
        }
        if (ncl < 2) {
            return abort_file(fp, FR_INT_ERR);
        }
        if (ncl < fs->n_fatent) {
            first_free = ncl;
            keep = fp->clust;
        }
    }
    fp->obj.objsize = fp->fptr;
    fp->flag |= FA_MODIFIED;
    res = f_sync(fp);
    if (res == FR_OK && first_free >= 2) {
        res = ff_remove_chain(fs, first_free, keep);
        if (res == FR_OK) {
            res = ff_sync_fs(fs);
        }
    }
    if (res != FR_OK) {
        return abort_file(fp, res);
    }
    return FR_OK;
}
