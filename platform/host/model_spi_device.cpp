// A scripted SPI device: it answers each byte it receives with the same byte (`mode=echo`),
// with the byte before it (`mode=shift`, a shift register, 0 at first) or with the bytes of
// `reply=` in turn (`mode=script`, repeating); with `log=PATH` it appends what it received to
// PATH as one hex line per selection (all on one line without a chip select pin).
//     spi_device arduino_spi cs=P0_26 mode=shift log=spi.log
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/host/peripherals.h"

enum spi_mode { SPI_ECHO, SPI_SHIFT, SPI_SCRIPT };

struct spi_model {
    enum spi_mode mode;
    uint8_t last;
    uint8_t reply[256];
    int reply_len;
    int reply_pos;
    FILE *log;
    bool line_open;
};

static uint8_t model_exchange(void *ctx, uint8_t mosi) {
    struct spi_model *m = (struct spi_model *)ctx;
    uint8_t miso = 0xFF;
    switch (m->mode) {
        case SPI_ECHO:
            miso = mosi;
            break;
        case SPI_SHIFT:
            miso = m->last;
            break;
        case SPI_SCRIPT:
            miso = m->reply_len > 0 ? m->reply[m->reply_pos] : 0xFF;
            m->reply_pos = m->reply_len > 0 ? (m->reply_pos + 1) % m->reply_len : 0;
            break;
    }
    m->last = mosi;
    if (m->log != nullptr) {
        fprintf(m->log, "%02x", mosi);
        m->line_open = true;
    }
    return miso;
}

static void model_select(void *ctx, bool selected) {
    struct spi_model *m = (struct spi_model *)ctx;
    if (!selected && m->log != nullptr && m->line_open) {
        fputc('\n', m->log);
        fflush(m->log);
        m->line_open = false;
    }
}

static const struct host_spi_target_ops model_ops = {model_exchange, model_select};

// Reads the line's settings into `m`; false after reporting what is wrong.
static bool configure(struct host_config_line *line, struct spi_model *m, int *cs) {
    const char *mode = host_config_get(line, "mode");
    if (mode == nullptr || strcmp(mode, "echo") == 0) {
        m->mode = SPI_ECHO;
    } else if (strcmp(mode, "shift") == 0) {
        m->mode = SPI_SHIFT;
    } else if (strcmp(mode, "script") == 0) {
        m->mode = SPI_SCRIPT;
    } else {
        return host_config_error(line, "mode= must be echo, shift or script");
    }
    const char *reply = host_config_get(line, "reply");
    if (reply != nullptr) {
        m->reply_len = host_hex_parse(reply, m->reply, sizeof(m->reply));
        if (m->reply_len < 0) {
            return host_config_error(line, "reply= is not hex of at most %zu bytes", sizeof(m->reply));
        }
    }
    *cs = -1;
    const char *cs_name = host_config_get(line, "cs");
    if (cs_name != nullptr && (*cs = host_pin_parse(cs_name)) < 0) {
        return host_config_error(line, "cs= must be a pin such as P0_26");
    }
    const char *log = host_config_get(line, "log");
    if (log != nullptr && (m->log = fopen(log, "a")) == nullptr) {
        return host_config_error(line, "cannot open %s", log);
    }
    if (*cs < 0 && m->log != nullptr) {
        // Without a chip select every byte is logged on one line, flushed as it goes.
        setvbuf(m->log, nullptr, _IONBF, 0);
    }
    return true;
}

bool host_peripheral_spi_device(struct host_config_line *line) {
    struct spi_model *m = (struct spi_model *)calloc(1, sizeof(struct spi_model));
    if (m == nullptr) {
        return host_config_error(line, "out of memory");
    }
    int cs = -1;
    bool ok = configure(line, m, &cs);
    int err = 0;
    if (ok && (err = host_spi_attach(line->target, cs, &model_ops, m)) != 0) {
        ok = host_config_error(line, "cannot attach to SPI bus %s (%d)", line->target, err);
    }
    if (!ok) {
        if (m->log != nullptr) {
            fclose(m->log);
        }
        free(m);
    }
    return ok;
}
