// Simulated SD card in SPI mode. The card reads one byte from MOSI for every byte it drives on
// MISO: what it answers comes out of a small output queue, after it a busy count, and during a
// multi-block read the next block. It is as strict as a card: commands before the power-up
// clocks or with a bad CRC, and commands while programming, get no useful answer.
#include "platform/host/sdcard_model.h"

#include "platform/host/peripherals.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    BLOCK = 512,
    // R1 bits
    R1_IDLE = 0x01,
    R1_ILLEGAL = 0x04,
    R1_CRC = 0x08,
    R1_ADDRESS = 0x20,
    R1_PARAMETER = 0x40,
    // Tokens
    TOKEN_START = 0xFE,
    TOKEN_MULTI = 0xFC,
    TOKEN_STOP = 0xFD,
    DATA_ACCEPTED = 0x05,
    DATA_CRC_ERROR = 0x0B,
    DATA_WRITE_ERROR = 0x0D,
    ERROR_OUT_OF_RANGE = 0x08,
    // Status (second byte of R2)
    STATUS_ERROR = 0x04,
    STATUS_OUT_OF_RANGE = 0x80,
    // Clocks a card needs after power-up before it listens
    POWER_UP_CLOCKS = 74,
    OUT_SIZE = 16 + 1 + 256 + 1 + BLOCK + 2,
};

enum rx_state : uint8_t {
    RX_COMMAND,   // looking for a command frame
    RX_TOKEN,     // after CMD24/25: waiting for a data token
    RX_DATA,      // receiving a block and its CRC
};

struct host_sdcard {
    struct host_sdcard_config config;
    int fd;
    FILE *trace;
    uint32_t blocks;
    uint8_t csd[16];
    uint8_t cid[16];

    uint32_t power_clocks;
    bool spi_mode;   // CMD0 was received with chip select low
    bool idle;       // in idle state: only initialisation commands are accepted
    bool app_cmd;    // the last command was CMD55
    bool crc_on;     // CMD59 turned CRC checking on
    bool cmd8_seen;  // the host announced itself as version 2 (a high-capacity card needs it)
    bool removed;
    uint32_t polls;
    uint8_t status;  // error bits reported by CMD13

    uint8_t frame[6];
    uint8_t frame_len;

    uint8_t out[OUT_SIZE];
    uint16_t out_pos, out_len;
    uint32_t busy;

    // Multi-block read in progress
    bool reading;
    uint32_t read_next;

    // Write in progress
    enum rx_state rx;
    bool multi_write;
    uint32_t write_block;
    uint16_t rx_len;
    uint8_t rx_buf[BLOCK + 2];
    uint32_t written;

    uint32_t counts[128];
    uint32_t stop_tokens;
};

// ---- CRCs ----

uint8_t host_sdcard_crc7(const uint8_t *data, uint32_t len) {
    uint8_t crc = 0;
    for (uint32_t i = 0; i < len; i++) {
        uint8_t byte = data[i];
        for (int bit = 7; bit >= 0; bit--) {
            uint8_t in = (uint8_t)(((byte >> bit) & 1) ^ ((crc >> 6) & 1));
            crc = (uint8_t)((crc << 1) & 0x7F);
            if (in) {
                crc ^= 0x09; // x^7 + x^3 + 1
            }
        }
    }
    return crc;
}

uint16_t host_sdcard_crc16(const uint8_t *data, uint32_t len) {
    uint16_t crc = 0;
    for (uint32_t i = 0; i < len; i++) {
        crc ^= (uint16_t)(data[i] << 8);
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x1021) : (uint16_t)(crc << 1);
        }
    }
    return crc;
}

// ---- Configuration ----

void host_sdcard_config_init(struct host_sdcard_config *config, enum host_sdcard_kind kind) {
    memset(config, 0, sizeof(*config));
    config->kind = kind;
    config->init_polls = 3;
    config->response_delay = 2;
    config->access_delay = 4;
    config->busy_bytes = 6;
    config->cmd8_r1 = -1;
    config->csd_structure = -1;
    config->fail_writes_after = -1;
    config->remove_after_writes = -1;
}

