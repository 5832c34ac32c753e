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
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "extmod/vfs_fat.h"
#include "lib/fatfs/ff.h"
#include "platform/host/usb_host.h"
#include "platform/kernel.h"

namespace {

const uint32_t kSector = 512;
const uint32_t kPollMs = 100;

struct Entry {
    bool dir;
    off_t size;
    int64_t mtime_ns;
    bool operator==(const Entry &o) const {
        return dir == o.dir && (dir || (size == o.size && mtime_ns == o.mtime_ns));
    }
};
// Paths relative to the folder ("code.py", "lib/x.py"); a parent sorts before its children.
using Tree = std::map<std::string, Entry>;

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

bool read_host_file(const std::string &path, std::vector<uint8_t> *out) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    out->clear();
    uint8_t chunk[16384];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof(chunk))) > 0) {
        out->insert(out->end(), chunk, chunk + n);
    }
    close(fd);
    return n == 0;
}

bool write_host_file(const std::string &path, const std::vector<uint8_t> &data) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t at = 0;
    while (at < data.size()) {
        ssize_t n = write(fd, data.data() + at, data.size() - at);
        if (n <= 0) {
            break;
        }
        at += (size_t)n;
    }
    return close(fd) == 0 && at == data.size();
}

// Files of the simulator itself (its flash image, its log) are never mirrored, even when
// they live in the folder: the log changes all the time and the image holds the drive.
struct FileId {
    dev_t dev;
    ino_t ino;
};
std::vector<FileId> excluded;

bool is_excluded(const struct stat &st) {
    for (const FileId &id : excluded) {
        if (id.dev == st.st_dev && id.ino == st.st_ino) {
            return true;
        }
    }
    return false;
}

void scan(const std::string &root, const std::string &rel, Tree *tree) {
    DIR *dir = opendir((root + "/" + rel).c_str());
    if (dir == nullptr) {
        return;
    }
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) {
            continue;
        }
        std::string path = rel.empty() ? e->d_name : rel + "/" + e->d_name;
        std::string full = root + "/" + path;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) {
            continue;
        }
        // A linked file is copied; a linked folder is not followed (it may lead back up).
        if (S_ISLNK(st.st_mode) && (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) {
            continue;
        }
        if (is_excluded(st)) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            (*tree)[path] = Entry{true, 0, 0};
            scan(root, path, tree);
        } else if (S_ISREG(st.st_mode)) {
            (*tree)[path] = Entry{false, st.st_size, (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
        }
    }
    closedir(dir);
}

// ---- Files on the FAT volume ----

bool read_fat_file(FATFS *fs, const std::string &path, std::vector<uint8_t> *out) {
    FIL f;
    if (f_open(fs, &f, path.c_str(), FA_READ) != FR_OK) {
        return false;
    }
    out->resize(f_size(&f));
    UINT got = 0;
    FRESULT r = out->empty() ? FR_OK : f_read(&f, out->data(), (UINT)out->size(), &got);
    f_close(&f);
    return r == FR_OK && got == out->size();
}

FRESULT write_fat_file(FATFS *fs, const std::string &path, const std::vector<uint8_t> &data, int64_t mtime_ns) {
    FIL f;
    FRESULT r = f_open(fs, &f, path.c_str(), FA_WRITE | FA_CREATE_ALWAYS);
    if (r != FR_OK) {
        return r;
    }
    UINT written = 0;
    r = data.empty() ? FR_OK : f_write(&f, data.data(), (UINT)data.size(), &written);
    FRESULT c = f_close(&f);
    if (r == FR_OK && written != data.size()) {
        return FR_DENIED;  // the volume is full
    }
    if (r != FR_OK || c != FR_OK) {
        return r != FR_OK ? r : c;
    }
    // The computer keeps the file's own time, not the board's fixed clock.
    FILINFO fno = {};
    fat_time_of(mtime_ns, &fno);
    return f_utime(fs, path.c_str(), &fno);
}

