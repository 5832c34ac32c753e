// A simulated SPI display panel of the common MIPI-DCS command set: it decodes the bytes it
// receives (data/command from a DC pin, or a ninth bit per byte without one) into a frame
// buffer, and writes that as a PPM image at exit and whenever it receives a NOP (0x00).
//     panel_spi arduino_spi cs=P0_26 dc=P0_24 width=240 height=320 file=panel.ppm log=panel.log
// The image's header carries "# pixels_written N", the pixels received since start-up (inside
// the panel or not), so that a test can tell a partial refresh from a full one. With log=PATH
// every command is logged as one line "t=MS cmd=XX data=..." (memory writes as n=BYTES), MS
// being the milliseconds since start-up at which the command arrived.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/host/panel_image.h"
#include "platform/host/peripherals.h"

#define LOG_DATA_MAX (64)

struct panel {
    struct panel *next;
    int dc_pin;  // -1: ninth-bit framing
    uint16_t width;
    uint16_t height;
    uint8_t *rgb;  // width * height * 3
    char *path;
    FILE *log;
    uint64_t pixels_written;
    // Command decoding.
    uint8_t command;
    bool have_command;
    uint32_t data_count;
    uint8_t params[8];
    uint8_t log_data[LOG_DATA_MAX];
    uint8_t log_len;
    long command_ms;
    // Address window and write pointer, in controller coordinates.
    uint16_t xs, xe, ys, ye, x, y;
    uint8_t madctl;
    uint8_t bytes_per_pixel;  // 2 (16-bit) or 3 (18- and 24-bit)
    uint8_t pixel[3];
    uint8_t pixel_len;
    // Ninth-bit framing: bits received but not yet a whole 9-bit word.
    uint32_t bits;
    uint8_t bit_count;
};

static struct panel *panels;
static struct timespec start_time;

static long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - start_time.tv_sec) * 1000L + (t.tv_nsec - start_time.tv_nsec) / 1000000L;
}

static void end_log_line(struct panel *p) {
    if (p->log == nullptr || !p->have_command) {
        return;
    }
    fprintf(p->log, "t=%ld cmd=%02x", p->command_ms, p->command);
    if (p->command == 0x2C || p->command == 0x3C) {
        fprintf(p->log, " n=%u", p->data_count);
    } else {
        fputs(" data=", p->log);
        for (uint8_t i = 0; i < p->log_len; i++) {
            fprintf(p->log, "%02x", p->log_data[i]);
        }
    }
    fputc('\n', p->log);
    fflush(p->log);
}

static void write_image(struct panel *p) {
    if (p->path != nullptr) {
        host_panel_write_ppm(p->path, p->pixels_written, p->width, p->height, p->rgb);
    }
}

static void write_all(void) {
    for (struct panel *p = panels; p != nullptr; p = p->next) {
        end_log_line(p);
        p->have_command = false;
        write_image(p);
    }
}

static void store_pixel(struct panel *p) {
    uint8_t r, g, b;
    if (p->bytes_per_pixel == 2) {
        uint16_t v = (uint16_t)(p->pixel[0] << 8 | p->pixel[1]);
        r = (uint8_t)(((v >> 11) & 0x1F) * 255 / 31);
        g = (uint8_t)(((v >> 5) & 0x3F) * 255 / 63);
        b = (uint8_t)((v & 0x1F) * 255 / 31);
    } else {
        r = p->pixel[0];
        g = p->pixel[1];
        b = p->pixel[2];
    }
    if (p->madctl & 0x08) {  // BGR order
        uint8_t t = r;
        r = b;
        b = t;
    }
    p->pixels_written++;
    // Row/column exchange, then mirroring, as the controller maps its address counters.
    int px = p->x, py = p->y;
    int w = p->width, h = p->height;
    if (p->madctl & 0x20) {
        int t = px;
        px = py;
        py = t;
    }
    if (p->madctl & 0x40) {
        px = w - 1 - px;
    }
    if (p->madctl & 0x80) {
        py = h - 1 - py;
    }
    if (px >= 0 && py >= 0 && px < w && py < h) {
        uint8_t *o = p->rgb + ((size_t)py * w + px) * 3;
        o[0] = r;
        o[1] = g;
        o[2] = b;
    }
    if (p->x >= p->xe) {
        p->x = p->xs;
        p->y = p->y >= p->ye ? p->ys : (uint16_t)(p->y + 1);
    } else {
        p->x++;
    }
}

static void start_command(struct panel *p, uint8_t command) {
    end_log_line(p);
    p->command = command;
    p->have_command = true;
    p->data_count = 0;
    p->log_len = 0;
    p->pixel_len = 0;
    p->command_ms = now_ms();
    switch (command) {
        case 0x00:  // NOP: the test asks for the image
            write_image(p);
            break;
        case 0x01:  // software reset
            p->madctl = 0;
            p->bytes_per_pixel = 2;
            break;
        case 0x2C:  // memory write starts at the window's corner
            p->x = p->xs;
            p->y = p->ys;
            break;
        default:
            break;
    }
}

