// The folder mirror behind `kelvantir --drive DIR`. On the host thread it polls the folder;
// a change is made with the FAT library on a copy of the host's view of the disk, and the
// sectors that differ from the view are what the host sends, so every edit reaches the board
// as sector writes with their syncs, exactly as from a computer.
// The folder walk needs the system's DIR, not the FAT library's.
#define FF_NO_DIR_TYPEDEF
#include "platform/host/drive_mirror.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "extmod/vfs_fat.h"
#include "lib/fatfs/ff.h"
#include "platform/host/usb_host.h"
#include "platform/kernel.h"

namespace {

const uint32_t kSector = 512;
const uint32_t kPollMs = 100;

// ---- Growable buffers ----

// Host memory, outside the board's heap; running out of it ends the simulator.
void *grow(void *p, size_t n) {
    void *q = realloc(p, n == 0 ? 1 : n);
    if (q == nullptr) {
        printk("drive mirror: out of memory\n");
        abort();
    }
    return q;
}

// Bytes, or a path: always followed by a NUL so that `str` is a C string.
struct Buf {
    uint8_t *p;
    size_t len;
    size_t cap;
};

void buf_reserve(Buf *b, size_t n) {
    if (n + 1 > b->cap) {
        size_t cap = b->cap < 64 ? 64 : b->cap;
        while (cap < n + 1) {
            cap *= 2;
        }
        b->p = (uint8_t *)grow(b->p, cap);
        b->cap = cap;
    }
}

void buf_resize(Buf *b, size_t n) {
    buf_reserve(b, n);
    b->len = n;
    b->p[n] = 0;
}

// Grows with zeros.
void buf_resize_zero(Buf *b, size_t n) {
    size_t old = b->len;
    buf_resize(b, n);
    if (n > old) {
        memset(b->p + old, 0, n - old);
    }
}

void buf_append(Buf *b, const void *data, size_t n) {
    buf_reserve(b, b->len + n);
    if (n != 0) {
        memcpy(b->p + b->len, data, n);
    }
    buf_resize(b, b->len + n);
}

void buf_append_str(Buf *b, const char *s) {
    buf_append(b, s, strlen(s));
}

void buf_set(Buf *b, const void *data, size_t n) {
    b->len = 0;
    buf_append(b, data, n);
}

const char *str(const Buf *b) {
    return b->p == nullptr ? "" : (const char *)b->p;
}

bool buf_equal(const Buf *a, const Buf *b) {
    return a->len == b->len && (a->len == 0 || memcmp(a->p, b->p, a->len) == 0);
}

// ---- A folder's tree: its paths in sorted order ----

struct Entry {
    bool dir;
    off_t size;
    int64_t mtime_ns;
};

bool entry_equal(const Entry &a, const Entry &b) {
    return a.dir == b.dir && (a.dir || (a.size == b.size && a.mtime_ns == b.mtime_ns));
}

struct Item {
    size_t name;  // offset of its path in the tree's names
    Entry e;
};

// Paths relative to the folder ("code.py", "lib/x.py"), in byte order, so that a parent
// sorts before its children.
struct Tree {
    Item *items;
    uint32_t count;
    uint32_t cap;
    Buf names;  // the paths, each ending in a NUL
};

const char *tree_path(const Tree *t, uint32_t i) {
    return (const char *)t->names.p + t->items[i].name;
}

void tree_clear(Tree *t) {
    t->count = 0;
    t->names.len = 0;
}

void tree_add(Tree *t, const char *path, Entry e) {
    if (t->count == t->cap) {
        t->cap = t->cap < 16 ? 16 : t->cap * 2;
        t->items = (Item *)grow(t->items, t->cap * sizeof(Item));
    }
    t->items[t->count++] = Item{t->names.len, e};
    buf_append(&t->names, path, strlen(path) + 1);
}

int item_order(const void *a, const void *b, void *names) {
    return strcmp((const char *)names + ((const Item *)a)->name, (const char *)names + ((const Item *)b)->name);
}

void tree_sort(Tree *t) {
    if (t->count > 1) {
        qsort_r(t->items, t->count, sizeof(Item), item_order, t->names.p);
    }
}

void tree_copy(Tree *to, const Tree *from) {
    if (to->cap < from->count) {
        to->cap = from->count;
        to->items = (Item *)grow(to->items, to->cap * sizeof(Item));
    }
    if (from->count != 0) {
        memcpy(to->items, from->items, from->count * sizeof(Item));
    }
    to->count = from->count;
    buf_set(&to->names, from->names.p, from->names.len);
}

void tree_swap(Tree *a, Tree *b) {
    Tree t = *a;
    *a = *b;
    *b = t;
}

const Entry *tree_find(const Tree *t, const char *path) {
    uint32_t lo = 0, hi = t->count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        int c = strcmp(tree_path(t, mid), path);
        if (c == 0) {
            return &t->items[mid].e;
        }
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return nullptr;
}

bool tree_equal(const Tree *a, const Tree *b) {
    if (a->count != b->count) {
        return false;
    }
    for (uint32_t i = 0; i < a->count; i++) {
        if (strcmp(tree_path(a, i), tree_path(b, i)) != 0 || !entry_equal(a->items[i].e, b->items[i].e)) {
            return false;
        }
    }
    return true;
}

// ---- A FAT volume over a disk image in RAM ----

struct RamDisk {
    fs_user_mount_t vfs;  // first, so that the block device's object is the disk
    uint8_t *image;
    uint32_t sectors;
};

ov_int_t ram_read(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) {
    RamDisk *d = (RamDisk *)OV_OBJ_TO_PTR(self);
    if (block >= d->sectors || n > d->sectors - block) {
        return -EIO;
    }
    memcpy(buf, d->image + (size_t)block * kSector, (size_t)n * kSector);
    return 0;
}

ov_int_t ram_write(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) {
    RamDisk *d = (RamDisk *)OV_OBJ_TO_PTR(self);
    if (block >= d->sectors || n > d->sectors - block) {
        return -EIO;
    }
    memcpy(d->image + (size_t)block * kSector, buf, (size_t)n * kSector);
    return 0;
}

ov_obj_t ram_ioctl(ov_obj_t self, ov_int_t op, ov_int_t arg) {
    (void)arg;
    RamDisk *d = (RamDisk *)OV_OBJ_TO_PTR(self);
    switch (op) {
        case OV_BLOCKDEV_IOCTL_BLOCK_COUNT:
            return OV_OBJ_NEW_SMALL_INT((ov_int_t)d->sectors);
        case OV_BLOCKDEV_IOCTL_BLOCK_SIZE:
            return OV_OBJ_NEW_SMALL_INT((ov_int_t)kSector);
        default:
            return OV_OBJ_NEW_SMALL_INT(0);
    }
}

// Mounts the first partition of `image`, as the computer does with the board's disk.
bool ram_mount(RamDisk *d, uint8_t *image, uint32_t sectors) {
    memset(&d->vfs, 0, sizeof(d->vfs));
    d->image = image;
    d->sectors = sectors;
    ov_vfs_blockdev_t *bd = &d->vfs.blockdev;
    bd->flags = BDEV_FLAG_NATIVE | BDEV_FLAG_HAVE_IOCTL;
    bd->block_size = kSector;
    ov_obj_t self = OV_OBJ_FROM_PTR(d);
    bd->readblocks[0] = bd->readblocks[2] = OV_OBJ_FROM_PTR(ram_read);
    bd->writeblocks[0] = bd->writeblocks[2] = OV_OBJ_FROM_PTR(ram_write);
    bd->readblocks[1] = bd->writeblocks[1] = self;
    bd->u.ioctl[0] = OV_OBJ_FROM_PTR(ram_ioctl);
    bd->u.ioctl[1] = self;
    d->vfs.fatfs.drv = &d->vfs;
    d->vfs.fatfs.part = 1;
    return f_mount(&d->vfs.fatfs) == FR_OK;
}

// ---- Times: host seconds and FAT's local date and time ----

void fat_time_of(int64_t mtime_ns, FILINFO *fno) {
    time_t t = (time_t)(mtime_ns / 1000000000);
    struct tm tm;
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        fno->fdate = (1 << 5) | 1;  // FAT cannot go before 1980-01-01
        fno->ftime = 0;
        return;
    }
    int year = tm.tm_year - 80 > 127 ? 127 : tm.tm_year - 80;
    fno->fdate = (WORD)(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    fno->ftime = (WORD)(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

time_t host_time_of(const FILINFO *fno) {
    struct tm tm = {};
    tm.tm_year = (fno->fdate >> 9) + 80;
    tm.tm_mon = ((fno->fdate >> 5) & 15) - 1;
    tm.tm_mday = fno->fdate & 31;
    tm.tm_hour = fno->ftime >> 11;
    tm.tm_min = (fno->ftime >> 5) & 63;
    tm.tm_sec = (fno->ftime & 31) * 2;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// ---- The folder ----

bool read_host_file(const char *path, Buf *out) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    out->len = 0;
    ssize_t n;
    for (;;) {
        buf_reserve(out, out->len + 16384);
        n = read(fd, out->p + out->len, 16384);
        if (n <= 0) {
            break;
        }
        out->len += (size_t)n;
    }
    buf_resize(out, out->len);
    close(fd);
    return n == 0;
}

bool write_host_file(const char *path, const Buf *data) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t at = 0;
    while (at < data->len) {
        ssize_t n = write(fd, data->p + at, data->len - at);
        if (n <= 0) {
            break;
        }
        at += (size_t)n;
    }
    return close(fd) == 0 && at == data->len;
}

// Files of the simulator itself (its flash image, its log) are never mirrored, even when
// they live in the folder: the log changes all the time and the image holds the drive.
struct FileId {
    dev_t dev;
    ino_t ino;
};
FileId *excluded;
uint32_t excluded_count;

bool is_excluded(const struct stat &st) {
    for (uint32_t i = 0; i < excluded_count; i++) {
        if (excluded[i].dev == st.st_dev && excluded[i].ino == st.st_ino) {
            return true;
        }
    }
    return false;
}

// `full` holds the folder's path and a '/', then the path of the subfolder to walk with a
// '/' after it (none for the folder itself); `root_len` is the length of the folder's path.
// It is given back as it came.
void scan_into(Buf *full, size_t root_len, Tree *tree) {
    DIR *dir = opendir(str(full));
    if (dir == nullptr) {
        return;
    }
    size_t dir_len = full->len;
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) {
            continue;
        }
        buf_resize(full, dir_len);
        buf_append_str(full, e->d_name);
        const char *path = (const char *)full->p + root_len + 1;
        struct stat st;
        if (lstat(str(full), &st) != 0) {
            continue;
        }
        // A linked file is copied; a linked folder is not followed (it may lead back up).
        if (S_ISLNK(st.st_mode) && (stat(str(full), &st) != 0 || S_ISDIR(st.st_mode))) {
            continue;
        }
        if (is_excluded(st)) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            tree_add(tree, path, Entry{true, 0, 0});
            buf_append(full, "/", 1);
            scan_into(full, root_len, tree);
        } else if (S_ISREG(st.st_mode)) {
            tree_add(tree, path, Entry{false, st.st_size, (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec});
        }
    }
    buf_resize(full, dir_len);
    closedir(dir);
}

