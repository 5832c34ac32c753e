// The run cycle's display calls in a build without displays. Replaced by the display core.
#include "supervisor/shared/display_hooks.h"

void common_hal_displayio_auto_primary_display(void) {
}

void reset_displays(void) {
}

void displayio_background(void) {
}

uint32_t maybe_refresh_epaperdisplay(void) {
    return 0;
}
