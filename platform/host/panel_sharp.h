// The simulated memory LCD: a Sharp monochrome (1 bit per pixel) or JDI colour (4 bits per
// pixel) panel that decodes the line-update command stream it hears over SPI into an image.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct host_sharp_panel;

struct host_sharp_config {
    uint16_t width;
    uint16_t height;
    bool jdi;          // 4-bit colour panel; otherwise 1-bit monochrome
    const char *image; // PPM written after every update (may be null)
    const char *log;   // one line per update: "update vcom=V rows=N" or "error ..." (may be null)
};

// 0 or -errno. The panel starts with every pixel grey (0x808080): rows never written stand out.
int host_sharp_open(struct host_sharp_panel **out, const struct host_sharp_config *config);
void host_sharp_close(struct host_sharp_panel *panel);

// The panel's chip select is active high: a selection is one update.
void host_sharp_select(struct host_sharp_panel *panel, bool selected);
// One byte of MOSI while selected (ignored otherwise).
void host_sharp_byte(struct host_sharp_panel *panel, uint8_t byte);
// The SPI settings of the update in progress are wrong for the panel (mode other than 0).
void host_sharp_bad_mode(struct host_sharp_panel *panel, uint32_t operation);

// 0xRRGGBB of a pixel as shown.
uint32_t host_sharp_pixel(const struct host_sharp_panel *panel, unsigned x, unsigned y);
unsigned host_sharp_updates(const struct host_sharp_panel *panel);   // updates completed cleanly
unsigned host_sharp_errors(const struct host_sharp_panel *panel);    // malformed updates
int host_sharp_last_vcom(const struct host_sharp_panel *panel);      // -1 before the first update
unsigned host_sharp_last_rows(const struct host_sharp_panel *panel); // rows of the last update
const char *host_sharp_last_error(const struct host_sharp_panel *panel);
// Writes the image as binary PPM (its header counts the pixels received in lines); false when
// the file cannot be written.
bool host_sharp_write_image(const struct host_sharp_panel *panel, const char *path);