// ---- Files on the FAT volume ----

bool read_fat_file(FATFS *fs, const char *path, Buf *out) {
    FIL f;
    if (f_open(fs, &f, path, FA_READ) != FR_OK) {
        return false;
    }
    buf_resize(out, f_size(&f));
    UINT got = 0;
    FRESULT r = out->len == 0 ? FR_OK : f_read(&f, out->p, (UINT)out->len, &got);
    f_close(&f);
    return r == FR_OK && got == out->len;
}

FRESULT write_fat_file(FATFS *fs, const char *path, const Buf *data, int64_t mtime_ns) {
    FIL f;
    FRESULT r = f_open(fs, &f, path, FA_WRITE | FA_CREATE_ALWAYS);
    if (r != FR_OK) {
        return r;
    }
    UINT written = 0;
    r = data->len == 0 ? FR_OK : f_write(&f, data->p, (UINT)data->len, &written);
    FRESULT c = f_close(&f);
    if (r == FR_OK && written != data->len) {
        return FR_DENIED;  // the volume is full
    }
    if (r != FR_OK || c != FR_OK) {
        return r != FR_OK ? r : c;
    }
    // The computer keeps the file's own time, not the board's fixed clock.
    FILINFO fno = {};
    fat_time_of(mtime_ns, &fno);
    return f_utime(fs, path, &fno);
}