static bool parse_int(const char *text, long lo, long hi, long *out) {
    if (!text || !*text) {
        return false;
    }
    char *end;
    errno = 0;
    long v = strtol(text, &end, 0);
    if (errno || *end || v < lo || v > hi) {
        return false;
    }
    *out = v;
    return true;
}

bool host_sdcard_config_set(struct host_sdcard_config *c, const char *key, const char *value) {
    long v;
    if (strcmp(key, "kind") == 0) {
        if (strcmp(value, "v1") == 0) {
            c->kind = HOST_SDCARD_V1;
        } else if (strcmp(value, "sdsc") == 0) {
            c->kind = HOST_SDCARD_V2_SC;
        } else if (strcmp(value, "sdhc") == 0) {
            c->kind = HOST_SDCARD_V2_HC;
        } else {
            return false;
        }
        return true;
    }
    if (strcmp(key, "blocks") == 0) {
        // Up to 2^32 - 1 blocks, which a long on this 32-bit build cannot hold.
        if (!*value || *value == '-') {
            return false;
        }
        char *end;
        errno = 0;
        unsigned long long b = strtoull(value, &end, 0);
        if (errno || *end || b > 0xFFFFFFFFULL) {
            return false;
        }
        c->blocks = (uint32_t)b;
        return true;
    }
    struct {
        const char *name;
        long lo, hi;
    } const fields[] = {
        {"init_polls", 0, 0x7FFFFFFFL},
        {"response_delay", 1, 8},
        {"access_delay", 0, 255},
        {"busy_bytes", 1, 255},
        {"absent", 0, 1},
        {"cmd8_r1", 0, 255},
        {"reject_cmd9", 0, 1},
        {"reject_cmd16", 0, 1},
        {"csd_structure", 0, 3},
        {"fail_writes_after", 0, 0x7FFFFFFFL},
        {"remove_after_writes", 0, 0x7FFFFFFFL},
    };
    for (unsigned i = 0; i < sizeof(fields) / sizeof(fields[0]); i++) {
        if (strcmp(key, fields[i].name) != 0) {
            continue;
        }
        if (!parse_int(value, fields[i].lo, fields[i].hi, &v)) {
            return false;
        }
        switch (i) {
            case 0: c->init_polls = (uint32_t)v; break;
            case 1: c->response_delay = (uint8_t)v; break;
            case 2: c->access_delay = (uint8_t)v; break;
            case 3: c->busy_bytes = (uint8_t)v; break;
            case 4: c->absent = v != 0; break;
            case 5: c->cmd8_r1 = (int16_t)v; break;
            case 6: c->reject_cmd9 = v != 0; break;
            case 7: c->reject_cmd16 = v != 0; break;
            case 8: c->csd_structure = (int16_t)v; break;
            case 9: c->fail_writes_after = (int32_t)v; break;
            default: c->remove_after_writes = (int32_t)v; break;
        }
        return true;
    }
    return false;
}

// ---- Registers ----

// The largest capacity of at most `blocks` that a version 1 CSD can state, as its three fields.
static uint32_t csd1_fit(uint32_t blocks, uint8_t *read_bl_len, uint8_t *mult, uint16_t *c_size) {
    uint32_t best = 0;
    *read_bl_len = 9;
    *mult = 0;
    *c_size = 0;
    for (uint8_t bl = 9; bl <= 11; bl++) {
        for (int m = 7; m >= 0; m--) {
            uint32_t unit = (1u << (bl - 9)) << (m + 2);
            uint32_t n = blocks / unit;
            if (n > 4096) {
                n = 4096;
            }
            if (n && n * unit > best) {
                best = n * unit;
                *read_bl_len = bl;
                *mult = (uint8_t)m;
                *c_size = (uint16_t)(n - 1);
            }
        }
    }
    return best;
}

