// A simulated monochrome I2C display panel of the usual page-addressed controller kind: each
// write is a run of control bytes (0x80: one command byte follows, then another control byte;
// 0x00: commands to the end; 0xC0: one data byte; 0x40: data to the end) and each data byte is a
// column of 8 pixels of one page, least significant bit on top. The frame buffer is written as
// a PPM image (lit pixels white) at exit and on a NOP command (0xE3).
//     panel_i2c flexcomm2_lpi2c2 address=0x3C width=128 height=64 file=oled.ppm
// As with the SPI panel, the header carries "# pixels_written N" (data bytes times 8).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/host/panel_image.h"
#include "platform/host/peripherals.h"

struct mono_panel {
    struct mono_panel *next;
    uint16_t width;
    uint16_t height;  // a multiple of 8
    uint8_t *pages;   // width * height / 8 bytes, page-major
    char *path;
    uint64_t pixels_written;
    // Message decoding.
    bool first;      // the next byte is a control byte
    bool stream;     // Co = 0: the rest of the message has one kind
    bool is_data;
    // A command collecting its parameters.
    uint8_t command;
    uint8_t needed;
    uint8_t params[2];
    uint8_t have;
    // Addressing.
    uint8_t mode;  // 0 horizontal, 1 vertical, 2 page
    uint16_t col, col_start, col_end;
    uint16_t page, page_start, page_end;
};

static struct mono_panel *mono_panels;

static void mono_write_image(struct mono_panel *p) {
    if (p->path == nullptr) {
        return;
    }
    uint8_t *rgb = (uint8_t *)malloc((size_t)p->width * p->height * 3);
    if (rgb == nullptr) {
        return;
    }
    for (unsigned y = 0; y < p->height; y++) {
        for (unsigned x = 0; x < p->width; x++) {
            bool on = (p->pages[(y / 8) * p->width + x] >> (y % 8)) & 1;
            memset(rgb + ((size_t)y * p->width + x) * 3, on ? 255 : 0, 3);
        }
    }
    host_panel_write_ppm(p->path, p->pixels_written, p->width, p->height, rgb);
    free(rgb);
}

static void mono_write_all(void) {
    for (struct mono_panel *p = mono_panels; p != nullptr; p = p->next) {
        mono_write_image(p);
    }
}

static void run_command(struct mono_panel *p) {
    switch (p->command) {
        case 0x20:
            p->mode = p->params[0] & 3;
            break;
        case 0x21:
            p->col_start = p->col = p->params[0];
            p->col_end = p->params[1];
            break;
        case 0x22:
            p->page_start = p->page = p->params[0];
            p->page_end = p->params[1];
            break;
        case 0xE3:
            mono_write_image(p);
            break;
        default:
            if (p->command >= 0xB0 && p->command <= 0xB7) {
                p->page = p->command & 7;
            } else if (p->command <= 0x0F) {
                p->col = (uint16_t)((p->col & 0xF0) | p->command);
            } else if (p->command >= 0x10 && p->command <= 0x1F) {
                p->col = (uint16_t)((p->col & 0x0F) | ((p->command & 0x0F) << 4));
            }
            break;
    }
}

// Parameter bytes of the commands that take them.
static uint8_t parameter_count(uint8_t command) {
    switch (command) {
        case 0x21:
        case 0x22:
            return 2;
        case 0x20:
        case 0x81:
        case 0x8D:
        case 0xA8:
        case 0xD3:
        case 0xD5:
        case 0xD9:
        case 0xDA:
        case 0xDB:
            return 1;
        default:
            return 0;
    }
}

static void command_byte(struct mono_panel *p, uint8_t byte) {
    if (p->needed > 0) {
        p->params[p->have++] = byte;
        if (--p->needed == 0) {
            run_command(p);
        }
        return;
    }
    p->command = byte;
    p->have = 0;
    p->needed = parameter_count(byte);
    if (p->needed == 0) {
        run_command(p);
    }
}

static void data_byte(struct mono_panel *p, uint8_t byte) {
    p->pixels_written += 8;
    if (p->col < p->width && p->page < p->height / 8) {
        p->pages[p->page * p->width + p->col] = byte;
    }
    if (p->mode == 1) {  // vertical: down the pages, then the next column
        if (p->page >= p->page_end) {
            p->page = p->page_start;
            p->col = p->col >= p->col_end ? p->col_start : (uint16_t)(p->col + 1);
        } else {
            p->page++;
        }
    } else if (p->mode == 2) {  // page: along the page only
        if (p->col < p->width - 1) {
            p->col++;
        }
    } else if (p->col >= p->col_end) {
        p->col = p->col_start;
        p->page = p->page >= p->page_end ? p->page_start : (uint16_t)(p->page + 1);
    } else {
        p->col++;
    }
}

static void mono_start(void *ctx, bool read) {
    struct mono_panel *p = (struct mono_panel *)ctx;
    (void)read;
    p->first = true;
    p->stream = false;
}

static void mono_write(void *ctx, const uint8_t *data, size_t len) {
    struct mono_panel *p = (struct mono_panel *)ctx;
    for (size_t i = 0; i < len; i++) {
        uint8_t byte = data[i];
        if (p->first) {
            p->is_data = (byte & 0x40) != 0;
            p->stream = (byte & 0x80) == 0;
            p->first = false;
            continue;
        }
        if (p->is_data) {
            data_byte(p, byte);
        } else {
            command_byte(p, byte);
        }
        // Co = 1: a control byte comes before the next byte.
        p->first = !p->stream;
    }
}

static void mono_read(void *ctx, uint8_t *data, size_t len) {
    (void)ctx;
    memset(data, 0, len);  // status: display on, not busy
}

static void mono_stop(void *ctx) {
    (void)ctx;
}

static const struct host_i2c_target_ops mono_ops = {mono_start, mono_write, mono_read, mono_stop};

bool host_peripheral_panel_i2c(struct host_config_line *line) {
    if (mono_panels == nullptr) {
        atexit(mono_write_all);
    }
    long address = 0, width = 0, height = 0;
    if (!host_config_get_int(line, "address", 0x3C, &address) || !host_config_get_int(line, "width", 128, &width) ||
        !host_config_get_int(line, "height", 64, &height)) {
        return false;
    }
    if (width < 1 || width > 256 || height < 8 || height > 256 || height % 8 != 0) {
        return host_config_error(line, "width= must be 1-256 and height= a multiple of 8 up to 256");
    }
    struct mono_panel *p = (struct mono_panel *)calloc(1, sizeof(struct mono_panel));
    if (p == nullptr) {
        return host_config_error(line, "out of memory");
    }
    p->width = (uint16_t)width;
    p->height = (uint16_t)height;
    p->col_end = (uint16_t)(width - 1);
    p->page_end = (uint16_t)(height / 8 - 1);
    p->mode = 2;  // the controller's reset state
    p->pages = (uint8_t *)calloc((size_t)width * height / 8, 1);
    const char *file = host_config_get(line, "file");
    bool ok = p->pages != nullptr && (file == nullptr || (p->path = strdup(file)) != nullptr);
    int err = 0;
    if (!ok) {
        host_config_error(line, "out of memory");
    } else if ((err = host_i2c_attach(line->target, (uint16_t)address, &mono_ops, p)) != 0) {
        ok = host_config_error(line, "cannot attach at 0x%02lx on %s (%d)", address, line->target, err);
    }
    if (!ok) {
        free(p->pages);
        free(p->path);
        free(p);
        return false;
    }
    p->next = mono_panels;
    mono_panels = p;
    return true;
}