// Copies the volume's tree below the folder `fat` ("/" or "/lib/") into the host folder
// `host` (its path and a '/', then the same subfolder). Both are given back as they came.
void copy_out(FATFS *fs, Buf *host, Buf *fat, Buf *data) {
    FF_DIR dir;
    // The volume's folders are named without the '/' after them.
    size_t fat_len = fat->len;
    if (fat_len > 1) {
        fat->p[fat_len - 1] = '\0';
    }
    FRESULT opened = f_opendir(fs, &dir, str(fat));
    fat->p[fat_len - 1] = '/';
    if (opened != FR_OK) {
        return;
    }
    FILINFO *entries = nullptr;
    uint32_t count = 0, cap = 0;
    FILINFO fno;
    while (f_readdir(&dir, &fno) == FR_OK && fno.fname[0] != '\0') {
        if (!(fno.fattrib & AM_VOL)) {
            if (count == cap) {
                cap = cap < 8 ? 8 : cap * 2;
                entries = (FILINFO *)grow(entries, cap * sizeof(FILINFO));
            }
            entries[count++] = fno;
        }
    }
    f_closedir(&dir);
    size_t host_len = host->len;
    for (uint32_t i = 0; i < count; i++) {
        const FILINFO *info = &entries[i];
        buf_resize(host, host_len);
        buf_append_str(host, info->fname);
        buf_resize(fat, fat_len);
        buf_append_str(fat, info->fname);
        const char *path = (const char *)fat->p + 1;
        if (info->fattrib & AM_DIR) {
            mkdir(str(host), 0755);
            buf_append(host, "/", 1);
            buf_append(fat, "/", 1);
            copy_out(fs, host, fat, data);
            continue;
        }
        if (!read_fat_file(fs, str(fat), data) || !write_host_file(str(host), data)) {
            printk("drive mirror: could not copy %s into the folder\n", path);
            continue;
        }
        struct timespec times[2] = {{host_time_of(info), 0}, {host_time_of(info), 0}};
        utimensat(AT_FDCWD, str(host), times, 0);
    }
    buf_resize(host, host_len);
    buf_resize(fat, fat_len);
    free(entries);
}

