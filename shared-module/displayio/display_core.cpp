// The display core: rotation transform, root group, refresh bookkeeping and the alignment of
// refresh rectangles to the bytes a panel packs its pixels in.
#include "shared-module/displayio/display_core.h"

#include <string.h>

#include "py/gc.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/tick.h"

// Keeps the state a panel display shares whatever its kind: size, rotation, pixel format, root
// group and refresh timing. Rotation becomes a transform that is handed to the root group, so the
// group's drawing lands in panel coordinates. A refresh runs from start_refresh through
// get_refresh_areas, clip_area, plan_strips and one start_strip and fill_area per strip, and ends
// in finish_refresh, which clears the flags that the start and a root change set. Manual refreshes
// can first be paced against last_refresh, which both ends of a refresh stamp.
void displayio_display_core_construct(displayio_display_core_t *self, uint16_t width, uint16_t height,
    uint16_t rotation, uint16_t color_depth, bool grayscale, bool pixels_in_byte_share_row,
    uint8_t bytes_per_cell, bool reverse_pixels_in_byte, bool reverse_bytes_in_word) {
    memset(&self->colorspace, 0, sizeof(self->colorspace));
    self->colorspace.depth = (uint8_t)color_depth;
    self->colorspace.grayscale = grayscale;
    // Depth 1 gives 7 and depth 4 gives 4; the value is meaningful up to depth 8.
    self->colorspace.grayscale_bit = (uint8_t)(8 - color_depth);
    self->colorspace.pixels_in_byte_share_row = pixels_in_byte_share_row;
    self->colorspace.bytes_per_cell = bytes_per_cell;
    self->colorspace.reverse_pixels_in_byte = reverse_pixels_in_byte;
    self->colorspace.reverse_bytes_in_word = reverse_bytes_in_word;
    self->colorspace.dither = false;
    self->current_group = nullptr;
    self->last_refresh = 0;
    // Set from the start so that the first refresh covers the whole panel rather than just changed
    // areas.
    self->full_refresh = true;
    self->refresh_in_progress = false;
    // The terminal gets the size from the arguments because the fields are not filled in until the
    // next lines.
    supervisor_start_terminal(width, height);
    self->width = width;
    self->height = height;
    // Needs width and height already stored, since the transform and the panel area are computed
    // from them.
    displayio_display_core_set_rotation(self, rotation);
}

// Rebuilds the transform and the panel area from scratch, taking width and height as already
// logical for this rotation. It neither swaps the size nor tells the root group; change_rotation
// does both around this call.
void displayio_display_core_set_rotation(displayio_display_core_t *self, int rotation) {
    rotation %= 360;  // C's remainder keeps the dividend's sign, as the property has always done
    self->rotation = (uint16_t)rotation;
    displayio_buffer_transform_t *t = &self->transform;
    t->x = 0;
    t->y = 0;
    t->dx = 1;
    t->dy = 1;
    t->scale = 1;
    t->mirror_x = false;
    t->mirror_y = false;
    t->transpose_xy = false;
    if (rotation == 180) {
        t->mirror_x = true;
        t->mirror_y = true;
    } else if (rotation == 270) {
        t->transpose_xy = true;
        t->mirror_y = true;
    } else if (rotation != 0) {
        t->transpose_xy = true;
        t->mirror_x = true;
    }
    // Undoes the logical swap, so area stays in panel coordinates. A 320 by 240 panel at rotation
    // 90 has logical width 240 and height 320; transposing takes w from the height, 320, and h
    // from the width, 240.
    uint16_t w = t->transpose_xy ? self->height : self->width;
    uint16_t h = t->transpose_xy ? self->width : self->height;
    self->area.x1 = 0;
    self->area.y1 = 0;
    self->area.x2 = (int16_t)w;
    self->area.y2 = (int16_t)h;
    self->area.next = nullptr;
    t->width = w;
    t->height = h;
    // A mirrored axis starts at its far end and steps backwards: with w at 320, x becomes 320 and
    // dx -1.
    if (t->mirror_x) {
        t->x = w;
        t->dx = -1;
    }
    if (t->mirror_y) {
        t->y = h;
        t->dy = -1;
    }
}

// Whether set_rotation gives this rotation a transposed transform (every value but 0 and 180).
static bool transposed(int rotation) {
    rotation %= 360;
    return rotation != 0 && rotation != 180;
}

void displayio_display_core_change_rotation(displayio_display_core_t *self, int rotation) {
    // The panel size is fixed; what the user sees turns with the rotation.
    if (transposed((int16_t)self->rotation) != transposed(rotation)) {
        uint16_t tmp = self->width;
        self->width = self->height;
        self->height = tmp;
    }
    displayio_display_core_set_rotation(self, rotation);
    supervisor_stop_terminal();
    supervisor_start_terminal(self->width, self->height);
    // The group was given the old transform when it became root, so it has to be handed the
    // rebuilt one.
    if (self->current_group != nullptr) {
        displayio_group_update_transform(self->current_group, &self->transform);
    }
}

