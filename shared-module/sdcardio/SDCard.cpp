// The SD card driver: command frames with their CRC-7, the start-up sequence, CSD capacity,
// block reads (CMD17/CMD18) and writes (CMD25, left open so that consecutive writes form one
// stream). Every operation takes the shared bus, configures it for the card, and gives it back
// with one extra byte of clock so that the card lets go of MISO.
#include "shared-bindings/sdcardio/SDCard.h"

#include <string.h>

#include "py/gc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/tick.h"

#define SD_BLOCK (512)
#define SD_EIO (-5)
#define SD_ETIMEDOUT (-116)

#define CMD_TIMEOUT_MS (500)
#define READY_TIMEOUT_MS (300)
#define LOCK_TIMEOUT_MS (250)
#define INIT_BAUDRATE (250000)

static const uint8_t ones[16] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// ---- Bus handling ----

static bool lock_and_configure(sdcardio_sdcard_obj_t *self) {
    if (common_hal_sdcardio_sdcard_deinited(self)) {
        return false;
    }
    if (!common_hal_busio_spi_wait_for_lock(self->bus, LOCK_TIMEOUT_MS)) {
        return false;
    }
    // Between runs only a card the supervisor keeps may touch the bus.
    if (!gc_alloc_possible() && !self->persistent_mount) {
        common_hal_busio_spi_unlock(self->bus);
        return false;
    }
    common_hal_busio_spi_configure(self->bus, (uint32_t)self->baudrate, 0, 0, 8);
    common_hal_digitalio_digitalinout_set_value(self->cs, false);
    return true;
}

// n bytes of clock with chip select high.
static void clock_card(sdcardio_sdcard_obj_t *self, int bytes) {
    common_hal_digitalio_digitalinout_set_value(self->cs, true);
    while (bytes > 0) {
        int n = bytes < (int)sizeof(ones) ? bytes : (int)sizeof(ones);
        common_hal_busio_spi_write(self->bus, ones, (size_t)n);
        bytes -= n;
    }
}

static void extraclock_and_unlock(sdcardio_sdcard_obj_t *self) {
    clock_card(self, 1);
    common_hal_busio_spi_unlock(self->bus);
}

// ---- Bytes from the card ----

// Reads bytes (sending 0xFF) until one masked equals `response` (differs, with `not_match`);
// that byte, or -1 when `timeout_ms` passed or the bus failed.
static int wait_for_masked_response(sdcardio_sdcard_obj_t *self, uint8_t mask, uint8_t response, bool not_match,
    uint32_t timeout_ms) {
    uint64_t deadline = supervisor_ticks_ms64() + timeout_ms;
    do {
        uint8_t b;
        if (!common_hal_busio_spi_read(self->bus, &b, 1, 0xFF)) {
            return -1;
        }
        if (((b & mask) == response) != not_match) {
            return b;
        }
    } while (supervisor_ticks_ms64() <= deadline);
    return -1;
}

static bool wait_for_ready(sdcardio_sdcard_obj_t *self) {
    return wait_for_masked_response(self, 0xFF, 0xFF, false, READY_TIMEOUT_MS) >= 0;
}

static bool read_bytes(sdcardio_sdcard_obj_t *self, uint8_t *buf, size_t len) {
    return common_hal_busio_spi_read(self->bus, buf, len, 0xFF);
}

// ---- Commands ----

static uint8_t crc7(const uint8_t *data, size_t len) {
    uint8_t crc = 0;
    for (size_t i = 0; i < len; i++) {
        uint8_t byte = data[i];
        for (int bit = 0; bit < 8; bit++) {
            bool feedback = ((byte ^ crc) & 0x80) != 0;
            crc = (uint8_t)(crc << 1);
            if (feedback) {
                crc ^= 0x09 << 1; // x^7 + x^3 + 1, kept in the upper seven bits
            }
            byte = (uint8_t)(byte << 1);
        }
    }
    return crc; // already shifted left by one
}

static int stop_cmd25(sdcardio_sdcard_obj_t *self);

