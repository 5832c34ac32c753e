// The simulated Sharp/JDI memory LCD on an SPI bus: decodes mode byte, line addresses, line data
// and trailers into an image, and refuses malformed updates on stderr and in its log.
//     sharp_panel arduino_spi cs=P0_27 width=400 height=240 variant=sharp image=panel.ppm log=panel.log
#include "platform/host/panel_sharp.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/host/panel_image.h"
#include "platform/host/peripherals.h"
#include "platform/spi.h"

// Turns the bytes clocked to a memory LCD into an RGB image, one step of a state machine per byte.
// A select resets the per-update fields; bytes then lead from command through address, data and
// trailer, and back to address for the next line, until a zero address or a clear command leads to
// the final zeros. The deselect judges the update, logs it and writes the image. The first fault
// holds the machine in its failed state until the select changes. The attachment at the end feeds
// this decoder from a simulated SPI bus and a watched pin.
enum sharp_state { ST_COMMAND, ST_ADDRESS, ST_DATA, ST_TRAILER, ST_END, ST_FAILED };

struct host_sharp_panel {
    struct host_sharp_config config;
    char *image_path;
    FILE *log;
    uint8_t *rgb;     // width * height RGB triples
    uint8_t *line;    // the line being received
    size_t line_bytes;
    enum sharp_state state;
    bool selected;
    bool clearing;
    unsigned bytes_seen;
    unsigned row;        // 0-based row of the line being received
    unsigned zeros;      // final zero bytes seen
    unsigned rows;       // lines of this update
    int vcom;            // of this update
    int last_vcom;
    unsigned last_rows;
    unsigned updates;
    unsigned errors;
    uint64_t pixels_written; // for the image's header
    // Text of the latest failure; a later good update does not erase it.
    char error[128];
};

static const uint32_t UNWRITTEN = 0x808080;

// Zero bytes that must close an update: a clear is 0x20 0x00 on the monochrome panel and 0x20 0x00
// 0x00 on the JDI one.
static unsigned final_zeros(const struct host_sharp_panel *p) {
    return p->config.jdi ? 2 : 1;
}

