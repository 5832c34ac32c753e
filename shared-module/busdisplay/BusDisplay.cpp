// BusDisplay: init sequence, backlight and brightness, and the refresh loop that cuts changed
// areas into strips of at most one 512-byte buffer and sends each as soon as it is rendered.
#include "shared-bindings/busdisplay/BusDisplay.h"

#include <string.h>

#include "py/gc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/tick.h"

#define BUFFER_WORDS (128)

// Waits for the bus, running background work; false when a keyboard interrupt came first.
static bool wait_for_transaction(busdisplay_busdisplay_obj_t *self) {
    while (!displayio_display_bus_begin_transaction(&self->bus)) {
        background_callback_run_all();
        if (ov_hal_is_interrupted()) {
            return false;
        }
    }
    return true;
}

// Entries are: command, flags (bit 7: a delay byte follows; bits 0-6: data length), data,
// delay. An entry cut short by the end of the sequence is not sent.
static void send_init_sequence(busdisplay_busdisplay_obj_t *self, const uint8_t *seq, uint32_t len) {
    uint32_t i = 0;
    while (i + 2 <= len) {
        uint8_t command = seq[i];
        uint8_t data_size = seq[i + 1] & 0x7F;
        bool delay = (seq[i + 1] & 0x80) != 0;
        const uint8_t *data = seq + i + 2;
        uint32_t entry = 2u + data_size + (delay ? 1u : 0u);
        if (i + entry > len) {
            break;
        }
        if (!wait_for_transaction(self)) {
            ov_raise_RuntimeError_varg(OV_ERROR_TEXT("%q init failed"), OV_QSTR_display);
        }
        if (self->bus.data_as_commands) {
            uint8_t full[1 + 0x7F];
            full[0] = command;
            memcpy(full + 1, data, data_size);
            self->bus.send(self->bus.bus, DISPLAY_COMMAND, CHIP_SELECT_TOGGLE_EVERY_BYTE, full, 1u + data_size);
        } else {
            self->bus.send(self->bus.bus, DISPLAY_COMMAND,
                data_size > 0 ? CHIP_SELECT_TOGGLE_EVERY_BYTE : CHIP_SELECT_UNTOUCHED, &command, 1);
            self->bus.send(self->bus.bus, DISPLAY_DATA, CHIP_SELECT_UNTOUCHED, data, data_size);
        }
        displayio_display_bus_end_transaction(&self->bus);
        uint32_t delay_ms = 10;
        if (delay) {
            delay_ms = data[data_size];
            if (delay_ms == 255) {
                delay_ms = 500;
            }
        }
        ov_hal_delay_ms(delay_ms);
        i += entry;
    }
}

void common_hal_busdisplay_busdisplay_construct(busdisplay_busdisplay_obj_t *self, ov_obj_t bus,
    uint16_t width, uint16_t height, int16_t colstart, int16_t rowstart, uint16_t rotation,
    uint16_t color_depth, bool grayscale, bool pixels_in_byte_share_row, uint8_t bytes_per_cell,
    bool reverse_pixels_in_byte, bool reverse_bytes_in_word, uint8_t set_column_command,
    uint8_t set_row_command, uint8_t write_ram_command, const uint8_t *init_sequence,
    uint32_t init_sequence_len, const mcu_pin_obj_t *backlight_pin, uint16_t brightness_command,
    ov_float_t brightness, bool single_byte_bounds, bool data_as_commands, bool auto_refresh,
    uint16_t native_frames_per_second, bool backlight_on_high, bool SH1107_addressing) {
    self->auto_refresh = false;
    self->backlight_inout.base.type = &ov_type_NoneType;
    self->current_brightness = -1.0f;
    uint16_t ram = single_byte_bounds ? 0xFF : 0x100;
    displayio_display_core_construct(&self->core, width, height, rotation, color_depth, grayscale,
        pixels_in_byte_share_row, bytes_per_cell, reverse_pixels_in_byte, reverse_bytes_in_word);
    displayio_display_bus_construct(&self->bus, bus, ram, ram, colstart, rowstart, set_column_command,
        set_row_command, DISPLAY_NO_COMMAND, DISPLAY_NO_COMMAND, data_as_commands, false,
        color_depth == 1 && SH1107_addressing, false);
    self->write_ram_command = write_ram_command;
    self->brightness_command = brightness_command;
    self->backlight_on_high = backlight_on_high;
    self->native_frames_per_second = native_frames_per_second;
    self->native_ms_per_frame = (uint16_t)(1000 / native_frames_per_second);
    self->first_manual_refresh = !auto_refresh;
    self->last_refresh_call = 0;

    send_init_sequence(self, init_sequence, init_sequence_len);

    if (backlight_pin != nullptr && common_hal_mcu_pin_is_free(backlight_pin)) {
        if (common_hal_digitalio_digitalinout_construct(&self->backlight_inout, backlight_pin) == DIGITALINOUT_OK) {
            self->backlight_inout.base.type = &digitalio_digitalinout_type;
            common_hal_digitalio_digitalinout_switch_to_output(&self->backlight_inout, true, DRIVE_MODE_PUSH_PULL);
            common_hal_never_reset_pin(backlight_pin);
        } else {
            self->backlight_inout.base.type = &ov_type_NoneType;
        }
    }
    common_hal_busdisplay_busdisplay_set_brightness(self, brightness);

    if (!kelvantir_splash.in_group) {
        common_hal_busdisplay_busdisplay_set_root_group(self, &kelvantir_splash);
    }
    common_hal_busdisplay_busdisplay_set_auto_refresh(self, auto_refresh);
}

