// The memory-LCD framebuffer: a buffer laid out as the panel's line-update stream, so a dirty
// row goes out as one SPI write of bytes already in memory.
#pragma once

#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/digitalio/DigitalInOut.h"
#include "shared-module/framebufferio/framebuffer_protocol.h"

typedef struct {
    ov_obj_base_t base;
    busio_spi_obj_t *bus;         // the program's bus object, or inline_bus once that is gone
    busio_spi_obj_t inline_bus;
    digitalio_digitalinout_obj_t chip_select;
    ov_buffer_info_t bufinfo;     // from the outer heap; null until first made
    uint16_t width, height;
    uint32_t baudrate;
    bool full_refresh;
    bool jdi_display;
} sharpdisplay_framebuffer_obj_t;

extern const ov_obj_type_t sharpdisplay_framebuffer_type;
extern const framebuffer_p_t sharpdisplay_framebuffer_proto;

void common_hal_sharpdisplay_framebuffer_construct(sharpdisplay_framebuffer_obj_t *self, busio_spi_obj_t *spi,
    const mcu_pin_obj_t *chip_select, uint32_t baudrate, int width, int height, bool jdi_display);
void common_hal_sharpdisplay_framebuffer_deinit(sharpdisplay_framebuffer_obj_t *self);
void common_hal_sharpdisplay_framebuffer_get_bufinfo(sharpdisplay_framebuffer_obj_t *self, ov_buffer_info_t *bufinfo);
void common_hal_sharpdisplay_framebuffer_swapbuffers(sharpdisplay_framebuffer_obj_t *self, const uint8_t *dirty_row_bitmask);
int common_hal_sharpdisplay_framebuffer_get_row_stride(const sharpdisplay_framebuffer_obj_t *self);

// Bytes per row in the buffer: address, pixels, trailer.
int sharpdisplay_row_stride(int width, bool jdi_display);
// The end of a run: a bus object in the interpreter heap is copied into the record.
void sharpdisplay_framebuffer_reset(sharpdisplay_framebuffer_obj_t *self);
// Marks the bus object for the collector.
void sharpdisplay_framebuffer_collect(sharpdisplay_framebuffer_obj_t *self);
