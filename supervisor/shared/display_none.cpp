// The run cycle's display calls in a build without displays: weak, so that the display
// registry's own take their place when an image carries it.
#include "supervisor/shared/display_hooks.h"

__attribute__((weak)) void common_hal_displayio_auto_primary_display(void) {
}

__attribute__((weak)) void reset_displays(void) {
}

__attribute__((weak)) void displayio_background(void) {
}

__attribute__((weak)) void displayio_gc_collect(void) {
}

uint32_t maybe_refresh_epaperdisplay(void) {
    return 0;
}