static void data_byte(struct panel *p, uint8_t byte) {
    if (!p->have_command) {
        return;
    }
    if (p->log_len < LOG_DATA_MAX) {
        p->log_data[p->log_len++] = byte;
    }
    uint32_t i = p->data_count++;
    if (i < sizeof(p->params)) {
        p->params[i] = byte;
    }
    switch (p->command) {
        case 0x2A:
            if (i == 3) {
                p->xs = (uint16_t)(p->params[0] << 8 | p->params[1]);
                p->xe = (uint16_t)(p->params[2] << 8 | p->params[3]);
            }
            break;
        case 0x2B:
            if (i == 3) {
                p->ys = (uint16_t)(p->params[0] << 8 | p->params[1]);
                p->ye = (uint16_t)(p->params[2] << 8 | p->params[3]);
            }
            break;
        case 0x2C:
        case 0x3C:
            p->pixel[p->pixel_len++] = byte;
            if (p->pixel_len == p->bytes_per_pixel) {
                store_pixel(p);
                p->pixel_len = 0;
            }
            break;
        case 0x36:
            p->madctl = byte;
            break;
        case 0x3A:  // interface pixel format: 5 is 16 bits, 6 is 18 and 7 is 24 (3 bytes each)
            p->bytes_per_pixel = (byte & 0x07) == 5 ? 2 : 3;
            break;
        default:
            break;
    }
}

static void receive(struct panel *p, bool is_data, uint8_t byte) {
    if (is_data) {
        data_byte(p, byte);
    } else {
        start_command(p, byte);
    }
}

static uint8_t panel_exchange(void *ctx, uint8_t mosi) {
    struct panel *p = (struct panel *)ctx;
    if (p->dc_pin >= 0) {
        receive(p, host_gpio_driven_level(p->dc_pin) == 1, mosi);
        return 0xFF;
    }
    p->bits = (p->bits << 8) | mosi;
    p->bit_count = (uint8_t)(p->bit_count + 8);
    while (p->bit_count >= 9) {
        uint32_t word = (p->bits >> (p->bit_count - 9)) & 0x1FF;
        p->bit_count = (uint8_t)(p->bit_count - 9);
        receive(p, (word & 0x100) != 0, (uint8_t)word);
    }
    p->bits &= (1u << p->bit_count) - 1u;
    return 0xFF;
}

static void panel_select(void *ctx, bool selected) {
    struct panel *p = (struct panel *)ctx;
    if (!selected) {
        // A deselect ends a ninth-bit stream: what is left over is padding.
        p->bits = 0;
        p->bit_count = 0;
    }
}

static const struct host_spi_target_ops panel_ops = {panel_exchange, panel_select};

static void free_panel(struct panel *p) {
    if (p->log != nullptr) {
        fclose(p->log);
    }
    free(p->path);
    free(p->rgb);
    free(p);
}

bool host_peripheral_panel_spi(struct host_config_line *line) {
    if (panels == nullptr) {
        clock_gettime(CLOCK_MONOTONIC, &start_time);
        atexit(write_all);
    }
    struct panel *p = (struct panel *)calloc(1, sizeof(struct panel));
    if (p == nullptr) {
        return host_config_error(line, "out of memory");
    }
    long width = 0, height = 0;
    bool ok = host_config_get_int(line, "width", 240, &width) && host_config_get_int(line, "height", 320, &height);
    if (ok && (width < 1 || height < 1 || width > 4096 || height > 4096)) {
        ok = host_config_error(line, "width= and height= must be 1-4096");
    }
    int cs = -1;
    p->dc_pin = -1;
    const char *cs_name = host_config_get(line, "cs");
    if (ok && cs_name != nullptr && (cs = host_pin_parse(cs_name)) < 0) {
        ok = host_config_error(line, "cs= must be a pin such as P0_26");
    }
    const char *dc_name = host_config_get(line, "dc");
    if (ok && dc_name != nullptr && (p->dc_pin = host_pin_parse(dc_name)) < 0) {
        ok = host_config_error(line, "dc= must be a pin such as P0_24");
    }
    const char *file = host_config_get(line, "file");
    if (ok && file != nullptr && (p->path = strdup(file)) == nullptr) {
        ok = host_config_error(line, "out of memory");
    }
    const char *log = host_config_get(line, "log");
    if (ok && log != nullptr && (p->log = fopen(log, "w")) == nullptr) {
        ok = host_config_error(line, "cannot open %s", log);
    }
    if (ok) {
        p->width = (uint16_t)width;
        p->height = (uint16_t)height;
        p->bytes_per_pixel = 2;
        p->xe = (uint16_t)(width - 1);
        p->ye = (uint16_t)(height - 1);
        p->rgb = (uint8_t *)calloc((size_t)width * height, 3);
        if (p->rgb == nullptr) {
            ok = host_config_error(line, "out of memory");
        }
    }
    int err = 0;
    if (ok && (err = host_spi_attach(line->target, cs, &panel_ops, p)) != 0) {
        ok = host_config_error(line, "cannot attach to SPI bus %s (%d)", line->target, err);
    }
    if (!ok) {
        free_panel(p);
        return false;
    }
    p->next = panels;
    panels = p;
    return true;
}
