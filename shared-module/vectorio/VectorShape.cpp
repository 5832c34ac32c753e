// Vector shapes: screen areas from the shape's geometry and the group transform, change
// tracking, and rendering by asking the shape pixel by pixel.
#include "py/runtime.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/vectorio/VectorShape.h"

// Places a geometric shape on screen, tracks which areas need redrawing, and paints its pixels
// into a display buffer. Geometry comes through the function pointers in ishape, colour from the
// pixel shader. Changes end in set_dirty, which refreshes current_area and adds the place left
// behind to ephemeral_dirty_area. A refresh then collects areas with get_refresh_areas, draws with
// fill_area and clears the tracking with finish_refresh. The drawing code reaches these functions
// through the table at the end.
static inline vectorio_vector_shape_t *native_shape(ov_obj_t self_in) {
    return (vectorio_vector_shape_t *)OV_OBJ_TO_PTR(self_in);
}

// The shape's area on screen: its own area placed at its position through the group transform.
// An axis with a negative step is mirrored; the group scale moves the shape but keeps its size.
static void screen_area(vectorio_vector_shape_t *self, displayio_area_t *out) {
    self->ishape.get_area(self->ishape.shape, out);
    const displayio_buffer_transform_t *t = self->absolute_transform;
    int16_t ox, oy;
    if (!t->transpose_xy) {
        ox = (int16_t)(t->x + t->dx * self->x);
        oy = (int16_t)(t->y + t->dy * self->y);
        // Mirroring sends shape pixel p to ox - p - 1. With ox = 10, bounds 0 to 4 become 1 and -3
        // with ox = 9, which after ordering and shifting gives 6 to 10, that is pixels 6 to 9.
        if (t->dx <= 0) {
            out->x1 = (int16_t)(1 - out->x1);
            out->x2 = (int16_t)(1 - out->x2);
            ox = (int16_t)(ox - 1);
        }
        if (t->dy <= 0) {
            out->y1 = (int16_t)(1 - out->y1);
            out->y2 = (int16_t)(1 - out->y2);
            oy = (int16_t)(oy - 1);
        }
    } else {
        // With the axes transposed, the shape's y moves it along screen x, so dx mirrors the y
        // bounds; the two axes are swapped only after that.
        ox = (int16_t)(t->x + t->dx * self->y);
        oy = (int16_t)(t->y + t->dy * self->x);
        if (t->dx <= 0) {
            out->y1 = (int16_t)(1 - out->y1);
            out->y2 = (int16_t)(1 - out->y2);
            ox = (int16_t)(ox - 1);
        }
        if (t->dy <= 0) {
            out->x1 = (int16_t)(1 - out->x1);
            out->x2 = (int16_t)(1 - out->x2);
            oy = (int16_t)(oy - 1);
        }
        int16_t tmp = out->x1;
        out->x1 = out->y1;
        out->y1 = tmp;
        tmp = out->x2;
        out->x2 = out->y2;
        out->y2 = tmp;
    }
    // Mirrored bounds come out in reverse order and must be put right before they are used as an
    // area.
    displayio_area_canon(out);
    displayio_area_shift(out, ox, oy);
}

// Screen pixel (x, y) in shape coordinates.
static void screen_to_shape(const vectorio_vector_shape_t *self, int32_t x, int32_t y, int16_t *sx, int16_t *sy) {
    const displayio_buffer_transform_t *t = self->absolute_transform;
    int32_t px, py;
    if (!t->transpose_xy) {
        // This must remain the exact inverse of the placement in screen_area, or pixels would be
        // looked up outside the computed bounds.
        px = x - (int16_t)t->x - self->x * t->dx;
        py = y - (int16_t)t->y - self->y * t->dy;
        if (t->dx <= 0) {
            // Matches the mirrored bounds: with the origin at 10, screen x 9 gives -1 and then
            // shape x 0, and screen x 6 gives -4 and then 3.
            px = -px - 1;
        }
        if (t->dy <= 0) {
            py = -py - 1;
        }
    } else {
        // Transposed, so the shape's x is recovered from screen y, and each mirror test applies to
        // the other axis.
        px = y - (int16_t)t->y - self->x * t->dy;
        py = x - (int16_t)t->x - self->y * t->dx;
        if (t->dx <= 0) {
            py = -py - 1;
        }
        if (t->dy <= 0) {
            px = -px - 1;
        }
    }
    *sx = (int16_t)px;
    *sy = (int16_t)py;
}