// Sends a command and returns its R1 (or a negative errno). With `response`, reads that many
// bytes after R1; with `data_block` they come as a data block after a start token.
static int cmd(sdcardio_sdcard_obj_t *self, uint8_t command, uint32_t argument, uint8_t *response,
    size_t response_len, bool data_block, bool wait) {
    if (self->in_cmd25 && stop_cmd25(self) != 0) {
        return SD_EIO;
    }
    uint8_t frame[6] = {
        (uint8_t)(0x40 | command), (uint8_t)(argument >> 24), (uint8_t)(argument >> 16), (uint8_t)(argument >> 8),
        (uint8_t)argument, 0,
    };
    frame[5] = (uint8_t)(crc7(frame, 5) | 1);
    if (wait && !wait_for_ready(self)) {
        return SD_ETIMEDOUT;
    }
    if (!common_hal_busio_spi_write(self->bus, frame, sizeof(frame))) {
        return SD_EIO;
    }
    int r1 = wait_for_masked_response(self, 0x80, 0x00, false, CMD_TIMEOUT_MS);
    if (r1 < 0) {
        return SD_EIO;
    }
    if (response == NULL) {
        return r1;
    }
    if (data_block) {
        // A card that refused the command sends no block: do not wait for one.
        if (r1 & 0x7E) {
            return SD_EIO;
        }
        if (wait_for_masked_response(self, 0xFF, 0xFE, false, CMD_TIMEOUT_MS) < 0) {
            return SD_EIO;
        }
    }
    if (!read_bytes(self, response, response_len)) {
        return SD_EIO;
    }
    if (data_block) {
        uint8_t crc[2];
        if (!read_bytes(self, crc, sizeof(crc))) {
            return SD_EIO;
        }
    }
    return r1;
}

// Ends an open multi-block write: the stop token, a byte, and the card must go busy.
static int stop_cmd25(sdcardio_sdcard_obj_t *self) {
    self->in_cmd25 = false;
    static const uint8_t stop[2] = {0xFD, 0xFF};
    common_hal_busio_spi_write(self->bus, stop, sizeof(stop));
    if (wait_for_masked_response(self, 0xFF, 0x00, false, CMD_TIMEOUT_MS) < 0) {
        return SD_EIO;
    }
    return 0;
}

// ---- Start-up ----

static uint32_t csd_sectors(const uint8_t *csd) {
    if ((csd[0] >> 6) == 1) {
        // C_SIZE is 22 bits; the top six sit in byte 7 and are non-zero above 32 GiB.
        uint32_t c_size = (uint32_t)(csd[7] & 0x3F) << 16 | (uint32_t)csd[8] << 8 | csd[9];
        uint64_t sectors = ((uint64_t)c_size + 1) * 1024;
        return sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)sectors;
    }
    uint32_t read_bl_len = csd[5] & 0x0F;
    uint32_t c_size_mult = ((csd[9] & 3) << 1) | (csd[10] >> 7);
    uint32_t c_size = ((uint32_t)(csd[6] & 3) << 10) | ((uint32_t)csd[7] << 2) | (csd[8] >> 6);
    // READ_BL_LEN is 9, 10 or 11 on real cards; smaller values would make the unit vanish.
    uint32_t unit = read_bl_len >= 9 && read_bl_len <= 11 ? (1u << read_bl_len) / SD_BLOCK : 1;
    return (unit << (c_size_mult + 2)) * (c_size + 1);
}