static bool has_backlight(busdisplay_busdisplay_obj_t *self) {
    return self->backlight_inout.base.type == &digitalio_digitalinout_type;
}

bool common_hal_busdisplay_busdisplay_set_brightness(busdisplay_busdisplay_obj_t *self, ov_float_t brightness) {
    ov_float_t level = self->backlight_on_high ? brightness : 1.0f - brightness;
    bool ok = false;
    if (has_backlight(self)) {
        common_hal_digitalio_digitalinout_set_value(&self->backlight_inout, level > 0.99f);
        ok = true;
    } else if (self->brightness_command != NO_BRIGHTNESS_COMMAND) {
        ok = displayio_display_bus_begin_transaction(&self->bus);
        if (ok) {
            uint8_t bytes[2] = {(uint8_t)self->brightness_command, (uint8_t)(level * 255)};
            if (self->bus.data_as_commands) {
                self->bus.send(self->bus.bus, DISPLAY_COMMAND, CHIP_SELECT_TOGGLE_EVERY_BYTE, bytes, 2);
            } else {
                self->bus.send(self->bus.bus, DISPLAY_COMMAND, CHIP_SELECT_TOGGLE_EVERY_BYTE, bytes, 1);
                self->bus.send(self->bus.bus, DISPLAY_DATA, CHIP_SELECT_UNTOUCHED, bytes + 1, 1);
            }
            displayio_display_bus_end_transaction(&self->bus);
        }
    }
    if (ok) {
        self->current_brightness = brightness;
    }
    return ok;
}

ov_float_t common_hal_busdisplay_busdisplay_get_brightness(busdisplay_busdisplay_obj_t *self) {
    return self->current_brightness;
}

bool common_hal_busdisplay_busdisplay_get_auto_refresh(busdisplay_busdisplay_obj_t *self) {
    return self->auto_refresh;
}

void common_hal_busdisplay_busdisplay_set_auto_refresh(busdisplay_busdisplay_obj_t *self, bool auto_refresh) {
    self->first_manual_refresh = !auto_refresh;
    if (auto_refresh != self->auto_refresh) {
        if (auto_refresh) {
            supervisor_enable_tick();
        } else {
            supervisor_disable_tick();
        }
    }
    self->auto_refresh = auto_refresh;
}

int16_t common_hal_busdisplay_busdisplay_get_rotation(busdisplay_busdisplay_obj_t *self) {
    return (int16_t)self->core.rotation;
}

void common_hal_busdisplay_busdisplay_set_rotation(busdisplay_busdisplay_obj_t *self, int rotation) {
    displayio_display_core_change_rotation(&self->core, rotation);
}

ov_obj_t common_hal_busdisplay_busdisplay_get_root_group(busdisplay_busdisplay_obj_t *self) {
    return self->core.current_group == nullptr ? ov_const_none : OV_OBJ_FROM_PTR(self->core.current_group);
}

