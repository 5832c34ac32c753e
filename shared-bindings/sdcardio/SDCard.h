// sdcardio.SDCard: an SD card on an SPI bus as a block device of 512-byte blocks, with the
// native entry points that the FAT filesystem calls without going through Python.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/obj.h"
#include "shared-module/sdcardio/SDCard.h"

extern const ov_obj_type_t sdcardio_SDCard_type;

// Starts the card; raises OSError with the failing step's message (OSError(11) when the bus
// cannot be had).
void common_hal_sdcardio_sdcard_construct(sdcardio_sdcard_obj_t *self, busio_spi_obj_t *spi,
    ov_obj_t cs, int baudrate);
void common_hal_sdcardio_sdcard_deinit(sdcardio_sdcard_obj_t *self);
bool common_hal_sdcardio_sdcard_deinited(sdcardio_sdcard_obj_t *self);
void common_hal_sdcardio_sdcard_check_for_deinit(sdcardio_sdcard_obj_t *self);
uint32_t common_hal_sdcardio_sdcard_get_blockcount(sdcardio_sdcard_obj_t *self);
// 0 on success or a negative errno (-5 I/O error, -116 timed out).
int common_hal_sdcardio_sdcard_readblocks(sdcardio_sdcard_obj_t *self, uint32_t start_block, uint8_t *buf, uint32_t nblocks);
int common_hal_sdcardio_sdcard_writeblocks(sdcardio_sdcard_obj_t *self, uint32_t start_block, const uint8_t *buf, uint32_t nblocks);
int common_hal_sdcardio_sdcard_sync(sdcardio_sdcard_obj_t *self);

// Block-device requests of the filesystem layer: true when handled, with the answer in *out.
bool sdcardio_sdcard_ioctl(ov_obj_t self, size_t op, size_t arg, ov_int_t *out);
// The same three in the form the filesystem layer keeps for native devices.
ov_int_t sdcardio_sdcard_native_readblocks(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n);
ov_int_t sdcardio_sdcard_native_writeblocks(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n);
ov_obj_t sdcardio_sdcard_native_ioctl(ov_obj_t self, ov_int_t op, ov_int_t arg);
