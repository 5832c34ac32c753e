// The display registry: the static display and bus slots, their release, what the end of a
// run does to them, the background refresh and what they keep alive through a collection.
#include "shared-module/displayio/display_registry.h"

#include <string.h>

#include "py/gc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/busdisplay/BusDisplay.h"
#include "shared-bindings/epaperdisplay/EPaperDisplay.h"
#include "shared-bindings/framebufferio/FramebufferDisplay.h"
#include "shared-bindings/sharpdisplay/SharpMemoryFramebuffer.h"
#include "shared-bindings/fourwire/FourWire.h"
#include "shared-bindings/i2cdisplaybus/I2CDisplayBus.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/reload.h"

// Holds one display and one display bus in static storage and sends registry calls to the right
// implementation by comparing the type stored in each slot. A slot goes from free to claimed, and
// becomes live once its constructor sets a real type; release returns it to None. Background
// refresh, reset at the end of a run and garbage collection all read that same type, so it has to
// match what the slot really holds. The primary display is kept as an index that counts only while
// the display slot is in use.
primary_display_t displays[1];
primary_display_bus_t display_buses[1];
// -1 means no primary display; 0 means the one in displays[0].
int primary_display_number = -1;

// Null is the zeroed state of static storage before first use; None is what a claim, a release or
// a reset leaves behind.
static bool slot_free(const ov_obj_base_t *base) {
    return base->type == nullptr || base->type == &ov_type_NoneType;
}

// Clears a free slot and marks it claimed-but-unbuilt (type None); null when it is taken.
static void *claim(void *slot, size_t size) {
    // Works for both slot types because the object header sits at the start of each union.
    ov_obj_base_t *base = (ov_obj_base_t *)slot;
    if (!slot_free(base)) {
        return nullptr;
    }
    memset(slot, 0, size);
    // None still counts as free, so the claim lasts only once the constructor stores its own type.
    // Until then another claim would get the same memory and clear it, while a constructor that
    // fails before that point leaves the slot usable.
    base->type = &ov_type_NoneType;
    return slot;
}

primary_display_t *allocate_display(void) {
    return (primary_display_t *)claim(&displays[0], sizeof(displays[0]));
}

// For constructors that cannot go on without a slot: returns a cleared one or raises RuntimeError.
primary_display_t *allocate_display_or_raise(void) {
    primary_display_t *d = allocate_display();
    if (d == nullptr) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Too many displays"));
    }
    return d;
}

primary_display_bus_t *allocate_display_bus(void) {
    return (primary_display_bus_t *)claim(&display_buses[0], sizeof(display_buses[0]));
}

primary_display_bus_t *allocate_display_bus_or_raise(void) {
    primary_display_bus_t *b = allocate_display_bus();
    if (b == nullptr) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Too many display busses; forgot displayio.release_displays() ?"));
    }
    return b;
}

void displayio_free_display_bus(void *obj) {
    // Compares addresses, so an object that is not in the slot is ignored. This just marks the
    // slot free; no deinit runs here.
    if (obj == &display_buses[0]) {
        display_buses[0].base.type = &ov_type_NoneType;
    }
}

void displayio_background(void) {
    // Skips drawing when an interrupt or a reload is pending, so that a refresh does not hold it
    // up.
    if (ov_hal_is_interrupted() || autoreload_ready()) {
        return;
    }
    // A free slot has type null or None, matches no branch and costs nothing more.
    const ov_obj_type_t *type = displays[0].base.type;
    if (type == &busdisplay_busdisplay_type) {
        busdisplay_busdisplay_background(&displays[0].display);
    } else if (type == &framebufferio_framebufferdisplay_type) {
        framebufferio_framebufferdisplay_background(&displays[0].framebuffer_display);
    } else if (type == &epaperdisplay_epaperdisplay_type) {
        epaperdisplay_epaperdisplay_background(&displays[0].epaper_display);
    }
}

// Runs the deinit that fits the type, then marks the slot free whatever the deinit did to the
// type. An empty slot passes straight through.
static void release_bus(void) {
    const ov_obj_type_t *type = display_buses[0].base.type;
    if (type == &fourwire_fourwire_type) {
        common_hal_fourwire_fourwire_deinit(&display_buses[0].fourwire_bus);
    } else if (type == &i2cdisplaybus_i2cdisplaybus_type) {
        // The Sharp framebuffer below sits in the bus slot, although a framebuffer display is what
        // shows it.
        common_hal_i2cdisplaybus_i2cdisplaybus_deinit(&display_buses[0].i2cdisplay_bus);
    } else if (type == &sharpdisplay_framebuffer_type) {
        common_hal_sharpdisplay_framebuffer_deinit(&display_buses[0].sharpdisplay);
    }
    display_buses[0].base.type = &ov_type_NoneType;
}