// ---- The mirror ----

struct Mirror {
    Buf folder;
    Tree known;    // the folder as last written to the drive
    Tree refused;  // a state already reported as not writable
    Tree now;      // the folder as just seen
    bool started = false;
    Buf work;
    RamDisk disk;
    int commands_fd = -1;
    Buf pending;  // command lines not yet complete
    // Scratch kept between polls.
    Buf path, fat_path, data, on_drive;
};
Mirror mirror;

// The folder as it is now, into `tree`.
void scan(Tree *tree) {
    tree_clear(tree);
    buf_set(&mirror.path, mirror.folder.p, mirror.folder.len);
    buf_append(&mirror.path, "/", 1);
    scan_into(&mirror.path, mirror.folder.len, tree);
    tree_sort(tree);
}

// Makes the changes from `base` to `target` on a copy of the view and sends what differs.
// With `skip_identical`, a file whose contents the drive already holds is left alone (at
// start, so that restarting with the same folder writes nothing). False when the drive
// refused the writes; they are then tried again at the next change or attach.
bool apply(const Tree *base, const Tree *target, bool skip_identical) {
    uint32_t sectors = 0;
    const uint8_t *view = usb_host_view(&sectors);
    if (view == nullptr) {
        return false;
    }
    buf_set(&mirror.work, view, (size_t)sectors * kSector);
    if (!ram_mount(&mirror.disk, mirror.work.p, sectors)) {
        printk("drive mirror: the drive holds no FAT volume\n");
        return true;
    }
    FATFS *fs = &mirror.disk.vfs.fatfs;
    Buf *fat_path = &mirror.fat_path;
    for (uint32_t i = 0; i < target->count; i++) {
        const char *path = tree_path(target, i);
        const Entry &e = target->items[i].e;
        const Entry *old = tree_find(base, path);
        if (old != nullptr && entry_equal(*old, e)) {
            continue;
        }
        buf_set(fat_path, "/", 1);
        buf_append_str(fat_path, path);
        if (e.dir) {
            FRESULT r = f_mkdir(fs, str(fat_path));
            if (r != FR_OK && r != FR_EXIST) {
                printk("drive mirror: cannot make folder %s (FAT error %d)\n", path, (int)r);
            }
            continue;
        }
        buf_set(&mirror.path, mirror.folder.p, mirror.folder.len);
        buf_append(&mirror.path, "/", 1);
        buf_append_str(&mirror.path, path);
        if (!read_host_file(str(&mirror.path), &mirror.data)) {
            continue;  // gone again, or unreadable: the next poll sees it
        }
        if (skip_identical && read_fat_file(fs, str(fat_path), &mirror.on_drive) &&
            buf_equal(&mirror.on_drive, &mirror.data)) {
            continue;
        }
        FRESULT r = write_fat_file(fs, str(fat_path), &mirror.data, e.mtime_ns);
        if (r != FR_OK) {
            // A partial copy would only fill the drive: like a failed copy, it goes.
            printk("drive mirror: cannot write %s (FAT error %d)\n", path, (int)r);
            f_unlink(fs, str(fat_path));
        }
    }
    // Children before their folders.
    for (uint32_t i = base->count; i-- > 0;) {
        const char *path = tree_path(base, i);
        if (tree_find(target, path) == nullptr) {
            buf_set(fat_path, "/", 1);
            buf_append_str(fat_path, path);
            FRESULT r = f_unlink(fs, str(fat_path));
            if (r != FR_OK && r != FR_NO_FILE && r != FR_NO_PATH) {
                printk("drive mirror: cannot remove %s (FAT error %d)\n", path, (int)r);
            }
        }
    }
    f_umount(fs);
    if (memcmp(mirror.work.p, view, mirror.work.len) == 0) {
        return true;  // the drive already holds the folder's state
    }
    if (usb_host_write_protected()) {
        if (!tree_equal(target, &mirror.refused)) {
            printk("drive mirror: write refused: the drive is write-protected\n");
            tree_copy(&mirror.refused, target);
        }
        return false;
    }
    uint32_t written = 0;
    int r = usb_host_send_changes(mirror.work.p, (uint32_t)fs->database, &written);
    if (r != 0) {
        tree_copy(&mirror.refused, target);
        return false;
    }
    tree_clear(&mirror.refused);
    if (written != 0) {
        printk("drive mirror: %u sectors written\n", (unsigned)written);
    }
    return true;
}