void common_hal_vectorio_vector_shape_construct(vectorio_vector_shape_t *self, const vectorio_ishape_t *ishape,
    ov_obj_t pixel_shader, int32_t x, int32_t y) {
    self->ishape = *ishape;
    self->pixel_shader = pixel_shader;
    self->x = (int16_t)x;
    self->y = (int16_t)y;
    // Stands in until a group supplies its own transform, so the area can be computed at once.
    self->absolute_transform = &displayio_null_transform;
    self->hidden = false;
    self->in_group = false;
    self->current_area_dirty = true;
    self->ephemeral_dirty_area = {0, 0, 0, 0, nullptr};
    // Reads the geometry, position and transform, so it has to follow their assignment.
    screen_area(self, &self->current_area);
    self->current_area.next = nullptr;
}

void common_hal_vectorio_vector_shape_set_dirty(ov_obj_t self_in) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    displayio_area_t now;
    screen_area(self, &now);
    // Several moves between two refreshes grow ephemeral_dirty_area into one box around the places
    // left, while current_area holds just the latest place.
    if (!displayio_area_equal(&now, &self->current_area)) {
        // The place it leaves must be redrawn too.
        displayio_area_union(&self->current_area, &self->ephemeral_dirty_area, &self->ephemeral_dirty_area);
        displayio_area_copy(&now, &self->current_area);
    }
    // Set even when the area is the same, since a new colour or outline can change pixels within
    // unchanged bounds.
    self->current_area_dirty = true;
}

// Tests the real outline, not the bounding box, with x and y in screen coordinates after the group
// transform.
bool common_hal_vectorio_vector_shape_contains(vectorio_vector_shape_t *self, ov_int_t x, ov_int_t y) {
    int16_t sx, sy;
    screen_to_shape(self, (int32_t)x, (int32_t)y, &sx, &sy);
    return self->ishape.get_pixel(self->ishape.shape, sx, sy) != 0;
}

ov_int_t common_hal_vectorio_vector_shape_get_x(vectorio_vector_shape_t *self) {
    return self->x;
}

void common_hal_vectorio_vector_shape_set_x(vectorio_vector_shape_t *self, ov_int_t x) {
    // An unchanged position returns early and causes no redraw.
    if (self->x == x) {
        return;
    }
    self->x = (int16_t)x;
    common_hal_vectorio_vector_shape_set_dirty(OV_OBJ_FROM_PTR(self));
}

ov_int_t common_hal_vectorio_vector_shape_get_y(vectorio_vector_shape_t *self) {
    return self->y;
}

void common_hal_vectorio_vector_shape_set_y(vectorio_vector_shape_t *self, ov_int_t y) {
    if (self->y == y) {
        return;
    }
    self->y = (int16_t)y;
    common_hal_vectorio_vector_shape_set_dirty(OV_OBJ_FROM_PTR(self));
}

void common_hal_vectorio_vector_shape_set_location(vectorio_vector_shape_t *self, ov_int_t x, ov_int_t y) {
    if (self->x == x && self->y == y) {
        return;
    }
    // Both coordinates change before the single set_dirty call, so no halfway position enters the
    // redrawn area.
    self->x = (int16_t)x;
    self->y = (int16_t)y;
    common_hal_vectorio_vector_shape_set_dirty(OV_OBJ_FROM_PTR(self));
}

bool common_hal_vectorio_vector_shape_get_hidden(vectorio_vector_shape_t *self) {
    return self->hidden;
}

void common_hal_vectorio_vector_shape_set_hidden(vectorio_vector_shape_t *self, bool hidden) {
    self->hidden = hidden;
    // Hiding needs a redraw as well: fill_area then draws nothing here, and the layers below can
    // fill the area.
    common_hal_vectorio_vector_shape_set_dirty(OV_OBJ_FROM_PTR(self));
}

ov_obj_t common_hal_vectorio_vector_shape_get_pixel_shader(vectorio_vector_shape_t *self) {
    return self->pixel_shader;
}

void common_hal_vectorio_vector_shape_set_pixel_shader(vectorio_vector_shape_t *self, ov_obj_t pixel_shader) {
    self->pixel_shader = pixel_shader;
    common_hal_vectorio_vector_shape_set_dirty(OV_OBJ_FROM_PTR(self));
}