// The start-up sequence with the bus held; null or the message to raise.
static ov_rom_error_text_t init_card(sdcardio_sdcard_obj_t *self) {
    clock_card(self, 10);
    common_hal_digitalio_digitalinout_set_value(self->cs, false);
    self->in_cmd25 = false;

    bool idle = false;
    for (int i = 0; i < 5 && !idle; i++) {
        wait_for_ready(self);
        idle = cmd(self, 0, 0, NULL, 0, false, false) == 1;
    }
    if (!idle) {
        return OV_ERROR_TEXT("no SD card");
    }

    uint8_t ocr[4];
    int r = cmd(self, 8, 0x1AA, ocr, sizeof(ocr), false, true);
    if (r == 1) {
        // Version 2: ask for high capacity until the card leaves idle state.
        uint64_t deadline = supervisor_ticks_ms64() + CMD_TIMEOUT_MS;
        bool ready = false;
        while (!ready && supervisor_ticks_ms64() <= deadline) {
            ov_hal_delay_ms(50);
            cmd(self, 58, 0, ocr, sizeof(ocr), false, true);
            cmd(self, 55, 0, NULL, 0, false, true);
            ready = cmd(self, 41, 0x40000000, NULL, 0, false, true) == 0;
        }
        if (!ready) {
            return OV_ERROR_TEXT("timeout waiting for v2 card");
        }
        if (cmd(self, 58, 0, ocr, sizeof(ocr), false, true) == 0 && (ocr[0] & 0x40)) {
            self->cdv = 1;
        }
    } else if (r == 5) {
        uint64_t deadline = supervisor_ticks_ms64() + CMD_TIMEOUT_MS;
        bool ready = false;
        while (!ready && supervisor_ticks_ms64() <= deadline) {
            cmd(self, 55, 0, NULL, 0, false, true);
            ready = cmd(self, 41, 0, NULL, 0, false, true) == 0;
        }
        if (!ready) {
            return OV_ERROR_TEXT("timeout waiting for v1 card");
        }
    } else {
        return OV_ERROR_TEXT("couldn't determine SD card version");
    }

    uint8_t csd[16];
    if (cmd(self, 9, 0, csd, sizeof(csd), true, true) != 0) {
        return OV_ERROR_TEXT("no response from SD card");
    }
    if ((csd[0] >> 6) > 1) {
        return OV_ERROR_TEXT("SD card CSD format not supported");
    }
    self->sectors = csd_sectors(csd);

    if (cmd(self, 16, SD_BLOCK, NULL, 0, false, true) != 0) {
        return OV_ERROR_TEXT("can't set 512 block size");
    }
    return NULL;
}

static void release_cs(sdcardio_sdcard_obj_t *self) {
    if (self->cs == NULL) {
        return;
    }
    if (self->own_cs) {
        common_hal_digitalio_digitalinout_deinit(self->cs);
        port_free(self->cs);
    }
    self->cs = NULL;
    self->own_cs = false;
}