static void build_registers(struct host_sdcard *card, uint32_t wanted) {
    uint8_t *csd = card->csd;
    memset(csd, 0, sizeof(card->csd));
    csd[1] = 0x0E;  // TAAC: 1 ms
    csd[3] = 0x32;  // TRAN_SPEED: 25 MHz
    csd[4] = 0x5B;  // CCC 0x5B5 (upper 8 bits)
    if (card->config.kind == HOST_SDCARD_V2_HC) {
        // CSD version 2: capacity = (C_SIZE + 1) x 512 KiB, C_SIZE in 22 bits.
        // (Below 2^32 blocks, so C_SIZE stays below its 22-bit limit.)
        uint32_t units = wanted / 1024;
        if (units == 0) {
            units = 1;
        }
        uint32_t c_size = units - 1;
        card->blocks = units * 1024;
        csd[0] = 0x40;
        csd[5] = 0x59;  // CCC low nibble 5, READ_BL_LEN 9
        csd[7] = (uint8_t)((c_size >> 16) & 0x3F);
        csd[8] = (uint8_t)(c_size >> 8);
        csd[9] = (uint8_t)c_size;
    } else {
        uint8_t bl, mult;
        uint16_t c_size;
        card->blocks = csd1_fit(wanted, &bl, &mult, &c_size);
        csd[5] = (uint8_t)(0x50 | bl);
        csd[6] = (uint8_t)(0x80 | ((c_size >> 10) & 3)); // READ_BL_PARTIAL, C_SIZE[11:10]
        csd[7] = (uint8_t)(c_size >> 2);
        csd[8] = (uint8_t)(((c_size & 3) << 6) | 0x2D);   // VDD read currents
        csd[9] = (uint8_t)(0xB4 | ((mult >> 1) & 3));      // VDD write currents, C_SIZE_MULT[2:1]
        csd[10] = (uint8_t)(((mult & 1) << 7) | 0x40 | 0x3F); // C_SIZE_MULT[0], ERASE_BLK_EN, SECTOR_SIZE
    }
    if (card->config.csd_structure >= 0) {
        csd[0] = (uint8_t)((csd[0] & 0x3F) | (card->config.csd_structure << 6));
    }
    csd[11] = 0x80;
    csd[12] = 0x0A; // R2W_FACTOR 2, WRITE_BL_LEN 9 (upper bits)
    csd[13] = 0x40; // WRITE_BL_LEN 9 (lower bits)
    csd[15] = (uint8_t)((host_sdcard_crc7(csd, 15) << 1) | 1);

    static const uint8_t cid[15] = {0x00, 'K', 'L', 'K', 'L', 'S', 'I', 'M', 0x10, 0x12, 0x34, 0x56, 0x78, 0x01, 0x6C};
    memcpy(card->cid, cid, sizeof(cid));
    card->cid[15] = (uint8_t)((host_sdcard_crc7(card->cid, 15) << 1) | 1);
}

// ---- Output ----

static void trace(struct host_sdcard *card, const char *fmt, unsigned a, unsigned long b) {
    if (card->trace) {
        fprintf(card->trace, fmt, a, b);
        fflush(card->trace);
    }
}

static void put(struct host_sdcard *card, uint8_t byte) {
    if (card->out_len < OUT_SIZE) {
        card->out[card->out_len++] = byte;
    }
}

static void put_fill(struct host_sdcard *card, uint8_t byte, unsigned n) {
    for (unsigned i = 0; i < n; i++) {
        put(card, byte);
    }
}

static void start_answer(struct host_sdcard *card, uint8_t r1) {
    card->out_pos = card->out_len = 0;
    put_fill(card, 0xFF, card->config.response_delay - 1u);
    put(card, r1);
}

static void put_data(struct host_sdcard *card, const uint8_t *data, unsigned len) {
    put_fill(card, 0xFF, card->config.access_delay);
    put(card, TOKEN_START);
    for (unsigned i = 0; i < len; i++) {
        put(card, data[i]);
    }
    uint16_t crc = host_sdcard_crc16(data, len);
    put(card, (uint8_t)(crc >> 8));
    put(card, (uint8_t)crc);
}

// ---- Image ----

static bool read_block(struct host_sdcard *card, uint32_t block, uint8_t *buf) {
    ssize_t n = pread(card->fd, buf, BLOCK, (off_t)block * BLOCK);
    if (n < 0) {
        return false;
    }
    memset(buf + n, 0, BLOCK - (size_t)n); // past the file's end the card is blank
    return true;
}