// Copies the volume's tree below `fat_dir` into the folder.
void copy_out(FATFS *fs, const std::string &root, const std::string &rel) {
    FF_DIR dir;
    if (f_opendir(fs, &dir, ("/" + rel).c_str()) != FR_OK) {
        return;
    }
    std::vector<std::pair<std::string, FILINFO>> entries;
    FILINFO fno;
    while (f_readdir(&dir, &fno) == FR_OK && fno.fname[0] != '\0') {
        if (!(fno.fattrib & AM_VOL)) {
            entries.emplace_back(fno.fname, fno);
        }
    }
    f_closedir(&dir);
    for (const auto &[name, info] : entries) {
        std::string path = rel.empty() ? name : rel + "/" + name;
        std::string host_path = root + "/" + path;
        if (info.fattrib & AM_DIR) {
            mkdir(host_path.c_str(), 0755);
            copy_out(fs, root, path);
            continue;
        }
        std::vector<uint8_t> data;
        if (!read_fat_file(fs, "/" + path, &data) || !write_host_file(host_path, data)) {
            printk("drive mirror: could not copy %s into the folder\n", path.c_str());
            continue;
        }
        struct timespec times[2] = {{host_time_of(&info), 0}, {host_time_of(&info), 0}};
        utimensat(AT_FDCWD, host_path.c_str(), times, 0);
    }
}

// ---- The mirror ----

struct Mirror {
    std::string folder;
    Tree known;    // the folder as last written to the drive
    Tree refused;  // a state already reported as not writable
    bool started = false;
    std::vector<uint8_t> work;
    RamDisk disk;
    int commands_fd = -1;
    std::string pending;  // a command line not yet complete
};
Mirror mirror;

// Makes the changes from `base` to `target` on a copy of the view and sends what differs.
// With `skip_identical`, a file whose contents the drive already holds is left alone (at
// start, so that restarting with the same folder writes nothing). False when the drive
// refused the writes; they are then tried again at the next change or attach.
bool apply(const Tree &base, const Tree &target, bool skip_identical) {
    uint32_t sectors = 0;
    const uint8_t *view = usb_host_view(&sectors);
    if (view == nullptr) {
        return false;
    }
    mirror.work.assign(view, view + (size_t)sectors * kSector);
    if (!ram_mount(&mirror.disk, mirror.work.data(), sectors)) {
        printk("drive mirror: the drive holds no FAT volume\n");
        return true;
    }
    FATFS *fs = &mirror.disk.vfs.fatfs;
    std::vector<uint8_t> data, on_drive;
    for (const auto &[path, e] : target) {
        auto old = base.find(path);
        if (old != base.end() && old->second == e) {
            continue;
        }
        std::string fat_path = "/" + path;
        if (e.dir) {
            FRESULT r = f_mkdir(fs, fat_path.c_str());
            if (r != FR_OK && r != FR_EXIST) {
                printk("drive mirror: cannot make folder %s (FAT error %d)\n", path.c_str(), (int)r);
            }
            continue;
        }
        if (!read_host_file(mirror.folder + "/" + path, &data)) {
            continue;  // gone again, or unreadable: the next poll sees it
        }
        if (skip_identical && read_fat_file(fs, fat_path, &on_drive) && on_drive == data) {
            continue;
        }
        FRESULT r = write_fat_file(fs, fat_path, data, e.mtime_ns);
        if (r != FR_OK) {
            // A partial copy would only fill the drive: like a failed copy, it goes.
            printk("drive mirror: cannot write %s (FAT error %d)\n", path.c_str(), (int)r);
            f_unlink(fs, fat_path.c_str());
        }
    }
    // Children before their folders.
    for (auto it = base.rbegin(); it != base.rend(); ++it) {
        if (target.count(it->first) == 0) {
            FRESULT r = f_unlink(fs, ("/" + it->first).c_str());
            if (r != FR_OK && r != FR_NO_FILE && r != FR_NO_PATH) {
                printk("drive mirror: cannot remove %s (FAT error %d)\n", it->first.c_str(), (int)r);
            }
        }
    }
    f_umount(fs);
    if (memcmp(mirror.work.data(), view, mirror.work.size()) == 0) {
        return true;  // the drive already holds the folder's state
    }
    if (usb_host_write_protected()) {
        if (!(target == mirror.refused)) {
            printk("drive mirror: write refused: the drive is write-protected\n");
            mirror.refused = target;
        }
        return false;
    }
    uint32_t written = 0;
    int r = usb_host_send_changes(mirror.work.data(), (uint32_t)fs->database, &written);
    if (r != 0) {
        mirror.refused = target;
        return false;
    }
    mirror.refused.clear();
    if (written != 0) {
        printk("drive mirror: %u sectors written\n", (unsigned)written);
    }
    return true;
}

