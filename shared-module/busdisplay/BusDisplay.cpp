// BusDisplay: init sequence, backlight and brightness, and the refresh loop that cuts changed
// areas into strips of at most one 512-byte buffer and sends each as soon as it is rendered.
#include "shared-bindings/busdisplay/BusDisplay.h"

#include <string.h>

#include "py/gc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/tick.h"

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
    // For example, the bytes 0x11 0x80 0x78 are command 0x11 without data and a delay of 120 ms;
    // the entry is 3 bytes long.
    while (i + 2 <= len) {
        uint8_t command = seq[i];
        uint8_t data_size = seq[i + 1] & 0x7F;
        bool delay = (seq[i + 1] & 0x80) != 0;
        const uint8_t *data = seq + i + 2;
        uint32_t entry = 2u + data_size + (delay ? 1u : 0u);
        if (i + entry > len) {
            break;
        }
        // The bus is taken anew for each entry and given back before the delay, so other users can
        // have it while the panel settles.
        if (!wait_for_transaction(self)) {
            ov_raise_RuntimeError_varg(OV_ERROR_TEXT("%q init failed"), OV_QSTR_display);
        }
        if (self->bus.data_as_commands) {
            // The length field has seven bits, so the command and its longest data fit in 128
            // bytes. Both go out in a single command transfer.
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
        // An entry without a delay byte still waits 10 ms. A delay byte counts milliseconds,
        // except that 255 stands for 500.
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
    // Auto refresh stays off until the last step of construction, so the background task finds no
    // frame due on a half-built display.
    self->auto_refresh = false;
    // The type of this object doubles as the marker that has_backlight tests, so it must be valid
    // before any brightness call.
    self->backlight_inout.base.type = &ov_type_NoneType;
    // A negative value means that no brightness has been set. It remains when there is neither a
    // backlight pin nor a brightness command, or when the bus is busy at the first attempt.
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
    // The rate must not be zero, as this is an integer division. It rounds down, so 60 frames per
    // second give 16 ms.
    self->native_ms_per_frame = (uint16_t)(1000 / native_frames_per_second);
    self->first_manual_refresh = !auto_refresh;
    self->last_refresh_call = 0;

    // The sequence goes through self->bus, so it has to follow the bus construction. It precedes
    // the brightness setting, which may itself send a command to the panel.
    send_init_sequence(self, init_sequence, init_sequence_len);

    // A pin that is already in use is not an error: the display is built without backlight
    // control, and brightness falls back to the command if there is one.
    if (backlight_pin != nullptr && common_hal_mcu_pin_is_free(backlight_pin)) {
        if (common_hal_digitalio_digitalinout_construct(&self->backlight_inout, backlight_pin) == DIGITALINOUT_OK) {
            self->backlight_inout.base.type = &digitalio_digitalinout_type;
            common_hal_digitalio_digitalinout_switch_to_output(&self->backlight_inout, true, DRIVE_MODE_PUSH_PULL);
            // The pin is exempted from pin resets, so the backlight can stay on after a program
            // ends.
            common_hal_never_reset_pin(backlight_pin);
        } else {
            self->backlight_inout.base.type = &ov_type_NoneType;
        }
    }
    // The result is ignored on purpose of construction going on: a display whose brightness cannot
    // be set is still usable.
    common_hal_busdisplay_busdisplay_set_brightness(self, brightness);

    displayio_display_core_show_terminal_group(&self->core);
    common_hal_busdisplay_busdisplay_set_auto_refresh(self, auto_refresh);
}

static bool has_backlight(busdisplay_busdisplay_obj_t *self) {
    return self->backlight_inout.base.type == &digitalio_digitalinout_type;
}

bool common_hal_busdisplay_busdisplay_set_brightness(busdisplay_busdisplay_obj_t *self, ov_float_t brightness) {
    // For a backlight that is lit by a low pin the scale is turned round, so brightness 1.0
    // becomes level 0.
    ov_float_t level = self->backlight_on_high ? brightness : 1.0f - brightness;
    bool ok = false;
    if (has_backlight(self)) {
        // The pin is switched, not dimmed: only a level above 0.99 drives it high, and 0.5 drives
        // it low.
        common_hal_digitalio_digitalinout_set_value(&self->backlight_inout, level > 0.99f);
        ok = true;
    } else if (self->brightness_command != NO_BRIGHTNESS_COMMAND) {
        // The bus is tried once, without waiting. If it is busy the method returns false and the
        // stored brightness keeps its former value.
        ok = displayio_display_bus_begin_transaction(&self->bus);
        if (ok) {
            // The level is cut to a byte, so 0.5 is sent as 127. The brightness is expected to lie
            // within 0 to 1.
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
        // The value is stored as the caller gave it, not as the inverted level, so the getter
        // returns what was set.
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
    // Both flags are passed by address, so the shared helper can update them together.
    displayio_display_core_set_auto_refresh(&self->auto_refresh, &self->first_manual_refresh, auto_refresh);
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
    // An area with nothing left after clipping counts as completed, since there is nothing to
    // send.
    if (!displayio_display_core_clip_area(&self->core, area, &clipped)) {
        return true;
    }
    uint32_t depth = self->core.colorspace.depth;
    displayio_strip_plan_t plan;
    displayio_display_core_plan_strips(&self->core, &clipped, self->bus.SH1107_addressing, &plan);
    displayio_strip_buffers_t buffers;
    if (!displayio_strip_buffers_init(&buffers, &plan)) {
        return true;
    }
    bool completed = true;
    displayio_area_t strip;
    // Each round asks for strip j, and the call returns false once the plan is used up, which ends
    // the loop.
    for (uint32_t j = 0; displayio_display_core_start_strip(&plan, &clipped, j, &buffers, &strip); j++) {
        uint32_t pixels = displayio_area_size(&strip);
        // At 16 bits, 256 pixels take 512 bytes; at 1 bit, 128 pixels take 16. Below 8 bits the
        // division drops a remainder, so a strip has to fill whole bytes.
        uint32_t bytes = depth >= 8 ? pixels * (depth / 8) : pixels / (8 / depth);
        // The strip is rendered before the bus is taken, so the bus is not held during the slow
        // part. The region is also set before the pixel transaction begins.
        displayio_display_core_fill_area(&self->core, &strip, buffers.mask, buffers.buffer);
        displayio_display_bus_set_region_to_update(&self->bus, &self->core, &strip);
        if (!displayio_display_bus_begin_transaction(&self->bus)) {
            completed = false;
            break;
        }
        // When data travels as commands, no separate write command is sent before the pixels.
        if (!self->bus.data_as_commands) {
            self->bus.send(self->bus.bus, DISPLAY_COMMAND, CHIP_SELECT_TOGGLE_EVERY_BYTE, &self->write_ram_command, 1);
        }
        self->bus.send(self->bus.bus, DISPLAY_DATA, CHIP_SELECT_UNTOUCHED, (const uint8_t *)buffers.buffer, bytes);
        displayio_display_bus_end_transaction(&self->bus);
        // USB and the like keep working through a long refresh.
        background_callback_run_all();
    }
    // A break out of the loop also arrives here, so the buffers are released whether or not all
    // strips were sent.
    displayio_strip_buffers_release(&buffers);
    displayio_display_bus_flush(&self->bus);
    return completed;
}

static void refresh_display(busdisplay_busdisplay_obj_t *self) {
    // The order of the tests matters: with a busy bus the refresh is not even started, so no start
    // is left without its finish below.
    if (!displayio_display_bus_is_free(&self->bus) || !displayio_display_core_start_refresh(&self->core)) {
        return;
    }
    // After a root change the whole panel is drawn, blank when there is no root group.
    const displayio_area_t *area = displayio_display_core_get_refresh_areas(&self->core);
    while (area != nullptr) {
        refresh_area(self, area);
        area = area->next;
    }
    // Closes the refresh that was started above, even when the list of areas was empty.
    displayio_display_core_finish_refresh(&self->core);
}

bool common_hal_busdisplay_busdisplay_refresh(busdisplay_busdisplay_obj_t *self, uint32_t target_ms_per_frame,
    uint32_t maximum_ms_per_real_frame) {
    // The pacing helper receives the addresses of the stored flag and time, so it can carry its
    // state from one call to the next. False from it means that nothing is drawn this time.
    if (!displayio_display_core_pace_frame(&self->core, self->auto_refresh, &self->first_manual_refresh,
        &self->last_refresh_call, target_ms_per_frame, maximum_ms_per_real_frame)) {
        return false;
    }
    refresh_display(self);
    return true;
}

void busdisplay_busdisplay_background(busdisplay_busdisplay_obj_t *self) {
    // This path uses the panel's own frame time and bypasses the pacing of manual refreshes.
    if (displayio_display_core_frame_due(&self->core, self->auto_refresh, self->native_ms_per_frame)) {
        refresh_display(self);
    }
}

void release_busdisplay(busdisplay_busdisplay_obj_t *self) {
    // Auto refresh is turned off first, so the background task does not start a frame on a core
    // that is being released.
    common_hal_busdisplay_busdisplay_set_auto_refresh(self, false);
    release_display_core(&self->core);
    displayio_display_core_release_pin(&self->backlight_inout);
}

void reset_busdisplay(busdisplay_busdisplay_obj_t *self) {
    common_hal_busdisplay_busdisplay_set_auto_refresh(self, true);
    displayio_display_core_restart_terminal(&self->core);
}

void busdisplay_busdisplay_collect_ptrs(busdisplay_busdisplay_obj_t *self) {
    // Passes the garbage collector's marking on to the core and the bus, so that the objects they
    // refer to are not freed while the display uses them.
    displayio_display_core_collect_ptrs(&self->core);
    displayio_display_bus_collect_ptrs(&self->bus);
}