static bool write_block(struct host_sdcard *card, uint32_t block, const uint8_t *buf) {
    return pwrite(card->fd, buf, BLOCK, (off_t)block * BLOCK) == BLOCK;
}

// A command's address as a block number, or false with the R1 error bit for it.
static bool block_of(struct host_sdcard *card, uint32_t arg, uint32_t *block, uint8_t *error) {
    if (card->config.kind != HOST_SDCARD_V2_HC) {
        if (arg % BLOCK) {
            *error = R1_ADDRESS;
            return false;
        }
        arg /= BLOCK;
    }
    if (arg >= card->blocks) {
        *error = R1_PARAMETER;
        card->status |= STATUS_OUT_OF_RANGE;
        return false;
    }
    *block = arg;
    return true;
}

// ---- Commands ----

static void app_command(struct host_sdcard *card, uint8_t cmd, uint32_t arg, uint8_t r1) {
    card->counts[64 + cmd]++;
    trace(card, "ACMD%u %08lx\n", cmd, arg);
    if (cmd != 41) {
        start_answer(card, r1 | R1_ILLEGAL);
        return;
    }
    bool hcs = (arg & 0x40000000u) != 0;
    if (card->idle) {
        card->polls++;
        // A high-capacity card starts only for a host that sent CMD8 and set HCS.
        bool can_start = card->config.kind != HOST_SDCARD_V2_HC || (hcs && card->cmd8_seen);
        if (can_start && card->polls > card->config.init_polls) {
            card->idle = false;
        }
    }
    start_answer(card, card->idle ? R1_IDLE : 0);
}

