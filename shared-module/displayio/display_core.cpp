// The display core: rotation transform, root group, refresh bookkeeping and the alignment of
// refresh rectangles to the bytes a panel packs its pixels in.
#include "shared-module/displayio/display_core.h"

#include <string.h>

#include "py/gc.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/tick.h"

void displayio_display_core_construct(displayio_display_core_t *self, uint16_t width, uint16_t height,
    uint16_t rotation, uint16_t color_depth, bool grayscale, bool pixels_in_byte_share_row,
    uint8_t bytes_per_cell, bool reverse_pixels_in_byte, bool reverse_bytes_in_word) {
    memset(&self->colorspace, 0, sizeof(self->colorspace));
    self->colorspace.depth = (uint8_t)color_depth;
    self->colorspace.grayscale = grayscale;
    self->colorspace.grayscale_bit = (uint8_t)(8 - color_depth);
    self->colorspace.pixels_in_byte_share_row = pixels_in_byte_share_row;
    self->colorspace.bytes_per_cell = bytes_per_cell;
    self->colorspace.reverse_pixels_in_byte = reverse_pixels_in_byte;
    self->colorspace.reverse_bytes_in_word = reverse_bytes_in_word;
    self->colorspace.dither = false;
    self->current_group = nullptr;
    self->last_refresh = 0;
    self->full_refresh = true;
    self->refresh_in_progress = false;
    supervisor_start_terminal(width, height);
    self->width = width;
    self->height = height;
    displayio_display_core_set_rotation(self, rotation);
}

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
    uint16_t w = t->transpose_xy ? self->height : self->width;
    uint16_t h = t->transpose_xy ? self->width : self->height;
    self->area.x1 = 0;
    self->area.y1 = 0;
    self->area.x2 = (int16_t)w;
    self->area.y2 = (int16_t)h;
    self->area.next = nullptr;
    t->width = w;
    t->height = h;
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
    if (self->current_group != nullptr) {
        displayio_group_update_transform(self->current_group, &self->transform);
    }
}

bool displayio_display_core_set_root_group(displayio_display_core_t *self, displayio_group_t *root_group) {
    if (root_group == self->current_group) {
        return true;
    }
    if (root_group != nullptr && root_group->in_group) {
        return false;
    }
    if (self->current_group != nullptr) {
        displayio_group_update_transform(self->current_group, nullptr);
    }
    if (root_group != nullptr) {
        displayio_group_update_transform(root_group, &self->transform);
    }
    self->current_group = root_group;
    self->full_refresh = true;
    return true;
}

bool displayio_display_core_start_refresh(displayio_display_core_t *self) {
    if (self->refresh_in_progress) {
        return false;
    }
    self->refresh_in_progress = true;
    self->last_refresh = supervisor_ticks_ms64();
    return true;
}

void displayio_display_core_finish_refresh(displayio_display_core_t *self) {
    if (self->current_group != nullptr) {
        displayio_group_finish_refresh(self->current_group);
    }
    self->full_refresh = false;
    self->refresh_in_progress = false;
    self->last_refresh = supervisor_ticks_ms64();
}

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

static int16_t round_down(int16_t v, int m) {
    return (int16_t)(v - (((v % m) + m) % m));
}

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
        int ppb = (8 / cs->depth) * (cs->bytes_per_cell ? cs->bytes_per_cell : 1);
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

void release_display_core(displayio_display_core_t *self) {
    if (self->current_group != nullptr) {
        displayio_group_update_transform(self->current_group, nullptr);
    }
    self->current_group = nullptr;
}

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