bool displayio_display_core_set_root_group(displayio_display_core_t *self, displayio_group_t *root_group) {
    // Setting the current root again, or null when there is none, succeeds without forcing a full
    // refresh.
    if (root_group == self->current_group) {
        return true;
    }
    // Checked before anything is changed, so a refused group leaves the old root attached and on
    // show.
    if (root_group != nullptr && root_group->in_group) {
        return false;
    }
    // A null transform detaches the old root before the new one is attached.
    if (self->current_group != nullptr) {
        displayio_group_update_transform(self->current_group, nullptr);
    }
    if (root_group != nullptr) {
        displayio_group_update_transform(root_group, &self->transform);
    }
    self->current_group = root_group;
    // What the old root drew may lie outside the new one's changed areas, so the next refresh has
    // to cover the whole panel. This also applies when the root becomes null.
    self->full_refresh = true;
    return true;
}

// Works as a simple lock: false means a refresh is already running. A caller that gets true must
// end with finish_refresh, or later starts keep being refused.
bool displayio_display_core_start_refresh(displayio_display_core_t *self) {
    if (self->refresh_in_progress) {
        return false;
    }
    self->refresh_in_progress = true;
    self->last_refresh = supervisor_ticks_ms64();
    return true;
}

void displayio_display_core_finish_refresh(displayio_display_core_t *self) {
    // The group is told first that its changes have been sent; after that, get_refresh_areas
    // reports just what changes from then on.
    if (self->current_group != nullptr) {
        displayio_group_finish_refresh(self->current_group);
    }
    self->full_refresh = false;
    self->refresh_in_progress = false;
    self->last_refresh = supervisor_ticks_ms64();
}

// Returns a linked list, or null when there is nothing to send. For a full refresh the node is the
// core's own area, so callers must not change or free it; its next pointer is cleared so that the
// list ends there.
const displayio_area_t *displayio_display_core_get_refresh_areas(displayio_display_core_t *self) {
    if (self->full_refresh) {
        self->area.next = nullptr;
        return &self->area;
    }
    if (self->current_group == nullptr) {
        return nullptr;
    }
    return displayio_group_get_refresh_areas(self->current_group, nullptr);
}

// Adding m before the second remainder keeps the result right for negative values, where C's % is
// negative or zero. For v = -3 and m = 8 the inner sum is 5, so the result is -8.
static int16_t round_down(int16_t v, int m) {
    return (int16_t)(v - (((v % m) + m) % m));
}

// Uses the same non-negative remainder: 13 with m = 8 leaves 5 and goes up to 16, while 16 leaves
// 0 and stays.
static int16_t round_up(int16_t v, int m) {
    int r = ((v % m) + m) % m;
    return r == 0 ? v : (int16_t)(v + (m - r));
}

bool displayio_display_core_clip_area(displayio_display_core_t *self, const displayio_area_t *area,
    displayio_area_t *clipped) {
    if (!displayio_area_compute_overlap(area, &self->area, clipped)) {
        return false;
    }
    const _displayio_colorspace_t *cs = &self->colorspace;
    if (cs->depth < 8) {
        // Pixels in one addressable cell: depth 1 with one byte per cell gives 8, with two bytes
        // 16. A bytes_per_cell of 0 counts as 1.
        int ppb = (8 / cs->depth) * (cs->bytes_per_cell ? cs->bytes_per_cell : 1);
        // Widens along the axis that a byte's pixels run on. This comes after the overlap, so the
        // result can reach past the panel edge: with 8 pixels per cell, an x2 of 122 becomes 128.
        if (cs->pixels_in_byte_share_row) {
            clipped->x1 = round_down(clipped->x1, ppb);
            clipped->x2 = round_up(clipped->x2, ppb);
        } else {
            clipped->y1 = round_down(clipped->y1, ppb);
            clipped->y2 = round_up(clipped->y2, ppb);
        }
    }
    return true;
}

bool displayio_display_core_fill_area(displayio_display_core_t *self, displayio_area_t *area,
    uint32_t *mask, uint32_t *buffer) {
    if (self->current_group == nullptr) {
        return false;
    }
    return displayio_group_fill_area(self->current_group, &self->colorspace, area, mask, buffer);
}

// Detaches the root group and forgets it, so later calls to fill_area or collect_ptrs find no
// group to use. Calling it twice does no harm.
void release_display_core(displayio_display_core_t *self) {
    if (self->current_group != nullptr) {
        displayio_group_update_transform(self->current_group, nullptr);
    }
    self->current_group = nullptr;
}