static void command(struct host_sdcard *card) {
    const uint8_t *f = card->frame;
    uint8_t cmd = f[0] & 0x3F;
    uint32_t arg = (uint32_t)f[1] << 24 | (uint32_t)f[2] << 16 | (uint32_t)f[3] << 8 | f[4];
    bool app = card->app_cmd;
    card->app_cmd = false;

    if (!card->spi_mode) {
        // Still in SD mode: only a CMD0 with a valid CRC gets through (and selects SPI mode).
        if (cmd != 0 || f[5] != ((host_sdcard_crc7(f, 5) << 1) | 1)) {
            return;
        }
        card->spi_mode = true;
    }
    uint8_t r1 = card->idle ? R1_IDLE : 0;
    // CMD0 and CMD8 are always checked; everything else only once CMD59 turned CRCs on.
    if ((card->crc_on || cmd == 0 || cmd == 8) && f[5] != ((host_sdcard_crc7(f, 5) << 1) | 1)) {
        trace(card, "CRC CMD%u %08lx\n", cmd, arg);
        start_answer(card, r1 | R1_CRC);
        return;
    }
    if (app) {
        app_command(card, cmd, arg, r1);
        return;
    }
    card->counts[cmd]++;
    trace(card, "CMD%u %08lx\n", cmd, arg);
    if (card->idle && cmd != 0 && cmd != 8 && cmd != 55 && cmd != 58 && cmd != 59) {
        start_answer(card, r1 | R1_ILLEGAL);
        return;
    }
    uint32_t block = 0;
    uint8_t error = 0;
    switch (cmd) {
        case 0:
            card->idle = true;
            card->cmd8_seen = false;
            card->crc_on = false;
            card->polls = 0;
            card->reading = false;
            card->rx = RX_COMMAND;
            start_answer(card, R1_IDLE);
            break;
        case 8:
            if (card->config.cmd8_r1 >= 0) {
                start_answer(card, (uint8_t)card->config.cmd8_r1);
            } else if (card->config.kind == HOST_SDCARD_V1) {
                start_answer(card, r1 | R1_ILLEGAL);
            } else if (((arg >> 8) & 0xF) == 1) {
                // R7: voltage accepted (2.7-3.6 V) and the check pattern echoed.
                card->cmd8_seen = true;
                start_answer(card, r1);
                put(card, 0x00);
                put(card, 0x00);
                put(card, 0x01);
                put(card, (uint8_t)arg);
            }
            // A voltage the card cannot take: it stays silent.
            break;
        case 9:
        case 10:
            if (cmd == 9 && card->config.reject_cmd9) {
                start_answer(card, r1 | R1_ILLEGAL);
                break;
            }
            start_answer(card, r1);
            put_data(card, cmd == 9 ? card->csd : card->cid, 16);
            break;
        case 12:
            // Only a multi-block read can be stopped; that is handled while streaming.
            start_answer(card, r1 | R1_ILLEGAL);
            break;
        case 13:
            start_answer(card, r1);
            put(card, card->status);
            card->status = 0;
            break;
        case 16:
            // High-capacity cards always use 512-byte blocks and ignore the value.
            if (card->config.reject_cmd16 ||
                (card->config.kind != HOST_SDCARD_V2_HC && arg != BLOCK)) {
                start_answer(card, r1 | R1_PARAMETER);
            } else {
                start_answer(card, r1);
            }
            break;
        case 17:
        case 18:
            if (!block_of(card, arg, &block, &error)) {
                start_answer(card, r1 | error);
                break;
            }
            start_answer(card, r1);
            if (cmd == 17) {
                uint8_t buf[BLOCK];
                if (read_block(card, block, buf)) {
                    put_data(card, buf, BLOCK);
                } else {
                    put_fill(card, 0xFF, card->config.access_delay);
                    put(card, 0x01); // error token: card error
                }
            } else {
                card->reading = true;
                card->read_next = block;
            }
            break;
        case 24:
        case 25:
            if (!block_of(card, arg, &block, &error)) {
                start_answer(card, r1 | error);
                break;
            }
            start_answer(card, r1);
            card->rx = RX_TOKEN;
            card->multi_write = cmd == 25;
            card->write_block = block;
            break;
        case 55:
            card->app_cmd = true;
            start_answer(card, r1);
            break;
        case 58: {
            // OCR: 3.2-3.4 V window; power-up done and the capacity bit once initialised.
            bool ready = !card->idle;
            bool ccs = ready && card->config.kind == HOST_SDCARD_V2_HC;
            start_answer(card, r1);
            put(card, (uint8_t)((ready ? 0x80 : 0) | (ccs ? 0x40 : 0)));
            put(card, 0xFF);
            put(card, 0x80);
            put(card, 0x00);
            break;
        }
        case 59:
            card->crc_on = (arg & 1) != 0;
            start_answer(card, r1);
            break;
        default:
            start_answer(card, r1 | R1_ILLEGAL);
            break;
    }
}

// A complete data block from the host (after CMD24 or within CMD25).
static void data_block(struct host_sdcard *card) {
    uint16_t crc = (uint16_t)(card->rx_buf[BLOCK] << 8 | card->rx_buf[BLOCK + 1]);
    uint8_t answer;
    bool fail_now = card->config.fail_writes_after >= 0 &&
                    card->written >= (uint32_t)card->config.fail_writes_after;
    if (card->crc_on && crc != host_sdcard_crc16(card->rx_buf, BLOCK)) {
        answer = DATA_CRC_ERROR;
    } else if (card->write_block >= card->blocks) {
        card->status |= STATUS_OUT_OF_RANGE;
        answer = DATA_WRITE_ERROR;
    } else if (fail_now || !write_block(card, card->write_block, card->rx_buf)) {
        card->status |= STATUS_ERROR;
        answer = DATA_WRITE_ERROR;
    } else {
        answer = DATA_ACCEPTED;
        card->written++;
    }
    trace(card, "DATA %u %08lx\n", answer, card->write_block);
    card->out_pos = card->out_len = 0;
    put(card, answer);
    card->busy = card->config.busy_bytes;
    card->write_block++;
    // After an error the card drops the write and listens for commands again.
    card->rx = (card->multi_write && answer == DATA_ACCEPTED) ? RX_TOKEN : RX_COMMAND;
}

