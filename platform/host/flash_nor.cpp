// Simulated flash chips: the internal program flash (in memory, covered by the code area) and
// the external NOR flash that holds the drive, backed by an image file mapped into memory.
// Both follow NOR rules: 0xFF when erased, programming only clears bits, page erase.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/flash.h"
#include "platform/host/host.h"
#include "platform/os_errno.h"

// Emulates two NOR flash chips behind a device API and, above it, a flash map of named areas. Area
// calls check their own bounds, add the area's offset and go on to the device calls, where reads,
// writes and erases all pass through with_cells for the range check, the lock and the lookup of
// the chip's memory. The internal chip gets its memory on first access, while the external one has
// none until host_flash_open maps its image. That call does not take the lock, so it belongs
// before other threads use the drive.
struct flash_device {
    const char *name;
    uint32_t size;
    uint32_t page_size;
    struct flash_parameters params;
    uint8_t *data; // null until the device is set up
    bool file_backed;
};

static struct flash_device internal_flash = {"flash-controller@0", 2 * 1024 * 1024, 8 * 1024, {16, 0xff}, nullptr, false};
static struct flash_device external_nor = {"nor-flash@0", 8 * 1024 * 1024, 4 * 1024, {1, 0xff}, nullptr, true};
static const struct flash_device *const devices[] = {&internal_flash, &external_nor};

static const struct flash_area areas[] = {
    {0, 0, 2 * 1024 * 1024, &internal_flash, "code-partition"},
};

// Guards the cells of both chips and the first allocation of the internal one.
static pthread_mutex_t flash_mutex = PTHREAD_MUTEX_INITIALIZER;

// Brings the image up to the chip's full size before mapping it, because touching mapped pages
// beyond the end of a file raises SIGBUS. On failure the external chip keeps the data pointer it
// had.
int host_flash_open(const char *path) {
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) {
        return -errno;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -OS_EIO;
    }
    off_t have = st.st_size;
    if (have < (off_t)external_nor.size) {
        // A new (or short) image: the missing part is erased flash.
        static uint8_t erased[4096];
        memset(erased, 0xff, sizeof(erased));
        // Appends 0xFF from the current end, with a shorter last chunk. A 5000-byte image gets
        // 2046 chunks of 4096 bytes and then one of 3192, ending exactly at 8 MiB.
        for (off_t at = have; at < (off_t)external_nor.size;) {
            size_t n = sizeof(erased);
            if ((off_t)n > (off_t)external_nor.size - at) {
                n = (size_t)((off_t)external_nor.size - at);
            }
            if (pwrite(fd, erased, n, at) != (ssize_t)n) {
                close(fd);
                return -OS_EIO;
            }
            at += (off_t)n;
        }
    } else if (have > (off_t)external_nor.size) {
        printk("flash image %s is larger than the chip; using its first %u bytes\n", path, (unsigned)external_nor.size);
    }
    // MAP_SHARED carries changes to the cells through to the image file; a private mapping would
    // lose them at exit.
    void *map = mmap(nullptr, external_nor.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (map == MAP_FAILED) {
        return -errno;
    }
    external_nor.data = (uint8_t *)map;
    return 0;
}

void host_flash_sync(void) {
    if (external_nor.data) {
        msync(external_nor.data, external_nor.size, MS_SYNC);
    }
}

// Must run with flash_mutex held, or two first accesses could each allocate the chip. Null means
// that the image is not open or that malloc failed.
static uint8_t *device_data(struct flash_device *dev) {
    if (!dev->data && !dev->file_backed) {
        dev->data = (uint8_t *)malloc(dev->size);
        if (dev->data) {
            memset(dev->data, dev->params.erase_value, dev->size);
        }
    }
    return dev->data;
}

// Subtracting after the first test avoids the wraparound that offset + len could suffer. On the 8
// MiB chip, offset 0x7FF000 leaves 0x1000 bytes, so a length of 0x2000 is refused. A zero length
// at the very end passes.
static bool in_range(const struct flash_device *dev, uint32_t offset, size_t len) {
    return offset <= dev->size && len <= dev->size - offset;
}

size_t flash_device_list(const struct flash_device *const **list) {
    *list = devices;
    return sizeof(devices) / sizeof(devices[0]);
}

const char *flash_device_name(const struct flash_device *dev) {
    return dev->name;
}

// A memory-backed chip counts as ready before it has any memory, since its first access allocates
// it.
bool flash_device_is_ready(const struct flash_device *dev) {
    return dev->data != nullptr || !dev->file_backed;
}

bool flash_device_has_api(const struct flash_device *dev) {
    (void)dev;
    return true;
}

const struct flash_parameters *flash_get_parameters(const struct flash_device *dev) {
    return &dev->params;
}

size_t flash_get_page_count(const struct flash_device *dev) {
    return dev->size / dev->page_size;
}

int flash_get_page_info_by_idx(const struct flash_device *dev, uint32_t index, struct flash_pages_info *info) {
    if (index >= flash_get_page_count(dev)) {
        return -OS_EINVAL;
    }
    info->index = index;
    info->start_offset = index * dev->page_size;
    info->size = dev->page_size;
    return 0;
}

