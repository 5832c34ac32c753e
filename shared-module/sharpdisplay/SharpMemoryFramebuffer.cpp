// The memory-LCD framebuffer: buffer layout, the row update over SPI with its VCOM toggle, and
// what the record does at the end of a run and at deinit.
#include "shared-module/sharpdisplay/SharpMemoryFramebuffer.h"

#include <string.h>

#include "py/gc.h"
#include "py/misc.h"
#include "py/runtime.h"
#include "supervisor/port_heap.h"

static const uint8_t CMD_WRITE_MONO = 0x80;
static const uint8_t CMD_WRITE_COLOUR = 0x90;
static const uint8_t CMD_VCOM = 0x40;

int sharpdisplay_row_stride(int width, bool jdi_display) {
    return (jdi_display ? (width + 1) / 2 : (width + 7) / 8) + 2;
}

int common_hal_sharpdisplay_framebuffer_get_row_stride(const sharpdisplay_framebuffer_obj_t *self) {
    return sharpdisplay_row_stride(self->width, self->jdi_display);
}

static uint8_t reverse_bits(uint8_t b) {
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

static void make_buffer(sharpdisplay_framebuffer_obj_t *self) {
    if (self->bufinfo.buf != nullptr) {
        return;
    }
    int stride = common_hal_sharpdisplay_framebuffer_get_row_stride(self);
    size_t len = (size_t)stride * self->height + 2;
    uint8_t *buf = (uint8_t *)port_malloc(len, true);
    if (buf == nullptr) {
        m_malloc_fail(len);
    }
    memset(buf, 0, len);
    buf[0] = self->jdi_display ? CMD_WRITE_COLOUR : CMD_WRITE_MONO;
    for (int y = 0; y < self->height; y++) {
        // The panel reads the address least significant bit first; the colour panel's is plain.
        uint8_t address = (uint8_t)(y + 1);
        buf[1 + (size_t)y * stride] = self->jdi_display ? address : reverse_bits(address);
    }
    self->bufinfo.buf = buf;
    self->bufinfo.len = len;
    self->bufinfo.typecode = 0;
    self->full_refresh = true;
}

void common_hal_sharpdisplay_framebuffer_construct(sharpdisplay_framebuffer_obj_t *self, busio_spi_obj_t *spi,
    const mcu_pin_obj_t *chip_select, uint32_t baudrate, int width, int height, bool jdi_display) {
    // The panel's select is active high: idle low is only reached after the first update, so the
    // pin starts high as the panel expects between power-up and the first frame.
    common_hal_digitalio_digitalinout_construct(&self->chip_select, chip_select);
    common_hal_digitalio_digitalinout_switch_to_output(&self->chip_select, true, DRIVE_MODE_PUSH_PULL);
    common_hal_never_reset_pin(chip_select);
    common_hal_busio_spi_never_reset(spi);
    self->bus = spi;
    self->baudrate = baudrate;
    self->width = (uint16_t)width;
    self->height = (uint16_t)height;
    self->jdi_display = jdi_display;
    self->bufinfo.buf = nullptr;
    make_buffer(self);
}

void common_hal_sharpdisplay_framebuffer_get_bufinfo(sharpdisplay_framebuffer_obj_t *self, ov_buffer_info_t *bufinfo) {
    make_buffer(self);
    if (bufinfo != nullptr) {
        *bufinfo = self->bufinfo;
    }
}

void common_hal_sharpdisplay_framebuffer_swapbuffers(sharpdisplay_framebuffer_obj_t *self, const uint8_t *dirty_row_bitmask) {
    if (self->bufinfo.buf == nullptr) {
        return;
    }
    if (!common_hal_busio_spi_try_lock(self->bus)) {
        // Busy. The display forgets its dirty rows once it has called us, so rows changed now
        // would never reach the panel: the next update sends every row instead.
        self->full_refresh = true;
        return;
    }
    common_hal_busio_spi_configure(self->bus, self->baudrate, 0, 0, 8);
    common_hal_digitalio_digitalinout_set_value(&self->chip_select, true);

    uint8_t *buf = (uint8_t *)self->bufinfo.buf;
    buf[0] ^= CMD_VCOM; // alternating VCOM keeps a DC bias off the liquid crystal
    common_hal_busio_spi_write(self->bus, buf, 1);

    int stride = common_hal_sharpdisplay_framebuffer_get_row_stride(self);
    const uint8_t *row = buf + 1;
    for (int y = 0; y < self->height; y++, row += stride) {
        if (self->full_refresh || (dirty_row_bitmask != nullptr && (dirty_row_bitmask[y / 8] & (1u << (y & 7))) != 0)) {
            common_hal_busio_spi_write(self->bus, row, (size_t)stride);
        }
    }
    static const uint8_t final_zeros[2] = {0, 0};
    common_hal_busio_spi_write(self->bus, final_zeros, self->jdi_display ? 2 : 1);

    common_hal_digitalio_digitalinout_set_value(&self->chip_select, false);
    common_hal_busio_spi_unlock(self->bus);
    self->full_refresh = false;
}

void sharpdisplay_framebuffer_reset(sharpdisplay_framebuffer_obj_t *self) {
    if (self->base.type != &sharpdisplay_framebuffer_type) {
        return;
    }
    if (self->bus != &self->inline_bus && gc_ptr_on_heap(self->bus)) {
        common_hal_busio_spi_copy(&self->inline_bus, self->bus);
        self->bus = &self->inline_bus;
    }
}

void sharpdisplay_framebuffer_collect(sharpdisplay_framebuffer_obj_t *self) {
    if (self->base.type == &sharpdisplay_framebuffer_type) {
        gc_collect_ptr(self->bus);
    }
}

void common_hal_sharpdisplay_framebuffer_deinit(sharpdisplay_framebuffer_obj_t *self) {
    if (self->base.type != &sharpdisplay_framebuffer_type) {
        return;
    }
    if (self->bus == &self->inline_bus) {
        common_hal_busio_spi_deinit(self->bus);
    }
    if (self->chip_select.pin != nullptr) {
        const mcu_pin_obj_t *pin = self->chip_select.pin;
        common_hal_digitalio_digitalinout_deinit(&self->chip_select);
        common_hal_reset_pin(pin);
    }
    if (self->bufinfo.buf != nullptr) {
        port_free(self->bufinfo.buf);
    }
    memset(self, 0, sizeof(*self));
    // Python names may still refer to the record: typed None it is a free slot that raises
    // AttributeError on use instead of an object without a type.
    self->base.type = &ov_type_NoneType;
}