static void receive(struct host_sdcard *card, uint8_t mosi) {
    switch (card->rx) {
        case RX_TOKEN:
            if ((card->multi_write && mosi == TOKEN_MULTI) || (!card->multi_write && mosi == TOKEN_START)) {
                card->rx = RX_DATA;
                card->rx_len = 0;
            } else if (card->multi_write && mosi == TOKEN_STOP) {
                // Stop transmission: one byte later the card goes busy while it finishes.
                card->stop_tokens++;
                trace(card, "STOP %u %08lx\n", 0, card->write_block);
                card->rx = RX_COMMAND;
                card->out_pos = card->out_len = 0;
                put(card, 0xFF);
                card->busy = card->config.busy_bytes;
            }
            return;
        case RX_DATA:
            card->rx_buf[card->rx_len++] = mosi;
            if (card->rx_len == BLOCK + 2) {
                data_block(card);
            }
            return;
        case RX_COMMAND:
            break;
    }
    if (card->frame_len == 0 && (mosi & 0xC0) != 0x40) {
        return; // not a start and transmission bit
    }
    card->frame[card->frame_len++] = mosi;
    if (card->frame_len < 6) {
        return;
    }
    card->frame_len = 0;
    if (card->busy) {
        return; // programming: the card does not listen
    }
    if (card->reading) {
        // During a multi-block read only CMD12 is heard. The byte after it is a stuff byte
        // (whatever the card was sending), then R1 and a short busy.
        if ((card->frame[0] & 0x3F) != 12) {
            return;
        }
        card->counts[12]++;
        trace(card, "CMD%u %08lx\n", 12, 0);
        card->reading = false;
        uint8_t stuff = card->out_pos < card->out_len ? card->out[card->out_pos] : 0xFF;
        card->out_pos = card->out_len = 0;
        put(card, stuff);
        put(card, 0x00);
        card->busy = 2;
        return;
    }
    command(card);
}

static uint8_t next_out(struct host_sdcard *card) {
    if (card->out_pos == card->out_len && card->reading) {
        card->out_pos = card->out_len = 0;
        if (card->read_next >= card->blocks) {
            put_fill(card, 0xFF, card->config.access_delay);
            put(card, ERROR_OUT_OF_RANGE); // data error token, then silence until CMD12
            card->status |= STATUS_OUT_OF_RANGE;
            card->read_next = UINT32_MAX;
        } else if (card->read_next != UINT32_MAX) {
            uint8_t buf[BLOCK];
            if (read_block(card, card->read_next++, buf)) {
                put_data(card, buf, BLOCK);
            } else {
                put(card, 0x01);
                card->read_next = UINT32_MAX;
            }
        }
    }
    if (card->out_pos < card->out_len) {
        return card->out[card->out_pos++];
    }
    if (card->busy) {
        card->busy--;
        return 0x00;
    }
    return 0xFF;
}

uint8_t host_sdcard_exchange(struct host_sdcard *card, bool selected, uint8_t mosi) {
    // A card pulled out after a number of writes goes once it has answered the last one.
    if (card->config.remove_after_writes >= 0 && card->written >= (uint32_t)card->config.remove_after_writes &&
        card->out_pos == card->out_len && card->busy == 0) {
        card->removed = true;
    }
    if (card->config.absent || card->removed) {
        return 0xFF;
    }
    if (!selected) {
        // The card keeps programming on any clock; a half-sent command frame is lost.
        if (card->power_clocks < POWER_UP_CLOCKS) {
            card->power_clocks += 8;
        }
        if (card->out_pos == card->out_len && card->busy) {
            card->busy--;
        }
        card->frame_len = 0;
        return 0xFF;
    }
    if (card->power_clocks < POWER_UP_CLOCKS) {
        return 0xFF; // not yet powered up: the card ignores everything
    }
    uint8_t miso = next_out(card);
    receive(card, mosi);
    return miso;
}

// ---- Life cycle ----

