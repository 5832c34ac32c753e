// BusDisplay: a display driven over a command/data bus, with its refresh loop and backlight.
#pragma once

#include "shared-bindings/digitalio/DigitalInOut.h"
#include "shared-module/displayio/display_bus.h"
#include "shared-module/displayio/display_core.h"

typedef struct {
    ov_obj_base_t base;
    displayio_display_core_t core;
    displayio_display_bus_t bus;
    digitalio_digitalinout_obj_t backlight_inout;  // base.type None: no backlight pin
    uint64_t last_refresh_call;
    ov_float_t current_brightness;
    uint16_t brightness_command;
    uint16_t native_frames_per_second;
    uint16_t native_ms_per_frame;
    uint8_t write_ram_command;
    bool auto_refresh;
    bool first_manual_refresh;
    bool backlight_on_high;
} busdisplay_busdisplay_obj_t;

void busdisplay_busdisplay_background(busdisplay_busdisplay_obj_t *self);
// End of a run: auto refresh on and the supervisor's terminal shown again.
void reset_busdisplay(busdisplay_busdisplay_obj_t *self);
void release_busdisplay(busdisplay_busdisplay_obj_t *self);
void busdisplay_busdisplay_collect_ptrs(busdisplay_busdisplay_obj_t *self);