void common_hal_displayio_release_displays(void) {
    // Cleared first, so nothing finds a primary display while it is being torn down.
    primary_display_number = -1;
    const ov_obj_type_t *type = displays[0].base.type;
    if (type == &busdisplay_busdisplay_type) {
        release_busdisplay(&displays[0].display);
    } else if (type == &framebufferio_framebufferdisplay_type) {
        release_framebufferdisplay(&displays[0].framebuffer_display);
    } else if (type == &epaperdisplay_epaperdisplay_type) {
        release_epaperdisplay(&displays[0].epaper_display);
    }
    displays[0].base.type = &ov_type_NoneType;
    // The bus goes after the display, because releasing a display may still need the bus it draws
    // through.
    release_bus();
    supervisor_stop_terminal();
}

// Unlike a release, this keeps live objects in their slots and leaves the primary display as it
// was, so a display can go on showing the terminal between runs.
void reset_displays(void) {
    const ov_obj_type_t *type = display_buses[0].base.type;
    if (type == &fourwire_fourwire_type) {
        fourwire_fourwire_reset(&display_buses[0].fourwire_bus);
    } else if (type == &i2cdisplaybus_i2cdisplaybus_type) {
        i2cdisplaybus_i2cdisplaybus_reset(&display_buses[0].i2cdisplay_bus);
    } else if (type == &sharpdisplay_framebuffer_type) {
        // A slot that was never used moves from null to None, the same free state a release
        // leaves.
        sharpdisplay_framebuffer_reset(&display_buses[0].sharpdisplay);
    } else if (type == nullptr) {
        display_buses[0].base.type = &ov_type_NoneType;
    }
    // The display is reset after its bus, the reverse of the order in a release.
    if (displays[0].base.type == &busdisplay_busdisplay_type) {
        reset_busdisplay(&displays[0].display);
    } else if (displays[0].base.type == &framebufferio_framebufferdisplay_type) {
        framebufferio_framebufferdisplay_reset(&displays[0].framebuffer_display);
    } else if (displays[0].base.type == &epaperdisplay_epaperdisplay_type) {
        epaperdisplay_epaperdisplay_reset(&displays[0].epaper_display);
    } else if (displays[0].base.type == nullptr) {
        displays[0].base.type = &ov_type_NoneType;
    }
}

// The slots are outside the collected heap, so the collector does not find the pointers in them by
// itself. Each live object reports its own here; a new kind of display or bus needs a branch as
// well, or its heap objects may be freed while in use.
void displayio_gc_collect(void) {
    if (displays[0].base.type == &busdisplay_busdisplay_type) {
        busdisplay_busdisplay_collect_ptrs(&displays[0].display);
    } else if (displays[0].base.type == &framebufferio_framebufferdisplay_type) {
        framebufferio_framebufferdisplay_collect_ptrs(&displays[0].framebuffer_display);
    } else if (displays[0].base.type == &epaperdisplay_epaperdisplay_type) {
        epaperdisplay_epaperdisplay_collect_ptrs(&displays[0].epaper_display);
    }
    const ov_obj_type_t *type = display_buses[0].base.type;
    if (type == &fourwire_fourwire_type) {
        common_hal_fourwire_fourwire_collect_ptrs(OV_OBJ_FROM_PTR(&display_buses[0]));
    } else if (type == &i2cdisplaybus_i2cdisplaybus_type) {
        common_hal_i2cdisplaybus_i2cdisplaybus_collect_ptrs(OV_OBJ_FROM_PTR(&display_buses[0]));
    } else if (type == &sharpdisplay_framebuffer_type) {
        sharpdisplay_framebuffer_collect(&display_buses[0].sharpdisplay);
    }
}

ov_obj_t common_hal_displayio_get_primary_display(void) {
    // The index alone is not enough: the slot may have been freed since it was set, and then the
    // answer is None.
    if (primary_display_number == 0 && !slot_free(&displays[0].base)) {
        return OV_OBJ_FROM_PTR(&displays[0]);
    }
    return ov_const_none;
}

void common_hal_displayio_set_primary_display(ov_obj_t new_primary_display) {
    // None clears the choice, but leaves the same -1 that auto_primary_display looks for, so a
    // later call to that function can pick the display again.
    if (new_primary_display == ov_const_none) {
        primary_display_number = -1;
        return;
    }
    // Accepts nothing but the object in the slot, compared by identity. The free check comes
    // first, so a stale reference to a released display is refused although its address still
    // matches.
    if (slot_free(&displays[0].base) || new_primary_display != OV_OBJ_FROM_PTR(&displays[0])) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), OV_QSTR_Display,
            OV_QSTR_AnyDisplay, OV_QSTR_None, (qstr)ov_obj_get_type_qstr(new_primary_display));
    }
    primary_display_number = 0;
}

void common_hal_displayio_auto_primary_display(void) {
    // Fills in a default without replacing a choice already made, and does nothing while the slot
    // is free, so it has to run after the display's type has been set.
    if (primary_display_number == -1 && !slot_free(&displays[0].base)) {
        primary_display_number = 0;
    }
}