int host_sdcard_open(struct host_sdcard **out, const char *image, const char *trace_path,
                     const struct host_sdcard_config *config) {
    struct host_sdcard *card = (struct host_sdcard *)calloc(1, sizeof(struct host_sdcard));
    if (!card) {
        return -ENOMEM;
    }
    card->config = *config;
    if (card->config.response_delay < 1) {
        card->config.response_delay = 1;
    }
    if (card->config.busy_bytes < 1) {
        card->config.busy_bytes = 1;
    }
    card->fd = open(image, O_RDWR | O_CREAT, 0644);
    if (card->fd < 0) {
        int err = -errno;
        free(card);
        return err;
    }
    uint32_t wanted = config->blocks;
    if (wanted == 0) {
        struct stat st;
        if (fstat(card->fd, &st) != 0) {
            int err = -errno;
            close(card->fd);
            free(card);
            return err;
        }
        uint64_t n = (uint64_t)st.st_size / BLOCK;
        wanted = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)n;
    }
    if (trace_path) {
        card->trace = fopen(trace_path, "w");
        if (!card->trace) {
            int err = -errno;
            close(card->fd);
            free(card);
            return err;
        }
    }
    build_registers(card, wanted);
    card->idle = true;
    card->rx = RX_COMMAND;
    *out = card;
    return 0;
}

void host_sdcard_close(struct host_sdcard *card) {
    if (!card) {
        return;
    }
    fsync(card->fd);
    close(card->fd);
    if (card->trace) {
        fclose(card->trace);
    }
    free(card);
}

uint32_t host_sdcard_blocks(const struct host_sdcard *card) {
    return card->blocks;
}

uint32_t host_sdcard_command_count(const struct host_sdcard *card, unsigned index) {
    return index < 128 ? card->counts[index] : 0;
}

uint32_t host_sdcard_stop_tokens(const struct host_sdcard *card) {
    return card->stop_tokens;
}

// ---- Board configuration ----
//     sdcard arduino_spi cs=P0_26 image=card.img kind=sdhc [trace=PATH] [option=value ...]
// The card listens to every byte on the bus and decides itself whether it is selected, so
// that it also counts the clocks sent while its chip select is high (power-up, programming).

struct sdcard_attachment {
    struct host_sdcard *card;
    int cs_pin;
};

static uint8_t attachment_exchange(void *ctx, uint8_t mosi) {
    struct sdcard_attachment *a = (struct sdcard_attachment *)ctx;
    return host_sdcard_exchange(a->card, host_gpio_driven_level(a->cs_pin) == 0, mosi);
}

static const struct host_spi_target_ops attachment_ops = {attachment_exchange, nullptr};

bool host_peripheral_sdcard(struct host_config_line *line) {
    struct host_sdcard_config config;
    host_sdcard_config_init(&config, HOST_SDCARD_V2_HC);
    const char *image = nullptr;
    const char *trace_path = nullptr;
    int cs_pin = -1;
    for (int i = 0; i < line->argc; i++) {
        const char *key = line->keys[i];
        const char *value = line->values[i];
        if (strcmp(key, "cs") == 0) {
            cs_pin = host_pin_parse(value);
            if (cs_pin < 0) {
                return host_config_error(line, "sdcard: bad pin cs=%s", value);
            }
        } else if (strcmp(key, "image") == 0) {
            image = value;
        } else if (strcmp(key, "trace") == 0) {
            trace_path = value;
        } else if (!host_sdcard_config_set(&config, key, value)) {
            return host_config_error(line, "sdcard: bad setting %s=%s", key, value);
        }
        line->used |= 1u << i;
    }
    if (cs_pin < 0 || image == nullptr) {
        return host_config_error(line, "sdcard needs cs=PIN and image=FILE");
    }
    struct sdcard_attachment *a = (struct sdcard_attachment *)calloc(1, sizeof(*a));
    if (a == nullptr) {
        return host_config_error(line, "sdcard: out of memory");
    }
    int err = host_sdcard_open(&a->card, image, trace_path, &config);
    if (err != 0) {
        free(a);
        return host_config_error(line, "sdcard: cannot open %s: %s", image, strerror(-err));
    }
    a->cs_pin = cs_pin;
    err = host_spi_attach(line->target, -1, &attachment_ops, a);
    if (err != 0) {
        host_sdcard_close(a->card);
        free(a);
        return host_config_error(line, "sdcard: no SPI bus %s", line->target);
    }
    return true;
}