void on_attached(void *arg, const uint8_t *view, uint32_t sectors, bool write_protected) {
    (void)arg;
    (void)write_protected;
    if (mirror.folder.len == 0) {
        return;
    }
    scan(&mirror.now);
    if (!mirror.started && mirror.now.count == 0) {
        // An empty folder gets the drive's files, to edit from there.
        buf_set(&mirror.work, view, (size_t)sectors * kSector);
        if (ram_mount(&mirror.disk, mirror.work.p, sectors)) {
            buf_set(&mirror.path, mirror.folder.p, mirror.folder.len);
            buf_append(&mirror.path, "/", 1);
            buf_set(&mirror.fat_path, "/", 1);
            copy_out(&mirror.disk.vfs.fatfs, &mirror.path, &mirror.fat_path, &mirror.data);
            f_umount(&mirror.disk.vfs.fatfs);
        }
        mirror.started = true;
        scan(&mirror.known);
        printk("drive mirror: drive copied into %s\n", str(&mirror.folder));
        return;
    }
    // Otherwise the folder wins: what differs is written, what is only on the drive stays.
    if (!mirror.started) {
        tree_clear(&mirror.known);
        mirror.started = true;
    }
    if (apply(&mirror.known, &mirror.now, true)) {
        tree_swap(&mirror.known, &mirror.now);
    }
}

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}

