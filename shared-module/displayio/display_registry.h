// The static display and display-bus slots: displays live outside the collected heap so that
// a display a program made keeps showing the supervisor's terminal after the program ends.
#pragma once

#include "shared-module/busdisplay/BusDisplay.h"
#include "shared-module/epaperdisplay/EPaperDisplay.h"
#include "shared-module/fourwire/FourWire.h"
#include "shared-module/framebufferio/FramebufferDisplay.h"
#include "shared-module/i2cdisplaybus/I2CDisplayBus.h"
#include "shared-module/sharpdisplay/SharpMemoryFramebuffer.h"

// The slot is free when the type is null or None.
typedef struct {
    union {
        ov_obj_base_t base;
        busdisplay_busdisplay_obj_t display;
        epaperdisplay_epaperdisplay_obj_t epaper_display;
        framebufferio_framebufferdisplay_obj_t framebuffer_display;
    };
} primary_display_t;

typedef struct {
    union {
        ov_obj_base_t base;
        fourwire_fourwire_obj_t fourwire_bus;
        i2cdisplaybus_i2cdisplaybus_obj_t i2cdisplay_bus;
        sharpdisplay_framebuffer_obj_t sharpdisplay;
    };
} primary_display_bus_t;

extern primary_display_t displays[1];
extern primary_display_bus_t display_buses[1];
extern int primary_display_number;

// A cleared free slot with its type set to None, or null when taken.
primary_display_t *allocate_display(void);
primary_display_t *allocate_display_or_raise(void);
primary_display_bus_t *allocate_display_bus(void);
primary_display_bus_t *allocate_display_bus_or_raise(void);
// Marks the bus slot holding obj free again (a constructor that failed after claiming it).
void displayio_free_display_bus(void *obj);

void displayio_background(void);
void reset_displays(void);
void displayio_gc_collect(void);
void common_hal_displayio_release_displays(void);
ov_obj_t common_hal_displayio_get_primary_display(void);
void common_hal_displayio_set_primary_display(ov_obj_t new_primary_display);
void common_hal_displayio_auto_primary_display(void);
