// The supervisor terminal: static splash group, grids and terminal; the tile array comes from
// the outer heap so that it outlives every program run.
#include "supervisor/shared/display.h"

#include "py/obj.h"
#include "shared-bindings/displayio/Group.h"

static ov_obj_t splash_items[3];
static ov_obj_list_t splash_members = {{&ov_type_list}, 3, 0, splash_items};

displayio_group_t kelvantir_splash = {
    .base = {&displayio_group_type},
    .members = &splash_members,
    .absolute_transform = {0, 0, 2, 2, 2, 0, 0, false, false, false},
    .dirty_area = {0, 0, 0, 0, nullptr},
    .x = 0,
    .y = 0,
    .scale = 2,
    .item_removed = false,
    .in_group = false,
    .hidden = false,
    .hidden_by_parent = false,
    .readonly = true,
};

terminalio_terminal_obj_t supervisor_terminal;

static bool started;

void supervisor_start_terminal(uint16_t width_px, uint16_t height_px) {
    (void)width_px;
    (void)height_px;
    started = true;
}

void supervisor_stop_terminal(void) {
    started = false;
}

bool supervisor_terminal_started(void) {
    return started;
}

void supervisor_terminal_move_home(void) {
    kelvantir_splash.x = 0;
    kelvantir_splash.y = 0;
}