// "write SECTOR HEX": one raw write command; the bytes are padded with zeros to whole
// sectors (one at least).
void run_command(const char *line) {
    const char *p = line;
    while (is_space(*p)) {
        p++;
    }
    const char *op = p;
    while (*p != '\0' && !is_space(*p)) {
        p++;
    }
    bool is_write = p - op == 5 && memcmp(op, "write", 5) == 0;
    while (is_space(*p)) {
        p++;
    }
    char *end = nullptr;
    unsigned long sector = is_write ? strtoul(p, &end, 10) : 0;
    if (!is_write || end == p) {
        printk("usb host: unknown command %s\n", line);
        return;
    }
    p = end;
    while (is_space(*p)) {
        p++;
    }
    Buf *data = &mirror.data;
    data->len = 0;
    for (; p[0] != '\0' && p[1] != '\0'; p += 2) {
        int hi = hex_digit(p[0]), lo = hex_digit(p[1]);
        if (hi < 0 || lo < 0) {
            break;
        }
        uint8_t byte = (uint8_t)(hi << 4 | lo);
        buf_append(data, &byte, 1);
    }
    size_t padded = (data->len + kSector - 1) / kSector * kSector;
    buf_resize_zero(data, padded == 0 ? kSector : padded);
    usb_host_write_command(data->p, (uint32_t)sector, (uint32_t)(data->len / kSector));
}

void read_commands(void) {
    if (mirror.commands_fd < 0) {
        return;
    }
    Buf *pending = &mirror.pending;
    ssize_t n;
    for (;;) {
        buf_reserve(pending, pending->len + 4096);
        n = read(mirror.commands_fd, pending->p + pending->len, 4096);
        if (n <= 0) {
            break;
        }
        pending->len += (size_t)n;
    }
    size_t at = 0;
    uint8_t *nl;
    while ((nl = (uint8_t *)memchr(pending->p + at, '\n', pending->len - at)) != nullptr) {
        *nl = '\0';
        if (nl != pending->p + at) {
            run_command((const char *)pending->p + at);
        }
        at = (size_t)(nl - pending->p) + 1;
    }
    memmove(pending->p, pending->p + at, pending->len - at);
    buf_resize(pending, pending->len - at);
}

void on_poll(void *arg) {
    (void)arg;
    read_commands();
    if (mirror.folder.len == 0 || !mirror.started) {
        return;
    }
    scan(&mirror.now);
    if (tree_equal(&mirror.now, &mirror.known) ||
        (mirror.refused.count != 0 && tree_equal(&mirror.now, &mirror.refused))) {
        return;
    }
    if (apply(&mirror.known, &mirror.now, false)) {
        tree_swap(&mirror.known, &mirror.now);
    }
}

}  // namespace

bool drive_mirror_start(const char *folder, const char *commands, const char *const *own_files) {
    for (; own_files != nullptr && *own_files != nullptr; own_files++) {
        struct stat st;
        if (stat(*own_files, &st) == 0) {
            excluded = (FileId *)grow(excluded, (excluded_count + 1) * sizeof(FileId));
            excluded[excluded_count++] = FileId{st.st_dev, st.st_ino};
        }
    }
    if (folder != nullptr) {
        size_t len = strlen(folder);
        while (len > 1 && folder[len - 1] == '/') {
            len--;
        }
        buf_set(&mirror.folder, folder, len);
        if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
            return false;
        }
        struct stat st;
        if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
            return false;
        }
    }
    if (commands != nullptr) {
        // Non-blocking: a pipe without a writer, or a file read to its end, is just quiet.
        mirror.commands_fd = open(commands, O_RDONLY | O_NONBLOCK);
        if (mirror.commands_fd < 0) {
            return false;
        }
    }
    static const usb_host_user_t user = {on_attached, on_poll, nullptr};
    return usb_host_start(&user, kPollMs);
}