// The core can live outside the collected heap, where the collector would not find this pointer by
// itself; without this call the root group could be freed while on show.
void displayio_display_core_collect_ptrs(displayio_display_core_t *self) {
    if (self->current_group != nullptr) {
        gc_collect_ptr(self->current_group);
    }
}

uint16_t displayio_display_core_get_width(displayio_display_core_t *self) {
    return self->width;
}

uint16_t displayio_display_core_get_height(displayio_display_core_t *self) {
    return self->height;
}

// Skips clip_area, so the row is not widened to whole bytes. Note that buffer and mask come in the
// opposite order to fill_area.
void displayio_display_core_fill_row(displayio_display_core_t *self, uint16_t y, uint32_t *buffer, uint32_t *mask) {
    displayio_area_t row = {
        .x1 = 0,
        .y1 = (int16_t)y,
        .x2 = (int16_t)self->width,
        .y2 = (int16_t)(y + 1),
        .next = nullptr,
    };
    displayio_display_core_fill_area(self, &row, mask, buffer);
}

void displayio_display_core_show_terminal_group(displayio_display_core_t *self) {
    if (!kelvantir_splash.in_group) {
        displayio_display_core_set_root_group(self, &kelvantir_splash);
    }
}

void displayio_display_core_restart_terminal(displayio_display_core_t *self) {
    // The cursor goes home before the terminal is stopped and started again at the current logical
    // size.
    supervisor_terminal_move_home();
    supervisor_stop_terminal();
    supervisor_start_terminal(self->width, self->height);
    displayio_display_core_show_terminal_group(self);
}

void displayio_display_core_release_pin(digitalio_digitalinout_obj_t *io) {
    // The type check makes a second call harmless, because the first one leaves the type as None.
    if (io->base.type == &digitalio_digitalinout_type) {
        // Read before the deinit, which may clear the field; the pin is still needed for the reset
        // afterwards.
        const mcu_pin_obj_t *pin = io->pin;
        common_hal_digitalio_digitalinout_deinit(io);
        if (pin != nullptr) {
            common_hal_reset_pin(pin);
        }
    }
    io->base.type = &ov_type_NoneType;
}

void displayio_display_core_set_auto_refresh(bool *auto_refresh, bool *first_manual_refresh, bool value) {
    *first_manual_refresh = !value;
    // The tick is switched only on a real change, so enables and disables stay paired when the
    // same value is set twice.
    if (value != *auto_refresh) {
        if (value) {
            supervisor_enable_tick();
        } else {
            supervisor_disable_tick();
        }
    }
    *auto_refresh = value;
}

bool displayio_display_core_frame_due(const displayio_display_core_t *self, bool auto_refresh, uint16_t ms_per_frame) {
    // Strictly more than one frame: with 16 ms per frame, a display is due from 17 ms on.
    return auto_refresh && supervisor_ticks_ms64() - self->last_refresh > ms_per_frame;
}

static bool pace_frame(displayio_display_core_t *self, bool paced, uint64_t *last_refresh_call,
    uint32_t target_ms_per_frame, uint32_t maximum_ms_per_real_frame) {
    uint64_t now = supervisor_ticks_ms64();
    if (!paced || target_ms_per_frame == DISPLAYIO_NO_FRAME_LIMIT) {
        // Every manual refresh is a call the next paced one is measured from.
        *last_refresh_call = now;
        return true;
    }
    // Two clocks are in use: since_real runs from the last refresh that was drawn, since_call from
    // the last request, drawn or dropped.
    uint64_t since_real = now - self->last_refresh;
    if (since_real > maximum_ms_per_real_frame) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Below minimum frame rate"));
    }
    uint64_t since_call = now - *last_refresh_call;
    *last_refresh_call = now;
    // The call time is already updated here, so a dropped frame restarts the measure and a prompt
    // next call can be drawn.
    if (since_call > target_ms_per_frame) {
        return false;
    }
    // Waits for the next multiple of the frame time since the last real refresh. With a target of
    // 50 and 120 ms since that refresh, 120 % 50 is 20, so the wait is 30 ms from this call.
    uint64_t remaining = target_ms_per_frame - (since_real % target_ms_per_frame);
    while (supervisor_ticks_ms64() - *last_refresh_call < remaining) {
        background_callback_run_all();
    }
    return true;
}

bool displayio_display_core_pace_frame(displayio_display_core_t *self, bool auto_refresh, bool *first_manual_refresh,
    uint64_t *last_refresh_call, uint32_t target_ms_per_frame, uint32_t maximum_ms_per_real_frame) {
    // A dropped frame returns before the flag is cleared; in practice the first manual refresh is
    // unpaced and is not dropped.
    if (!pace_frame(self, !auto_refresh && !*first_manual_refresh, last_refresh_call, target_ms_per_frame,
        maximum_ms_per_real_frame)) {
        return false;
    }
    *first_manual_refresh = false;
    return true;
}