// Any offset inside a page finds that page: 10000 on the external chip gives index 2, starting at
// 8192.
int flash_get_page_info_by_offs(const struct flash_device *dev, uint32_t offset, struct flash_pages_info *info) {
    if (offset >= dev->size) {
        return -OS_EINVAL;
    }
    return flash_get_page_info_by_idx(dev, offset / dev->page_size, info);
}

// Runs `op(dev, cells)` on the device's memory under the model's lock, after the range check.
template <typename Op>
static int with_cells(const struct flash_device *cdev, uint32_t offset, size_t len, Op op) {
    // Casting const away is sound because both device objects are defined non-const.
    struct flash_device *dev = (struct flash_device *)cdev;
    if (!in_range(dev, offset, len)) {
        return -OS_EINVAL;
    }
    pthread_mutex_lock(&flash_mutex);
    uint8_t *data = device_data(dev);
    if (data) {
        // The mutex is not recursive, so `op` must not call back into flash_read, flash_write or
        // flash_erase.
        op(dev, data + offset);
    }
    pthread_mutex_unlock(&flash_mutex);
    return data ? 0 : -OS_ENODEV;
}

int flash_read(const struct flash_device *dev, uint32_t offset, void *dst, size_t len) {
    return with_cells(dev, offset, len, [&](struct flash_device *, uint8_t *cells) { memcpy(dst, cells, len); });
}

// Programming cells that are not erased is logged but still returns 0.
int flash_write(const struct flash_device *dev, uint32_t offset, const void *src, size_t len) {
    return with_cells(dev, offset, len, [&](struct flash_device *d, uint8_t *cells) {
        const uint8_t *in = (const uint8_t *)src;
        uint32_t faults = 0, first_fault = 0;
        for (size_t i = 0; i < len; i++) {
            // Rewriting the value already there is no fault. Writing 0x0F over 0xF0 is one, and
            // the AND below leaves 0x00. The increment comes last, so it runs only for faulty
            // bytes, and only the first sets first_fault.
            if (cells[i] != d->params.erase_value && in[i] != cells[i] && faults++ == 0) {
                first_fault = offset + (uint32_t)i;
            }
            // What a real cell does: a program pulse can only turn ones into zeros.
            cells[i] &= in[i];
        }
        if (faults) {
            LOG_ERR("%s: programmed %u byte(s) that were not erased, first at 0x%x\n", d->name, (unsigned)faults, (unsigned)first_fault);
        }
    });
}

// Offset and length must both be whole pages, or nothing is erased. On the external chip, offset
// 4096 with length 8192 clears pages 1 and 2.
int flash_erase(const struct flash_device *dev, uint32_t offset, size_t len) {
    if (offset % dev->page_size != 0 || len % dev->page_size != 0) {
        return -OS_EINVAL;
    }
    return with_cells(dev, offset, len, [&](struct flash_device *d, uint8_t *cells) { memset(cells, d->params.erase_value, len); });
}

// ---- Flash map areas ------------------------------------------------------------------------

void flash_area_foreach(flash_area_cb_t cb, void *user_data) {
    for (const struct flash_area &fa : areas) {
        cb(&fa, user_data);
    }
}

int flash_area_open(uint8_t id, const struct flash_area **fa) {
    for (const struct flash_area &a : areas) {
        if (a.fa_id == id) {
            *fa = &a;
            return 0;
        }
    }
    return -OS_ENOENT;
}

void flash_area_close(const struct flash_area *fa) {
    (void)fa;
}

const struct flash_device *flash_area_get_device(const struct flash_area *fa) {
    return fa->fa_dev;
}

// Keeps an access inside its area, even where the chip itself continues past the area's end.
static bool area_range(const struct flash_area *fa, uint32_t off, size_t len) {
    return fa->fa_dev && off <= fa->fa_size && len <= fa->fa_size - off;
}

int flash_area_read(const struct flash_area *fa, uint32_t off, void *dst, size_t len) {
    return area_range(fa, off, len) ? flash_read(fa->fa_dev, fa->fa_off + off, dst, len) : -OS_EINVAL;
}

int flash_area_write(const struct flash_area *fa, uint32_t off, const void *src, size_t len) {
    return area_range(fa, off, len) ? flash_write(fa->fa_dev, fa->fa_off + off, src, len) : -OS_EINVAL;
}

int flash_area_erase(const struct flash_area *fa, uint32_t off, size_t len) {
    return area_range(fa, off, len) ? flash_erase(fa->fa_dev, fa->fa_off + off, len) : -OS_EINVAL;
}

// `*count` holds the capacity of `sectors` on entry and the number filled on return; an unknown id
// leaves it unchanged. The code area has 256 pages of 8 KiB, so a capacity of 100 yields the first
// 100 and -OS_ENOMEM.
int flash_area_get_sectors(uint8_t id, uint32_t *count, struct flash_sector *sectors) {
    const struct flash_area *fa;
    int r = flash_area_open(id, &fa);
    if (r != 0) {
        return r;
    }
    uint32_t page = fa->fa_dev->page_size;
    uint32_t n = (uint32_t)(fa->fa_size / page);
    uint32_t filled = n < *count ? n : *count;
    for (uint32_t i = 0; i < filled; i++) {
        // Sector offsets count from the start of the area, as the flash_area calls expect.
        sectors[i].fs_off = i * page;
        sectors[i].fs_size = page;
    }
    *count = filled;
    return filled < n ? -OS_ENOMEM : 0;
}
