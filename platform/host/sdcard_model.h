// Simulated SD card on an SPI bus: a byte-in/byte-out model of a card in SPI mode (commands,
// R1/R2/R3/R7 answers, data tokens, busy), backed by an image file of 512-byte blocks.
#pragma once

#include <stdbool.h>
#include <stdint.h>

enum host_sdcard_kind {
    HOST_SDCARD_V1,    // SD 1.x: no CMD8, CSD version 1, byte addresses
    HOST_SDCARD_V2_SC, // SD 2.0 standard capacity: CMD8, CSD version 1, byte addresses
    HOST_SDCARD_V2_HC, // SDHC/SDXC: CMD8, CSD version 2, block addresses, needs HCS in ACMD41
};

struct host_sdcard_config {
    enum host_sdcard_kind kind;
    // Capacity in 512-byte blocks; 0 takes the image file's size. The card reports what its CSD
    // can encode, at most this. Blocks beyond the file's end read as zeros and grow it when written.
    uint32_t blocks;
    uint32_t init_polls;     // ACMD41 answers "idle" this many times before the card is ready
    uint8_t response_delay;  // 0xFF bytes before a command's R1 (1 to 8 on real cards)
    uint8_t access_delay;    // 0xFF bytes between R1 and a data token
    uint8_t busy_bytes;      // 0x00 bytes while a written block is programmed (at least 1)

    // Faults, for tests of the driver's error paths.
    bool absent;                 // nothing answers: MISO stays high
    int16_t cmd8_r1;             // -1: natural answer; else the R1 that CMD8 gets (no R7 bytes)
    bool reject_cmd9;            // CMD9 answers "illegal command"
    bool reject_cmd16;           // CMD16 answers "parameter error"
    int16_t csd_structure;       // -1: natural; else this value in the CSD_STRUCTURE field
    int32_t fail_writes_after;   // -1: never; else blocks accepted before every later one fails
    int32_t remove_after_writes; // -1: never; else blocks written before the card is pulled out
};

struct host_sdcard;

// A working card of the given kind with no faults.
void host_sdcard_config_init(struct host_sdcard_config *config, enum host_sdcard_kind kind);
// Sets one `key=value` option of a board configuration line: kind (v1, sdsc, sdhc), blocks,
// init_polls, response_delay, access_delay, busy_bytes, absent, cmd8_r1, reject_cmd9,
// reject_cmd16, csd_structure, fail_writes_after, remove_after_writes. False for an unknown
// key or a bad value.
bool host_sdcard_config_set(struct host_sdcard_config *config, const char *key, const char *value);

// Opens the card over the image file at `image` (created when missing). `trace`, when not null,
// names a file that receives one line per command and token the card sees. 0 or a negative errno.
int host_sdcard_open(struct host_sdcard **out, const char *image, const char *trace,
                     const struct host_sdcard_config *config);
void host_sdcard_close(struct host_sdcard *card);

// One byte on the bus: the card sees `mosi` and drives the returned MISO byte. With chip
// select high (`selected` false) the card ignores the data but counts the clocks.
uint8_t host_sdcard_exchange(struct host_sdcard *card, bool selected, uint8_t mosi);

// Capacity the card reports in its CSD, in blocks.
uint32_t host_sdcard_blocks(const struct host_sdcard *card);
// How often the card executed command `index` (0-63; 64 + n for application command n).
uint32_t host_sdcard_command_count(const struct host_sdcard *card, unsigned index);
uint32_t host_sdcard_stop_tokens(const struct host_sdcard *card);

// The CRCs of the SD protocol: CRC-7 of command frames and registers (unshifted), CRC-16 of data.
uint8_t host_sdcard_crc7(const uint8_t *data, uint32_t len);
uint16_t host_sdcard_crc16(const uint8_t *data, uint32_t len);