void displayio_display_core_plan_strips(const displayio_display_core_t *self, const displayio_area_t *clipped,
    bool pages, displayio_strip_plan_t *plan) {
    const _displayio_colorspace_t *cs = &self->colorspace;
    uint32_t depth = cs->depth;
    uint32_t pixels_per_word = depth >= 32 ? 1 : 32 / depth;
    uint32_t width = displayio_area_width(clipped);
    uint32_t height = displayio_area_height(clipped);
    uint32_t pixels_per_strip = displayio_area_size(clipped);
    plan->rows = height;
    plan->count = 1;
    plan->buffer_words = DISPLAYIO_STRIP_BUFFER_WORDS;
    if (pages) {
        plan->rows = 8;
        // Whole pages only, so the height should be a multiple of 8; clip_area sees to that at
        // depth 1 when a byte's pixels share a column.
        plan->count = height / 8;
        pixels_per_strip = 8 * width;
    } else if (pixels_per_strip > DISPLAYIO_STRIP_BUFFER_WORDS * pixels_per_word) {
        // At depth 16 two pixels fit a word, so the buffer holds 256. An area 128 wide gets 2 rows
        // per strip; one 320 wide gets 0, raised to 1, and then needs 160 words, more than the
        // stack buffer has.
        uint32_t rows = DISPLAYIO_STRIP_BUFFER_WORDS * pixels_per_word / width;
        if (rows == 0) {
            rows = 1;
        }
        if (depth < 8 && !cs->pixels_in_byte_share_row) {
            uint32_t pixels_per_byte = 8 / depth;
            if (rows % pixels_per_byte != 0) {
                rows -= rows % pixels_per_byte;
            }
        }
        plan->rows = rows;
        // Rounded up so that leftover rows get a strip of their own; start_strip cuts that one
        // short.
        plan->count = (height + rows - 1) / rows;
        pixels_per_strip = rows * width;
        plan->buffer_words = (pixels_per_strip + pixels_per_word - 1) / pixels_per_word;
    }
    // One bit per pixel, plus a spare word that covers a partial last word: 320 pixels take 11
    // words.
    plan->mask_words = pixels_per_strip / 32 + 1;
}

// The pointers may refer to arrays inside the struct itself, so it must not be copied or moved
// after this call.
bool displayio_strip_buffers_init(displayio_strip_buffers_t *self, const displayio_strip_plan_t *plan) {
    self->buffer = self->stack_buffer;
    self->mask = self->stack_mask;
    if (plan->buffer_words > DISPLAYIO_STRIP_BUFFER_WORDS || plan->mask_words > DISPLAYIO_STRIP_BUFFER_WORDS + 1) {
        // Pixels and mask share one block, the mask right behind the pixels. Needing 160 and 11
        // words allocates 684 bytes.
        self->buffer = (uint32_t *)port_malloc((plan->buffer_words + plan->mask_words) * 4, false);
        if (self->buffer == nullptr) {
            return false;
        }
        self->mask = self->buffer + plan->buffer_words;
    }
    return true;
}

void displayio_strip_buffers_release(displayio_strip_buffers_t *self) {
    // One free covers the mask too, as it lies in the same block. Pointing back at the stack
    // buffer makes a second release do nothing.
    if (self->buffer != self->stack_buffer) {
        port_free(self->buffer);
    }
    self->buffer = self->stack_buffer;
}

bool displayio_display_core_start_strip(const displayio_strip_plan_t *plan, const displayio_area_t *clipped,
    uint32_t j, displayio_strip_buffers_t *buffers, displayio_area_t *strip) {
    if (j >= plan->count) {
        return false;
    }
    strip->x1 = clipped->x1;
    strip->y1 = (int16_t)(clipped->y1 + plan->rows * j);
    strip->x2 = clipped->x2;
    strip->y2 = (int16_t)(clipped->y1 + plan->rows * (j + 1));
    strip->next = nullptr;
    // The last strip can hold fewer rows: 5 rows in strips of 2 give a third strip of 1.
    if (strip->y2 > clipped->y2) {
        strip->y2 = clipped->y2;
    }
    if (strip->y2 <= strip->y1) {
        return false;
    }
    // Strips reuse the same buffers, so old mask bits would make pixels of the previous strip
    // count as already drawn.
    memset(buffers->mask, 0, plan->mask_words * sizeof(uint32_t));
    memset(buffers->buffer, 0, plan->buffer_words * sizeof(uint32_t));
    return true;
}