void common_hal_sdcardio_sdcard_construct(sdcardio_sdcard_obj_t *self, busio_spi_obj_t *spi, ov_obj_t cs,
    int baudrate) {
    self->persistent_mount = false;
    // The chip select lives on the outer heap even for a card on the interpreter heap: the
    // collector runs finalisers in no set order, and the card's own (which closes an open
    // write) must still find its chip select working.
    self->cs = (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(
        digitalinout_protocol_from_pin(cs, OV_QSTR_cs, false, true, &self->own_cs));
    self->bus = spi; // from here on the finaliser has a card to release
    common_hal_digitalio_digitalinout_switch_to_output(self->cs, true, DRIVE_MODE_PUSH_PULL);
    self->cdv = SD_BLOCK;
    self->baudrate = INIT_BAUDRATE;
    self->sectors = 0;
    self->in_cmd25 = false;
    self->next_block = 0;

    if (!lock_and_configure(self)) {
        release_cs(self);
        self->bus = NULL;
        ov_raise_OSError(11);
    }
    ov_rom_error_text_t error = init_card(self);
    extraclock_and_unlock(self);
    if (error != NULL) {
        release_cs(self);
        self->bus = NULL;
        ov_raise_OSError_msg(error);
    }
    self->baudrate = baudrate;
}

// ---- State ----

bool common_hal_sdcardio_sdcard_deinited(sdcardio_sdcard_obj_t *self) {
    return self->bus == NULL || self->cs == NULL || common_hal_busio_spi_deinited(self->bus) ||
           common_hal_digitalio_digitalinout_deinited(self->cs);
}

void common_hal_sdcardio_sdcard_check_for_deinit(sdcardio_sdcard_obj_t *self) {
    if (common_hal_sdcardio_sdcard_deinited(self)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Object has been deinitialized and can no longer be used. Create a new object."));
    }
}

void common_hal_sdcardio_sdcard_deinit(sdcardio_sdcard_obj_t *self) {
    if (self->bus == NULL) {
        return;
    }
    common_hal_sdcardio_sdcard_sync(self);
    self->bus = NULL;
    release_cs(self);
}

uint32_t common_hal_sdcardio_sdcard_get_blockcount(sdcardio_sdcard_obj_t *self) {
    return self->sectors;
}

int common_hal_sdcardio_sdcard_sync(sdcardio_sdcard_obj_t *self) {
    if (!lock_and_configure(self)) {
        return SD_ETIMEDOUT;
    }
    int r = self->in_cmd25 ? stop_cmd25(self) : 0;
    extraclock_and_unlock(self);
    return r;
}

// ---- Blocks ----

// A range beyond the card: refused here, since a byte address of a standard-capacity card
// would wrap around to the start of the card.
static bool in_range(sdcardio_sdcard_obj_t *self, uint32_t start_block, uint32_t nblocks) {
    return start_block < self->sectors && nblocks <= self->sectors - start_block;
}

int common_hal_sdcardio_sdcard_readblocks(sdcardio_sdcard_obj_t *self, uint32_t start_block, uint8_t *buf,
    uint32_t nblocks) {
    if (!lock_and_configure(self)) {
        return SD_ETIMEDOUT;
    }
    int r;
    if (nblocks == 0) {
        r = 0;
    } else if (!in_range(self, start_block, nblocks)) {
        r = SD_EIO;
    } else if (nblocks == 1) {
        r = cmd(self, 17, start_block * (uint32_t)self->cdv, buf, SD_BLOCK, true, true);
    } else {
        r = cmd(self, 18, start_block * (uint32_t)self->cdv, NULL, 0, false, true);
        // Error bits in R1: the card refused and streams nothing.
        if (r > 0) {
            r = SD_EIO;
        }
        for (uint32_t i = 0; i < nblocks && r >= 0; i++, buf += SD_BLOCK) {
            uint8_t crc[2];
            if (wait_for_masked_response(self, 0xFF, 0xFE, false, CMD_TIMEOUT_MS) < 0 ||
                !read_bytes(self, buf, SD_BLOCK) || !read_bytes(self, crc, sizeof(crc))) {
                r = SD_EIO;
            }
        }
        // Stop the stream. The byte after CMD12 is a stuff byte, which may look like an R1.
        int stop = cmd(self, 12, 0, NULL, 0, false, false);
        while (stop > 0) {
            uint8_t b;
            if (!read_bytes(self, &b, 1) || (b & 0x80)) {
                break;
            }
            stop = b;
        }
        // A failed block stays failed whatever the stop command answers.
        if (r >= 0) {
            r = stop < 0 ? stop : 0;
        }
    }
    extraclock_and_unlock(self);
    return r > 0 ? SD_EIO : r;
}

int common_hal_sdcardio_sdcard_writeblocks(sdcardio_sdcard_obj_t *self, uint32_t start_block, const uint8_t *buf,
    uint32_t nblocks) {
    if (!lock_and_configure(self)) {
        return SD_ETIMEDOUT;
    }
    if (nblocks == 0 || !in_range(self, start_block, nblocks)) {
        extraclock_and_unlock(self);
        return nblocks == 0 ? 0 : SD_EIO;
    }
    if (!self->in_cmd25 || start_block != self->next_block) {
        int r = cmd(self, 25, start_block * (uint32_t)self->cdv, NULL, 0, false, true);
        if (r != 0) {
            // Error bits in R1: sending data now would be read as commands.
            extraclock_and_unlock(self);
            return r < 0 ? r : SD_EIO;
        }
        self->in_cmd25 = true;
    }
    static const uint8_t token = 0xFC;
    for (uint32_t i = 0; i < nblocks; i++, buf += SD_BLOCK) {
        self->next_block = start_block + i;
        if (!wait_for_ready(self)) {
            self->in_cmd25 = false;
            extraclock_and_unlock(self);
            return SD_ETIMEDOUT;
        }
        common_hal_busio_spi_write(self->bus, &token, 1);
        common_hal_busio_spi_write(self->bus, buf, SD_BLOCK);
        common_hal_busio_spi_write(self->bus, ones, 2); // no data CRC
        int response = wait_for_masked_response(self, 0x11, 0x01, false, CMD_TIMEOUT_MS);
        // Data accepted is xxx00101; anything else (or nothing) ends the stream.
        if (response < 0 || (response & 0x1F) != 0x05 ||
            wait_for_masked_response(self, 0xFF, 0x00, true, CMD_TIMEOUT_MS) < 0) {
            self->in_cmd25 = false;
            extraclock_and_unlock(self);
            return SD_EIO;
        }
    }
    self->next_block = start_block + nblocks;
    extraclock_and_unlock(self);
    return 0;
}
