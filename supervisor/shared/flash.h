// The internal drive's block device: 512-byte flash blocks from the port's flash layer, and the
// drive's view of them with a synthesized boot record in block 0.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FLASH_BLOCK_SIZE 512

// Port flash layer (flash blocks are numbered from 0 at the start of the region).
void supervisor_flash_init(void);
uint32_t supervisor_flash_get_block_size(void);
// Blocks of the drive region; 0 when no region was found.
uint32_t supervisor_flash_get_block_count(void);
// 0 on success, 1 on failure.
uint32_t supervisor_flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t count);
uint32_t supervisor_flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t count);
// Commits the open page and keeps the RAM cache.
void port_internal_flash_flush(void);
// Commits the open page and returns the RAM cache to the outer heap.
void supervisor_flash_release_cache(void);
// Port commit, then the tick that drove the flush countdown stops.
void supervisor_flash_flush(void);
// Stress switch: refuse the RAM cache so that every rewrite goes through the scratch page.
void supervisor_flash_set_cache_disabled(bool disabled);

// The drive's block device: block 0 is the boot record, block n >= 1 is flash block n - 1.
// 0 on success, 1 on failure.
uint32_t flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t count);
uint32_t flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t count);
// Block-device ioctl: 1 initialise, 2 deinitialise, 3 sync, 4 block count, 5 block size. False for
// other operations; *out is cleared first.
bool flash_ioctl(uint32_t op, uint32_t arg, uint32_t *out);
// The boot record of the drive: one FAT partition from block 1 over every flash block.
void flash_make_boot_record(uint8_t *dest);
// Whether the drive holds writes not yet committed to flash.
bool supervisor_flash_dirty(void);