bool common_hal_busdisplay_busdisplay_set_root_group(busdisplay_busdisplay_obj_t *self, displayio_group_t *root_group) {
    return displayio_display_core_set_root_group(&self->core, root_group);
}

uint16_t common_hal_busdisplay_busdisplay_get_width(busdisplay_busdisplay_obj_t *self) {
    return displayio_display_core_get_width(&self->core);
}

uint16_t common_hal_busdisplay_busdisplay_get_height(busdisplay_busdisplay_obj_t *self) {
    return displayio_display_core_get_height(&self->core);
}

ov_obj_t common_hal_busdisplay_busdisplay_get_bus(busdisplay_busdisplay_obj_t *self) {
    return self->bus.bus;
}

// Sends one area strip by strip; false when the bus was busy and the rest was abandoned.
static bool refresh_area(busdisplay_busdisplay_obj_t *self, const displayio_area_t *area) {
    displayio_area_t clipped;
    if (!displayio_display_core_clip_area(&self->core, area, &clipped)) {
        return true;
    }
    const _displayio_colorspace_t *cs = &self->core.colorspace;
    uint32_t depth = cs->depth;
    uint32_t pixels_per_word = 32 / depth;
    uint32_t width = displayio_area_width(&clipped);
    uint32_t height = displayio_area_height(&clipped);
    uint32_t rows_per_buffer = height;
    uint32_t pixels_per_buffer = displayio_area_size(&clipped);
    uint32_t subrectangles = 1;
    uint32_t buffer_words = BUFFER_WORDS;
    if (self->bus.SH1107_addressing) {
        rows_per_buffer = 8;
        subrectangles = height / 8;
        pixels_per_buffer = 8 * width;
    } else if (pixels_per_buffer > BUFFER_WORDS * pixels_per_word) {
        rows_per_buffer = BUFFER_WORDS * pixels_per_word / width;
        if (rows_per_buffer == 0) {
            rows_per_buffer = 1;
        }
        if (depth < 8 && !cs->pixels_in_byte_share_row) {
            uint32_t pixels_per_byte = 8 / depth;
            if (rows_per_buffer % pixels_per_byte != 0) {
                rows_per_buffer -= rows_per_buffer % pixels_per_byte;
            }
        }
        subrectangles = height / rows_per_buffer;
        if (height % rows_per_buffer != 0) {
            subrectangles++;
        }
        pixels_per_buffer = rows_per_buffer * width;
        buffer_words = (pixels_per_buffer + pixels_per_word - 1) / pixels_per_word;
    }
    uint32_t mask_words = pixels_per_buffer / 32 + 1;

    // A strip of one row wider than the buffer (very wide panels) takes memory from the port.
    uint32_t stack_buffer[BUFFER_WORDS];
    uint32_t stack_mask[BUFFER_WORDS + 1];
    uint32_t *buffer = stack_buffer;
    uint32_t *mask = stack_mask;
    if (buffer_words > BUFFER_WORDS || mask_words > BUFFER_WORDS + 1) {
        buffer = (uint32_t *)port_malloc(buffer_words * 4 + mask_words * 4, false);
        if (buffer == nullptr) {
            return true;
        }
        mask = buffer + buffer_words;
    }

    bool completed = true;
    for (uint32_t j = 0; j < subrectangles; j++) {
        displayio_area_t subrect = {
            .x1 = clipped.x1,
            .y1 = (int16_t)(clipped.y1 + rows_per_buffer * j),
            .x2 = clipped.x2,
            .y2 = (int16_t)(clipped.y1 + rows_per_buffer * (j + 1)),
            .next = nullptr,
        };
        if (subrect.y2 > clipped.y2) {
            subrect.y2 = clipped.y2;
        }
        if (subrect.y2 <= subrect.y1) {
            break;
        }
        uint32_t pixels = displayio_area_size(&subrect);
        uint32_t bytes = depth >= 8 ? pixels * (depth / 8) : pixels / (8 / depth);
        memset(mask, 0, mask_words * sizeof(uint32_t));
        memset(buffer, 0, buffer_words * sizeof(uint32_t));
        displayio_display_core_fill_area(&self->core, &subrect, mask, buffer);
        displayio_display_bus_set_region_to_update(&self->bus, &self->core, &subrect);
        if (!displayio_display_bus_begin_transaction(&self->bus)) {
            completed = false;
            break;
        }
        if (!self->bus.data_as_commands) {
            self->bus.send(self->bus.bus, DISPLAY_COMMAND, CHIP_SELECT_TOGGLE_EVERY_BYTE, &self->write_ram_command, 1);
        }
        self->bus.send(self->bus.bus, DISPLAY_DATA, CHIP_SELECT_UNTOUCHED, (const uint8_t *)buffer, bytes);
        displayio_display_bus_end_transaction(&self->bus);
        // USB and the like keep working through a long refresh.
        background_callback_run_all();
    }
    if (buffer != stack_buffer) {
        port_free(buffer);
    }
    displayio_display_bus_flush(&self->bus);
    return completed;
}