static bool shader_needs_refresh(ov_obj_t shader) {
    if (ov_obj_is_type(shader, &displayio_palette_type)) {
        return displayio_palette_needs_refresh((displayio_palette_t *)OV_OBJ_TO_PTR(shader));
    }
    if (ov_obj_is_type(shader, &displayio_colorconverter_type)) {
        return displayio_colorconverter_needs_refresh((displayio_colorconverter_t *)OV_OBJ_TO_PTR(shader));
    }
    return false;
}

// Draws the part of the shape inside area and returns true only if no pixel of area is left open,
// counting those already set in mask.
bool vectorio_vector_shape_fill_area(ov_obj_t self_in, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    if (self->hidden) {
        return false;
    }
    displayio_area_t overlap;
    if (!displayio_area_compute_overlap(area, &self->current_area, &overlap)) {
        return false;
    }
    // Only a starting assumption; a pixel outside the outline or a transparent one clears it
    // below.
    bool full_coverage = displayio_area_equal(area, &overlap);
    bool is_palette = ov_obj_is_type(self->pixel_shader, &displayio_palette_type);
    bool is_converter = ov_obj_is_type(self->pixel_shader, &displayio_colorconverter_type);
    int32_t area_width = displayio_area_width(area);
    displayio_input_pixel_t input_pixel = {};
    displayio_output_pixel_t output_pixel;
    for (int32_t y = overlap.y1; y < overlap.y2; y++) {
        // Mask and buffer are indexed row by row from the corner of area, not of the overlap. With
        // area starting at (10, 20) and 32 wide, pixel (12, 21) has k = 34, which is bit 2 of mask
        // word 1.
        int32_t row = (y - area->y1) * area_width;
        for (int32_t x = overlap.x1; x < overlap.x2; x++) {
            int32_t k = row + (x - area->x1);
            // An upper layer already drew this pixel.
            if ((mask[k / 32] & (1u << (k % 32))) != 0) {
                continue;
            }
            int16_t sx, sy;
            screen_to_shape(self, x, y, &sx, &sy);
            uint32_t value = self->ishape.get_pixel(self->ishape.shape, sx, sy);
            if (value == 0) {
                full_coverage = false;
                continue;
            }
            // Takes off the one that the shapes add to their colour index to keep 0 for outside.
            input_pixel.pixel = value - 1;
            input_pixel.x = (uint16_t)x;
            input_pixel.y = (uint16_t)y;
            input_pixel.tile_x = (uint16_t)x;
            input_pixel.tile_y = (uint16_t)y;
            output_pixel.pixel = 0;
            // Opaque unless the shader says otherwise; both fields are reset per pixel so nothing
            // carries over from the previous one.
            output_pixel.opaque = true;
            if (is_palette) {
                displayio_palette_get_color((displayio_palette_t *)OV_OBJ_TO_PTR(self->pixel_shader), colorspace,
                    &input_pixel, &output_pixel);
            } else if (is_converter) {
                displayio_colorconverter_convert((displayio_colorconverter_t *)OV_OBJ_TO_PTR(self->pixel_shader),
                    colorspace, &input_pixel, &output_pixel);
            } else {
                // With neither kind of shader, the colour index itself is written as the pixel
                // value.
                output_pixel.pixel = input_pixel.pixel;
            }
            if (!output_pixel.opaque) {
                // Transparent like a tile grid's pixel: the layers below show through.
                full_coverage = false;
                continue;
            }
            // Claimed only once the pixel is known to be opaque, because a set bit stops lower
            // layers from drawing here.
            mask[k / 32] |= 1u << (k % 32);
            displayio_store_native_pixel(colorspace, area, buffer, k, output_pixel.pixel);
        }
    }
    return full_coverage;
}

bool vectorio_vector_shape_get_dirty_area(ov_obj_t self_in, displayio_area_t *out_area) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    // Gives one box around the old and current places, whether or not a change is pending.
    displayio_area_union(&self->ephemeral_dirty_area, &self->current_area, out_area);
    return true;
}

