// The board's flash devices and flash map areas: what the flash block device finds, reads,
// programs and erases. Results are 0 or a negative error number of platform/os_errno.h.
//
// NOR rules hold: erased bytes read as the erase value, programming can only clear bits, and
// erasing works on whole pages.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct flash_device; // a flash chip or controller, owned by the platform

struct flash_parameters {
    size_t write_block_size;
    uint8_t erase_value;
};

struct flash_pages_info {
    uint32_t start_offset;
    size_t size;
    uint32_t index;
};

// The board's flash devices (the internal program flash and the external NOR flash).
size_t flash_device_list(const struct flash_device *const **devices);
const char *flash_device_name(const struct flash_device *dev);
bool flash_device_is_ready(const struct flash_device *dev);
// Whether a driver serves the device (a device without one cannot be read or written).
bool flash_device_has_api(const struct flash_device *dev);
const struct flash_parameters *flash_get_parameters(const struct flash_device *dev);
size_t flash_get_page_count(const struct flash_device *dev);
int flash_get_page_info_by_idx(const struct flash_device *dev, uint32_t index, struct flash_pages_info *info);
int flash_get_page_info_by_offs(const struct flash_device *dev, uint32_t offset, struct flash_pages_info *info);
// Offsets are device offsets; anything reaching past the device's end fails with -EINVAL.
int flash_read(const struct flash_device *dev, uint32_t offset, void *dst, size_t len);
int flash_write(const struct flash_device *dev, uint32_t offset, const void *src, size_t len);
// `offset` and `len` must lie on page boundaries.
int flash_erase(const struct flash_device *dev, uint32_t offset, size_t len);

// A flash map area: a stretch of a device. The firmware may also build one at run time.
struct flash_area {
    uint8_t fa_id;
    uint32_t fa_off;  // offset of the area on its device
    size_t fa_size;   // bytes
    const struct flash_device *fa_dev;
    const char *fa_label;
};

// One erase page (sector) of an area, relative to the area.
struct flash_sector {
    uint32_t fs_off;
    size_t fs_size;
};

typedef void (*flash_area_cb_t)(const struct flash_area *fa, void *user_data);

void flash_area_foreach(flash_area_cb_t cb, void *user_data);
int flash_area_open(uint8_t id, const struct flash_area **fa);
void flash_area_close(const struct flash_area *fa);
const struct flash_device *flash_area_get_device(const struct flash_area *fa);
// Offsets are relative to the area; anything reaching past the area's end fails.
int flash_area_read(const struct flash_area *fa, uint32_t off, void *dst, size_t len);
int flash_area_write(const struct flash_area *fa, uint32_t off, const void *src, size_t len);
int flash_area_erase(const struct flash_area *fa, uint32_t off, size_t len);
// Fills up to *count sector records; *count becomes the number filled. -ENOMEM when the
// array is too small for the area.
int flash_area_get_sectors(uint8_t id, uint32_t *count, struct flash_sector *sectors);