static void refresh_display(busdisplay_busdisplay_obj_t *self) {
    if (!displayio_display_bus_is_free(&self->bus) || !displayio_display_core_start_refresh(&self->core)) {
        return;
    }
    // After a root change the whole panel is drawn, blank when there is no root group.
    const displayio_area_t *area = displayio_display_core_get_refresh_areas(&self->core);
    while (area != nullptr) {
        refresh_area(self, area);
        area = area->next;
    }
    displayio_display_core_finish_refresh(&self->core);
}

bool common_hal_busdisplay_busdisplay_refresh(busdisplay_busdisplay_obj_t *self, uint32_t target_ms_per_frame,
    uint32_t maximum_ms_per_real_frame) {
    uint64_t now = supervisor_ticks_ms64();
    if (!self->auto_refresh && !self->first_manual_refresh && target_ms_per_frame != BUSDISPLAY_NO_FRAME_LIMIT) {
        uint64_t since_real = now - self->core.last_refresh;
        if (since_real > maximum_ms_per_real_frame) {
            ov_raise_RuntimeError(OV_ERROR_TEXT("Below minimum frame rate"));
        }
        uint64_t since_call = now - self->last_refresh_call;
        self->last_refresh_call = now;
        if (since_call > target_ms_per_frame) {
            return false;
        }
        uint64_t remaining = target_ms_per_frame - (since_real % target_ms_per_frame);
        while (supervisor_ticks_ms64() - self->last_refresh_call < remaining) {
            background_callback_run_all();
        }
    } else {
        // Every manual refresh is a call the next paced one is measured from.
        self->last_refresh_call = now;
    }
    self->first_manual_refresh = false;
    refresh_display(self);
    return true;
}

void common_hal_busdisplay_busdisplay_fill_row(busdisplay_busdisplay_obj_t *self, uint16_t y,
    uint32_t *buffer, uint32_t *mask) {
    displayio_area_t row = {
        .x1 = 0,
        .y1 = (int16_t)y,
        .x2 = (int16_t)self->core.width,
        .y2 = (int16_t)(y + 1),
        .next = nullptr,
    };
    displayio_display_core_fill_area(&self->core, &row, mask, buffer);
}

void busdisplay_busdisplay_background(busdisplay_busdisplay_obj_t *self) {
    if (self->auto_refresh && supervisor_ticks_ms64() - self->core.last_refresh > self->native_ms_per_frame) {
        refresh_display(self);
    }
}

void release_busdisplay(busdisplay_busdisplay_obj_t *self) {
    common_hal_busdisplay_busdisplay_set_auto_refresh(self, false);
    release_display_core(&self->core);
    if (has_backlight(self)) {
        const mcu_pin_obj_t *pin = self->backlight_inout.pin;
        common_hal_digitalio_digitalinout_deinit(&self->backlight_inout);
        if (pin != nullptr) {
            common_hal_reset_pin(pin);
        }
    }
    self->backlight_inout.base.type = &ov_type_NoneType;
}

void reset_busdisplay(busdisplay_busdisplay_obj_t *self) {
    common_hal_busdisplay_busdisplay_set_auto_refresh(self, true);
    supervisor_terminal_move_home();
    supervisor_stop_terminal();
    supervisor_start_terminal(self->core.width, self->core.height);
    if (!kelvantir_splash.in_group) {
        common_hal_busdisplay_busdisplay_set_root_group(self, &kelvantir_splash);
    }
}

void busdisplay_busdisplay_collect_ptrs(busdisplay_busdisplay_obj_t *self) {
    displayio_display_core_collect_ptrs(&self->core);
    displayio_display_bus_collect_ptrs(&self->bus);
}