// Keeps the first fault of an update and ignores later ones, so the message names the cause and
// not its consequences. Nothing is printed here: finish_update reports the error at deselect.
static void fail(struct host_sharp_panel *p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void fail(struct host_sharp_panel *p, const char *fmt, ...) {
    if (p->state == ST_FAILED) {
        return;
    }
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(p->error, sizeof(p->error), fmt, ap);
    va_end(ap);
    p->state = ST_FAILED;
}

// Mirrors a byte by swapping nibbles, then bit pairs, then neighbouring bits: 0x80 becomes 0x08,
// then 0x02, then 0x01.
static uint8_t reverse_bits(uint8_t b) {
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The panel's colour of one pixel. Bytes arrive most significant bit first and the panel takes
// the first bit it is clocked as the leftmost pixel (and as an address's lowest bit, which is why
// addresses arrive bit-reversed). 1 is white (reflective) on the monochrome panel; on the colour
// panel the nibble holds red, green and blue in bits 3, 2 and 1.
static uint32_t colour_of(const struct host_sharp_panel *p, unsigned x) {
    if (!p->config.jdi) {
        // Pixel 10, for example, is bit 5 of byte 1.
        return (p->line[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0x000000;
    }
    // The left pixel of a pair is in the high nibble: x = 4 takes the high and x = 5 the low
    // nibble of byte 2. Bit 0 of the nibble has no effect.
    unsigned v = (p->line[x / 2] >> ((1 - x % 2) * 4)) & 0xF;
    return ((v & 8) ? 0xFF0000u : 0) | ((v & 4) ? 0x00FF00u : 0) | ((v & 2) ? 0x0000FFu : 0);
}

static void set_pixel(struct host_sharp_panel *p, size_t i, uint32_t c) {
    p->rgb[i * 3] = (uint8_t)(c >> 16);
    p->rgb[i * 3 + 1] = (uint8_t)(c >> 8);
    p->rgb[i * 3 + 2] = (uint8_t)c;
}

// Copies the received line into the image. It runs only after a correct trailer, so a line that is
// cut short leaves its row as it was. Row 2 at width 400 starts at pixel 800.
static void latch_line(struct host_sharp_panel *p) {
    size_t row = (size_t)p->row * p->config.width;
    for (unsigned x = 0; x < p->config.width; x++) {
        set_pixel(p, row + x, colour_of(p, x));
    }
    // Lines latched before a fault in the same update stay counted, and a clear adds nothing.
    p->pixels_written += p->config.width;
}

// A one-line monochrome update at width 400 takes 54 bytes: the mode, the address, 50 of data, the
// trailer and the final zero.
void host_sharp_byte(struct host_sharp_panel *p, uint8_t b) {
    if (!p->selected) {
        return;
    }
    p->bytes_seen++;
    switch (p->state) {
        case ST_COMMAND: {
            uint8_t mode = (uint8_t)(b & ~0x40);
            // Bit 6 is the VCOM level and may accompany either command, which is why the mode is
            // compared without it: 0xC0 is a monochrome write with vcom 1.
            p->vcom = (b & 0x40) != 0;
            if (mode == 0x20) {
                // Clear-all: only the final zero bytes follow.
                p->clearing = true;
                // `zeros` is still 0 from the select, so the full number of final zeros must
                // follow.
                p->state = ST_END;
            } else if (mode == (p->config.jdi ? 0x90 : 0x80)) {
                p->state = ST_ADDRESS;
            } else {
                fail(p, "mode byte 0x%02x is not a %s write or clear", b, p->config.jdi ? "4-bit colour" : "monochrome");
            }
            break;
        }
        case ST_ADDRESS: {
            // Rows count from 1, so a zero in place of an address ends the list of lines. Directly
            // after the mode byte it gives a valid update of no rows.
            if (b == 0) {
                // This byte is itself the first final zero: a monochrome update is now complete, a
                // JDI one needs one more. The assignment also discards the byte count of the
                // previous line.
                p->zeros = 1;
                p->state = ST_END;
                break;
            }
            // Only the monochrome variant mirrors its addresses: row 1 arrives as 0x80 there and
            // as 0x01 on the JDI panel.
            unsigned address = p->config.jdi ? b : reverse_bits(b);
            if (address < 1 || address > p->config.height) {
                fail(p, "row address byte 0x%02x (row %u) outside rows 1-%u", b, address, p->config.height);
                break;
            }
            p->row = address - 1;
            p->zeros = 0;
            p->state = ST_DATA;
            break;
        }
        case ST_DATA:
            // The index starts at 0 for each line and the state changes once line_bytes is
            // reached, so the write stays inside the buffer.
            p->line[p->zeros++] = b; // `zeros` counts line bytes while in a line
            if (p->zeros == p->line_bytes) {
                p->state = ST_TRAILER;
            }
            break;
        case ST_TRAILER:
            if (b != 0) {
                fail(p, "row %u ends with 0x%02x instead of its 0x00 trailer", p->row + 1, b);
                break;
            }
            latch_line(p);
            // Counts lines, not distinct rows: a row sent twice counts twice.
            p->rows++;
            p->state = ST_ADDRESS;
            break;
        case ST_END:
            // A surplus zero is refused just like a nonzero byte.
            if (b != 0 || p->zeros >= final_zeros(p)) {
                fail(p, "byte 0x%02x after the end of the update", b);
                break;
            }
            p->zeros++;
            break;
        case ST_FAILED:
            break;
    }
}

// Fails the update in progress; its later bytes are then counted but no longer decoded.
void host_sharp_bad_mode(struct host_sharp_panel *p, uint32_t operation) {
    if (p->selected) {
        fail(p, "SPI mode %u instead of mode 0", (unsigned)((operation & (SPI_MODE_CPOL | SPI_MODE_CPHA)) >> 1));
    }
}

static void finish_update(struct host_sharp_panel *p) {
    if (p->bytes_seen == 0) {
        return; // a select pulse without data changes nothing
    }
    // Stopping right after a complete line is still a failure, as the state is then ST_ADDRESS and
    // not ST_END.
    if (p->state != ST_FAILED && !(p->state == ST_END && p->zeros == final_zeros(p))) {
        fail(p, "update ended after %u bytes, before its final zero byte%s", p->bytes_seen, final_zeros(p) > 1 ? "s" : "");
    }
    if (p->state == ST_FAILED) {
        p->errors++;
        fprintf(stderr, "kelvantir: %s panel: %s\n", p->config.jdi ? "jdi" : "sharp", p->error);
        if (p->log != nullptr) {
            fprintf(p->log, "error %s\n", p->error);
        }
    } else {
        // The clear waits until the update has proved complete, so a malformed one leaves the
        // image alone.
        if (p->clearing) {
            memset(p->rgb, 0xFF, (size_t)p->config.width * p->config.height * 3);
        }
        p->updates++;
        p->last_vcom = p->vcom;
        p->last_rows = p->rows;
        if (p->log != nullptr) {
            fprintf(p->log, "update vcom=%d rows=%u%s\n", p->vcom, p->rows, p->clearing ? " clear" : "");
        }
    }
    // Flushed per update so that a reader of the log sees each result at once.
    if (p->log != nullptr) {
        fflush(p->log);
    }
    // Written after failed updates too, since lines latched before the fault remain in the image.
    if (p->image_path != nullptr && !host_sharp_write_image(p, p->image_path)) {
        fprintf(stderr, "kelvantir: panel: cannot write %s\n", p->image_path);
    }
}

// Repeating the current level does nothing, so a second select cannot reset a half-decoded update.
// finish_update has to run before the resets below because it reads the state, the counts and the
// clear flag.
void host_sharp_select(struct host_sharp_panel *p, bool selected) {
    if (selected == p->selected) {
        return;
    }
    if (!selected) {
        finish_update(p);
    }
    p->selected = selected;
    p->state = ST_COMMAND;
    p->bytes_seen = 0;
    p->rows = 0;
    p->zeros = 0;
    p->clearing = false;
}

int host_sharp_open(struct host_sharp_panel **out, const struct host_sharp_config *config) {
    *out = nullptr;
    // A line address is one byte.
    if (config->width == 0 || config->height == 0 || config->height > 255) {
        return -EINVAL;
    }
    struct host_sharp_panel *p = (struct host_sharp_panel *)calloc(1, sizeof(*p));
    if (p == nullptr) {
        return -ENOMEM;
    }
    p->config = *config;
    // Rounds up to hold a partly used last byte: width 401 takes 51 bytes in monochrome and 201 in
    // colour.
    p->line_bytes = config->jdi ? (config->width + 1u) / 2 : (config->width + 7u) / 8;
    p->rgb = (uint8_t *)malloc((size_t)config->width * config->height * 3);
    p->line = (uint8_t *)calloc(1, p->line_bytes);
    p->last_vcom = -1;
    if (config->image != nullptr) {
        p->image_path = strdup(config->image);
    }
    if (config->log != nullptr) {
        p->log = fopen(config->log, "w");
    }
    // The stored configuration must not keep the caller's strings, which may not outlive this
    // call: it points at the copied path and drops the log name.
    p->config.image = p->image_path;
    p->config.log = nullptr;
    if (p->rgb == nullptr || p->line == nullptr || (config->image != nullptr && p->image_path == nullptr) ||
        (config->log != nullptr && p->log == nullptr)) {
        // The error is taken before host_sharp_close, whose calls could change errno.
        int err = config->log != nullptr && p->log == nullptr ? -errno : -ENOMEM;
        host_sharp_close(p);
        return err;
    }
    for (size_t i = 0; i < (size_t)config->width * config->height; i++) {
        set_pixel(p, i, UNWRITTEN);
    }
    *out = p;
    return 0;
}

// Accepts null and a partly opened panel, whose unset members are null from calloc. An update
// still in progress is dropped without being judged or logged.
void host_sharp_close(struct host_sharp_panel *p) {
    if (p == nullptr) {
        return;
    }
    if (p->log != nullptr) {
        fclose(p->log);
    }
    free(p->image_path);
    free(p->rgb);
    free(p->line);
    free(p);
}

// Outside the panel the result is 0, the same as a black pixel.
uint32_t host_sharp_pixel(const struct host_sharp_panel *p, unsigned x, unsigned y) {
    if (x >= p->config.width || y >= p->config.height) {
        return 0;
    }
    const uint8_t *c = p->rgb + ((size_t)y * p->config.width + x) * 3;
    return (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
}

unsigned host_sharp_updates(const struct host_sharp_panel *p) {
    return p->updates;
}
unsigned host_sharp_errors(const struct host_sharp_panel *p) {
    return p->errors;
}
int host_sharp_last_vcom(const struct host_sharp_panel *p) {
    return p->last_vcom;
}
unsigned host_sharp_last_rows(const struct host_sharp_panel *p) {
    return p->last_rows;
}
// The text is inside the panel: it is empty before the first failure, overwritten by the next one
// and gone after host_sharp_close.
const char *host_sharp_last_error(const struct host_sharp_panel *p) {
    return p->error;
}

bool host_sharp_write_image(const struct host_sharp_panel *p, const char *path) {
    return host_panel_write_ppm(path, p->pixels_written, p->config.width, p->config.height, p->rgb);
}

// ---- attachment to the simulated board ----

struct sharp_attachment {
    struct host_sharp_panel *panel;
    const struct spi_device *bus;
};

static uint8_t attached_exchange(void *ctx, uint8_t mosi) {
    struct sharp_attachment *a = (struct sharp_attachment *)ctx;
    if (a->panel->selected) {
        const struct spi_config *config = spi_active_config(a->bus);
        // Checked ahead of the byte itself, so that a wrong mode is the fault reported and not a
        // decoding error it leads to.
        if (config != nullptr && (config->operation & (SPI_MODE_CPOL | SPI_MODE_CPHA)) != 0) {
            host_sharp_bad_mode(a->panel, config->operation);
        }
        host_sharp_byte(a->panel, mosi);
    }
    return 0xFF; // the panel never drives MISO
}

static void attached_cs(void *ctx, int pin, int driven_level) {
    (void)pin;
    struct sharp_attachment *a = (struct sharp_attachment *)ctx;
    // Any level other than 1 counts as deselected.
    host_sharp_select(a->panel, driven_level == 1);
}

static const struct host_spi_target_ops sharp_ops = {attached_exchange, nullptr};

bool host_peripheral_sharp_panel(struct host_config_line *line) {
    struct host_sharp_config config = {};
    long width = 0, height = 0;
    // The default of 0 is outside the range tested below, so leaving out either size is an error.
    if (!host_config_get_int(line, "width", 0, &width) || !host_config_get_int(line, "height", 0, &height)) {
        return false;
    }
    if (width < 1 || width > 4096 || height < 1 || height > 255) {
        return host_config_error(line, "width= must be 1-4096 and height= 1-255");
    }
    config.width = (uint16_t)width;
    config.height = (uint16_t)height;
    const char *variant = host_config_get(line, "variant");
    if (variant == nullptr || strcmp(variant, "sharp") == 0) {
        config.jdi = false;
    } else if (strcmp(variant, "jdi") == 0) {
        config.jdi = true;
    } else {
        return host_config_error(line, "variant= must be sharp or jdi");
    }
    const char *cs_name = host_config_get(line, "cs");
    // A missing cs= becomes -1 and so gets the same message as an unreadable pin name.
    int cs = cs_name != nullptr ? host_pin_parse(cs_name) : -1;
    if (cs < 0) {
        return host_config_error(line, "cs= must be a pin such as P0_27");
    }
    config.image = host_config_get(line, "image");
    config.log = host_config_get(line, "log");
    const struct spi_device *bus = spi_device_get(line->target);
    if (bus == nullptr) {
        return host_config_error(line, "no SPI bus %s", line->target);
    }
    // Stays allocated after success, because the bus and pin callbacks both receive it as their
    // context.
    struct sharp_attachment *a = (struct sharp_attachment *)calloc(1, sizeof(*a));
    if (a == nullptr) {
        return host_config_error(line, "out of memory");
    }
    a->bus = bus;
    int err = host_sharp_open(&a->panel, &config);
    if (err != 0) {
        free(a);
        return host_config_error(line, "cannot open the panel (%s)", strerror(-err));
    }
    // The panel's select is active high, which the bus's own (active-low) select does not
    // model: the panel listens to every byte and keeps only those sent while its pin is high.
    if ((err = host_spi_attach(line->target, -1, &sharp_ops, a)) != 0 || !host_gpio_watch(cs, attached_cs, a)) {
        host_sharp_close(a->panel);
        free(a);
        return host_config_error(line, "cannot attach to SPI bus %s (%d)", line->target, err);
    }
    return true;
}