void on_attached(void *arg, const uint8_t *view, uint32_t sectors, bool write_protected) {
    (void)arg;
    (void)write_protected;
    if (mirror.folder.empty()) {
        return;
    }
    Tree now;
    scan(mirror.folder, "", &now);
    if (!mirror.started && now.empty()) {
        // An empty folder gets the drive's files, to edit from there.
        mirror.work.assign(view, view + (size_t)sectors * kSector);
        if (ram_mount(&mirror.disk, mirror.work.data(), sectors)) {
            copy_out(&mirror.disk.vfs.fatfs, mirror.folder, "");
            f_umount(&mirror.disk.vfs.fatfs);
        }
        mirror.started = true;
        mirror.known.clear();
        scan(mirror.folder, "", &mirror.known);
        printk("drive mirror: drive copied into %s\n", mirror.folder.c_str());
        return;
    }
    // Otherwise the folder wins: what differs is written, what is only on the drive stays.
    const Tree base = mirror.started ? mirror.known : Tree();
    mirror.started = true;
    if (apply(base, now, true)) {
        mirror.known = now;
    }
}

// "write SECTOR HEX": one raw write command.
void run_command(const std::string &line) {
    char op[16];
    unsigned sector = 0;
    int used = 0;
    if (sscanf(line.c_str(), "%15s %u %n", op, &sector, &used) < 2 || strcmp(op, "write") != 0) {
        printk("usb host: unknown command %s\n", line.c_str());
        return;
    }
    std::vector<uint8_t> data;
    for (size_t i = (size_t)used; i + 1 < line.size(); i += 2) {
        unsigned byte;
        if (sscanf(line.c_str() + i, "%2x", &byte) != 1) {
            break;
        }
        data.push_back((uint8_t)byte);
    }
    data.resize((data.size() + kSector - 1) / kSector * kSector);
    if (data.empty()) {
        data.resize(kSector);
    }
    usb_host_write_command(data.data(), sector, (uint32_t)(data.size() / kSector));
}

void read_commands(void) {
    if (mirror.commands_fd < 0) {
        return;
    }
    char chunk[4096];
    ssize_t n;
    while ((n = read(mirror.commands_fd, chunk, sizeof(chunk))) > 0) {
        mirror.pending.append(chunk, (size_t)n);
    }
    size_t nl;
    while ((nl = mirror.pending.find('\n')) != std::string::npos) {
        std::string line = mirror.pending.substr(0, nl);
        mirror.pending.erase(0, nl + 1);
        if (!line.empty()) {
            run_command(line);
        }
    }
}

void on_poll(void *arg) {
    (void)arg;
    read_commands();
    if (mirror.folder.empty() || !mirror.started) {
        return;
    }
    Tree now;
    scan(mirror.folder, "", &now);
    if (now == mirror.known || (!mirror.refused.empty() && now == mirror.refused)) {
        return;
    }
    if (apply(mirror.known, now, false)) {
        mirror.known = now;
    }
}

}  // namespace

bool drive_mirror_start(const char *folder, const char *commands, const char *const *own_files) {
    for (; own_files != nullptr && *own_files != nullptr; own_files++) {
        struct stat st;
        if (stat(*own_files, &st) == 0) {
            excluded.push_back(FileId{st.st_dev, st.st_ino});
        }
    }
    if (folder != nullptr) {
        mirror.folder = folder;
        while (mirror.folder.size() > 1 && mirror.folder.back() == '/') {
            mirror.folder.pop_back();
        }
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
