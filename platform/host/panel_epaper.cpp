// The simulated e-paper panel on an SPI bus: command/data by a DC pin, one or two RAM planes of
// one bit per pixel written by configurable commands within an optional address window, and a
// refresh command that holds the busy pin for a while and then shows the RAM.
//     panel_epaper arduino_spi cs=P0_26 dc=P0_27 busy=P0_24 width=64 height=32 black=0x24 colour=0x26
//         refresh=0x20 refresh_ms=400 image=epd.ppm log=epd.log [col=0x44 row=0x45]
// Black plane bits are 1 for white; colour plane bits 1 show red over it. Every command is logged
// as "cmd=XX", the data of each selection as "data n=BYTES"; a refresh adds "refresh" when it
// starts and "shown" when the picture changes. A refresh command while busy is refused ("error ...", also on stderr).
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/host/panel_image.h"
#include "platform/host/peripherals.h"

struct epaper {
    int dc_pin, busy_pin;
    int busy_level;
    uint16_t width, height;
    int black_cmd, colour_cmd, refresh_cmd, col_cmd, row_cmd;
    long refresh_ms;
    uint8_t *plane[2];   // RAM, ceil(width / 8) bytes a row
    uint8_t *rgb;        // the visible picture
    char *path;
    FILE *log;
    uint64_t shown;
    // Decoding.
    int command;         // -1 before the first command
    uint32_t data_count;
    uint32_t logged_count;
    uint8_t params[4];
    uint16_t xs, xe, ys, ye; // window: x in bytes, y in rows, inclusive
    uint16_t x, y;       // write pointer
    pthread_mutex_t lock;
    bool busy;
};

static unsigned row_bytes(const struct epaper *p) {
    return (p->width + 7u) / 8u;
}

// Data bytes since the last log line, logged as "data n=N" when the panel is deselected or the
// next command arrives.
static void log_data(struct epaper *p) {
    if (p->log != nullptr && p->logged_count != p->data_count) {
        fprintf(p->log, "data n=%u\n", p->data_count - p->logged_count);
        fflush(p->log);
    }
    p->logged_count = p->data_count;
}

static void show(struct epaper *p) {
    unsigned rb = row_bytes(p);
    for (unsigned y = 0; y < p->height; y++) {
        for (unsigned x = 0; x < p->width; x++) {
            size_t i = (size_t)y * rb + x / 8;
            unsigned bit = 7 - x % 8;
            bool white = (p->plane[0][i] >> bit) & 1;
            bool red = p->colour_cmd >= 0 && ((p->plane[1][i] >> bit) & 1);
            uint8_t *o = p->rgb + ((size_t)y * p->width + x) * 3;
            o[0] = (white || red) ? 255 : 0;
            o[1] = o[2] = (white && !red) ? 255 : 0;
        }
    }
    p->shown++;
    if (p->path != nullptr) {
        host_panel_write_ppm(p->path, p->shown, p->width, p->height, p->rgb);
    }
}

