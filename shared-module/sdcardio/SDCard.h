// An SD card on a shared SPI bus in the card's SPI mode: start-up of version 1, standard and
// high-capacity cards, and 512-byte block reads and writes (writes kept open as one stream).
#pragma once

#include <stdint.h>

#include "py/obj.h"
#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

typedef struct _sdcardio_sdcard_obj_t {
    ov_obj_base_t base;
    busio_spi_obj_t *bus; // null once deinitialised
    digitalio_digitalinout_obj_t *cs;
    int cdv;      // 512: byte addresses (standard capacity); 1: block addresses
    int baudrate; // SPI clock while talking to the card
    uint32_t sectors;
    uint32_t next_block; // block an open multi-block write expects next
    bool in_cmd25;
    bool persistent_mount; // may be used while no interpreter runs
    bool own_cs;
} sdcardio_sdcard_obj_t;