void vectorio_vector_shape_update_transform(ov_obj_t self_in, const displayio_buffer_transform_t *group_transform) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    // The pointer is kept, not a copy, so the transform must outlive its use here, and a change to
    // its contents needs another call to recompute the area.
    self->absolute_transform = group_transform != nullptr ? group_transform : &displayio_null_transform;
    common_hal_vectorio_vector_shape_set_dirty(self_in);
}

void vectorio_vector_shape_finish_refresh(ov_obj_t self_in) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    // Forgets the places left behind and unlinks current_area, which may still point into the list
    // of the finished refresh.
    self->ephemeral_dirty_area = {0, 0, 0, 0, nullptr};
    self->current_area_dirty = false;
    self->current_area.next = nullptr;
    if (ov_obj_is_type(self->pixel_shader, &displayio_palette_type)) {
        displayio_palette_finish_refresh((displayio_palette_t *)OV_OBJ_TO_PTR(self->pixel_shader));
    } else if (ov_obj_is_type(self->pixel_shader, &displayio_colorconverter_type)) {
        displayio_colorconverter_finish_refresh((displayio_colorconverter_t *)OV_OBJ_TO_PTR(self->pixel_shader));
    }
}

// Puts the areas to redraw in front of tail and returns the new head. The list nodes are the
// shape's own members, so they must stay untouched until the refresh is finished.
displayio_area_t *vectorio_vector_shape_get_refresh_areas(ov_obj_t self_in, displayio_area_t *tail) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    displayio_area_t *ephemeral = &self->ephemeral_dirty_area;
    // A changed palette or converter counts like a changed shape, since it can recolour pixels
    // that have not moved.
    if (!self->current_area_dirty && !shader_needs_refresh(self->pixel_shader)) {
        if (displayio_area_empty(ephemeral)) {
            return tail;
        }
        ephemeral->next = tail;
        return ephemeral;
    }
    if (displayio_area_empty(ephemeral)) {
        // Records a redraw that was prompted by the shader alone.
        self->current_area_dirty = true;
        self->current_area.next = tail;
        return &self->current_area;
    }
    displayio_area_t overlap, joined;
    uint32_t overlap_size = displayio_area_compute_overlap(&self->current_area, ephemeral, &overlap)
        ? displayio_area_size(&overlap) : 0;
    displayio_area_union(&self->current_area, ephemeral, &joined);
    int64_t union_size = displayio_area_size(&joined);
    int64_t dirty_size = displayio_area_size(ephemeral);
    int64_t current_size = displayio_area_size(&self->current_area);
    // The bounding box redraws (union - dirty - current + overlap) pixels that changed neither way.
    int64_t waste = (int64_t)overlap_size + union_size - dirty_size - current_size;
    int64_t smaller = current_size < dirty_size ? current_size : dirty_size;
    // Two separate areas are used when the joined box would waste more pixels than the smaller one
    // holds. For 4 x 4 areas, a move by 2 wastes 8 + 24 - 16 - 16 = 0 and is joined; a move by 100
    // wastes 0 + 416 - 16 - 16 = 384, above 16, and stays split.
    if (smaller < waste) {
        self->current_area.next = tail;
        ephemeral->next = &self->current_area;
        return ephemeral;
    }
    // The joined box is a local variable, so it is stored in the member, which remains valid after
    // the return.
    displayio_area_copy(&joined, ephemeral);
    ephemeral->next = tail;
    return ephemeral;
}

bool vectorio_vector_shape_set_in_group(ov_obj_t self_in, bool in_group) {
    vectorio_vector_shape_t *self = native_shape(self_in);
    // Returns the previous state, which lets a caller detect a shape that already belongs to a
    // group.
    bool was = self->in_group;
    self->in_group = in_group;
    return was;
}

// Entries receive the shape as a plain object, which is why these functions begin by converting it
// with native_shape.
const displayio_draw_protocol_impl_t vectorio_vector_shape_draw_protocol_impl = {
    .draw_fill_area = vectorio_vector_shape_fill_area,
    .draw_get_dirty_area = vectorio_vector_shape_get_dirty_area,
    .draw_update_transform = vectorio_vector_shape_update_transform,
    .draw_finish_refresh = vectorio_vector_shape_finish_refresh,
    .draw_get_refresh_areas = vectorio_vector_shape_get_refresh_areas,
    .draw_set_dirty = common_hal_vectorio_vector_shape_set_dirty,
    .draw_set_in_group = vectorio_vector_shape_set_in_group,
};