static void *refresh_thread(void *arg) {
    struct epaper *p = (struct epaper *)arg;
    struct timespec t = {p->refresh_ms / 1000, (p->refresh_ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
    pthread_mutex_lock(&p->lock);
    show(p);
    p->busy = false;
    if (p->log != nullptr) {
        fprintf(p->log, "shown\n");
        fflush(p->log);
    }
    pthread_mutex_unlock(&p->lock);
    if (p->busy_pin >= 0) {
        host_gpio_drive(p->busy_pin, !p->busy_level);
    }
    return nullptr;
}

static void start_refresh(struct epaper *p) {
    if (p->busy) {
        fprintf(stderr, "kelvantir: epaper panel: refresh command while the last refresh is running\n");
        if (p->log != nullptr) {
            fprintf(p->log, "error refresh while busy\n");
        }
        return;
    }
    p->busy = true;
    if (p->log != nullptr) {
        fprintf(p->log, "refresh\n");
    }
    if (p->busy_pin >= 0) {
        host_gpio_drive(p->busy_pin, p->busy_level);
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, refresh_thread, p) == 0) {
        pthread_detach(thread);
    }
}

static void window_data(struct epaper *p, uint8_t b, bool columns) {
    // One byte per bound when the dimension fits in a byte, else two, most significant first.
    unsigned per = (columns ? row_bytes(p) : p->height) > 255 ? 2 : 1;
    if (p->data_count < 4) {
        p->params[p->data_count] = b;
    }
    if (p->data_count + 1 != 2 * per) {
        return;
    }
    uint16_t start = per == 1 ? p->params[0] : (uint16_t)(p->params[0] << 8 | p->params[1]);
    uint16_t end = per == 1 ? p->params[1] : (uint16_t)(p->params[2] << 8 | p->params[3]);
    if (columns) {
        p->xs = start;
        p->xe = end;
        p->x = start;
    } else {
        p->ys = start;
        p->ye = end;
        p->y = start;
    }
}

static void ram_data(struct epaper *p, int plane, uint8_t b) {
    unsigned rb = row_bytes(p);
    if (p->x < rb && p->y < p->height && p->x <= p->xe && p->y <= p->ye) {
        p->plane[plane][(size_t)p->y * rb + p->x] = b;
    }
    if (p->x >= p->xe) {
        p->x = p->xs;
        p->y = p->y >= p->ye ? p->ys : (uint16_t)(p->y + 1);
    } else {
        p->x++;
    }
}

static uint8_t epaper_exchange(void *ctx, uint8_t mosi) {
    struct epaper *p = (struct epaper *)ctx;
    pthread_mutex_lock(&p->lock);
    if (host_gpio_driven_level(p->dc_pin) == 0) {
        log_data(p);
        p->command = mosi;
        p->data_count = 0;
        p->logged_count = 0;
        if (p->log != nullptr) {
            fprintf(p->log, "cmd=%02x\n", mosi);
            fflush(p->log);
        }
        if (mosi == p->black_cmd || mosi == p->colour_cmd) {
            p->x = p->xs;
            p->y = p->ys;
        }
        if (mosi == p->refresh_cmd) {
            start_refresh(p);
        }
    } else if (p->command >= 0) {
        if (p->command == p->black_cmd) {
            ram_data(p, 0, mosi);
        } else if (p->command == p->colour_cmd) {
            ram_data(p, 1, mosi);
        } else if (p->command == p->col_cmd) {
            window_data(p, mosi, true);
        } else if (p->command == p->row_cmd) {
            window_data(p, mosi, false);
        }
        p->data_count++;
    }
    pthread_mutex_unlock(&p->lock);
    return 0xFF;
}

// The command stays current across selections (data often follows in transactions of its own).
static void epaper_select(void *ctx, bool selected) {
    struct epaper *p = (struct epaper *)ctx;
    if (!selected) {
        pthread_mutex_lock(&p->lock);
        log_data(p);
        pthread_mutex_unlock(&p->lock);
    }
}

static const struct host_spi_target_ops epaper_ops = {epaper_exchange, epaper_select};

static bool get_command(struct host_config_line *line, const char *key, int *out) {
    long v = -1;
    if (!host_config_get_int(line, key, -1, &v)) {
        return false;
    }
    if (v < -1 || v > 255) {
        return host_config_error(line, "%s= must be a command byte", key);
    }
    *out = (int)v;
    return true;
}

static bool get_pin(struct host_config_line *line, const char *key, bool required, int *out) {
    const char *name = host_config_get(line, key);
    *out = name != nullptr ? host_pin_parse(name) : -1;
    if ((name != nullptr || required) && *out < 0) {
        return host_config_error(line, "%s= must be a pin such as P0_24", key);
    }
    return true;
}

bool host_peripheral_panel_epaper(struct host_config_line *line) {
    struct epaper *p = (struct epaper *)calloc(1, sizeof(struct epaper));
    if (p == nullptr) {
        return host_config_error(line, "out of memory");
    }
    long width = 0, height = 0, busy_level = 1;
    int cs = -1;
    bool ok = host_config_get_int(line, "width", 0, &width) && host_config_get_int(line, "height", 0, &height) &&
        host_config_get_int(line, "refresh_ms", 400, &p->refresh_ms) && host_config_get_int(line, "busy_level", 1, &busy_level) &&
        get_command(line, "black", &p->black_cmd) && get_command(line, "colour", &p->colour_cmd) &&
        get_command(line, "refresh", &p->refresh_cmd) && get_command(line, "col", &p->col_cmd) &&
        get_command(line, "row", &p->row_cmd) && get_pin(line, "cs", false, &cs) && get_pin(line, "dc", true, &p->dc_pin) &&
        get_pin(line, "busy", false, &p->busy_pin);
    if (ok && (width < 1 || height < 1 || width > 4096 || height > 4096 || p->refresh_ms < 0)) {
        ok = host_config_error(line, "width= and height= must be 1-4096, refresh_ms= at least 0");
    }
    if (ok && (p->black_cmd < 0 || p->refresh_cmd < 0)) {
        ok = host_config_error(line, "black= and refresh= are required");
    }
    const char *image = host_config_get(line, "image");
    const char *log = host_config_get(line, "log");
    if (ok) {
        p->width = (uint16_t)width;
        p->height = (uint16_t)height;
        p->busy_level = busy_level != 0;
        p->command = -1;
        p->xe = (uint16_t)(row_bytes(p) - 1);
        p->ye = (uint16_t)(height - 1);
        size_t plane = (size_t)row_bytes(p) * p->height;
        p->plane[0] = (uint8_t *)calloc(plane, 1);
        p->plane[1] = (uint8_t *)calloc(plane, 1);
        p->rgb = (uint8_t *)calloc((size_t)width * height, 3);
        p->path = image != nullptr ? strdup(image) : nullptr;
        p->log = log != nullptr ? fopen(log, "w") : nullptr;
        pthread_mutex_init(&p->lock, nullptr);
        if (p->plane[0] == nullptr || p->plane[1] == nullptr || p->rgb == nullptr || (image != nullptr && p->path == nullptr)) {
            ok = host_config_error(line, "out of memory");
        } else if (log != nullptr && p->log == nullptr) {
            ok = host_config_error(line, "cannot open %s", log);
        }
    }
    int err = 0;
    if (ok && (err = host_spi_attach(line->target, cs, &epaper_ops, p)) != 0) {
        ok = host_config_error(line, "cannot attach to SPI bus %s (%d)", line->target, err);
    }
    if (!ok) {
        if (p->log != nullptr) {
            fclose(p->log);
        }
        free(p->plane[0]);
        free(p->plane[1]);
        free(p->rgb);
        free(p->path);
        free(p);
        return false;
    }
    if (p->busy_pin >= 0) {
        host_gpio_drive(p->busy_pin, !p->busy_level);
    }
    return true;
}
