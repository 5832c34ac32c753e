// Tile grids: tile storage, the transform-dependent areas, change tracking and the per-pixel
// rendering of one display rectangle.
#include <string.h>

#include "py/misc.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-module/displayio/draw_protocol.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Maps a grid of tile indices onto the display and reports which rectangles need redrawing.
// Setters record what changed and keep the on-screen area current; a refresh then collects areas,
// renders rectangles and finishes, in that order. Finishing makes the current area the previous
// one, so that a later move or hide knows what to erase, and clears the change flags here and in
// the shader and bitmap. Rendering goes from the top layer down, with a shared bit mask marking
// pixels already drawn. The dirty area holds grid pixels until area collection converts it to
// display pixels in place.
static_assert(sizeof(void *) == 4, "four one-byte or two two-byte indices fit in the tiles field");

// With inline_tiles set, the bytes of the pointer field itself hold the indices, so code must come
// through here and not follow self->tiles directly.
static inline uint8_t *tile_storage(displayio_tilegrid_t *self) {
    return self->inline_tiles ? (uint8_t *)&self->tiles : self->tiles;
}

// The cell width follows from tiles_in_bitmap alone, so that field must not change once the
// storage has been sized and filled.
static inline bool two_byte_tiles(const displayio_tilegrid_t *self) {
    return self->tiles_in_bitmap > 255;
}

static uint16_t read_tile(displayio_tilegrid_t *self, uint32_t index) {
    uint8_t *tiles = tile_storage(self);
    if (two_byte_tiles(self)) {
        return ((uint16_t *)tiles)[index];
    }
    return tiles[index];
}

static void write_tile(displayio_tilegrid_t *self, uint32_t index, uint16_t tile) {
    uint8_t *tiles = tile_storage(self);
    if (two_byte_tiles(self)) {
        ((uint16_t *)tiles)[index] = tile;
    } else {
        tiles[index] = (uint8_t)tile;
    }
}

// A grid outside any group has no transform of its own and falls back to the shared null
// transform, so areas can be computed at any time.
static const displayio_buffer_transform_t *transform_of(const displayio_tilegrid_t *self) {
    return self->absolute_transform != nullptr ? self->absolute_transform : &displayio_null_transform;
}

static void ordered(int16_t a, int16_t b, int16_t *lo, int16_t *hi) {
    *lo = a < b ? a : b;
    *hi = a < b ? b : a;
}

// The grid's own x axis: display y when the transform is transposed, else display x.
static void update_current_x(displayio_tilegrid_t *self) {
    const displayio_buffer_transform_t *t = transform_of(self);
    // pixel_width and pixel_height describe the untransposed content; a transposed grid takes up
    // pixel_height along its x axis.
    uint16_t width = self->transpose_xy ? self->pixel_height : self->pixel_width;
    if (t->transpose_xy) {
        ordered((int16_t)(t->y + t->dy * self->x), (int16_t)(t->y + t->dy * (self->x + width)),
            &self->current_area.y1, &self->current_area.y2);
    } else {
        // With t->x 10, t->dx 2, self->x 3 and a width of 8 the edges are 16 and 32. A negative
        // t->dx makes the second edge the smaller one, which is why both go through ordered.
        ordered((int16_t)(t->x + t->dx * self->x), (int16_t)(t->x + t->dx * (self->x + width)),
            &self->current_area.x1, &self->current_area.x2);
    }
}

static void update_current_y(displayio_tilegrid_t *self) {
    const displayio_buffer_transform_t *t = transform_of(self);
    // The counterpart of the width choice in update_current_x: the two sizes change places when
    // the grid is transposed.
    uint16_t height = self->transpose_xy ? self->pixel_width : self->pixel_height;
    if (t->transpose_xy) {
        ordered((int16_t)(t->x + t->dx * self->y), (int16_t)(t->x + t->dx * (self->y + height)),
            &self->current_area.x1, &self->current_area.x2);
    } else {
        ordered((int16_t)(t->y + t->dy * self->y), (int16_t)(t->y + t->dy * (self->y + height)),
            &self->current_area.y1, &self->current_area.y2);
    }
}

static void update_current_area(displayio_tilegrid_t *self) {
    update_current_x(self);
    update_current_y(self);
}

void common_hal_displayio_tilegrid_construct(displayio_tilegrid_t *self, ov_obj_t bitmap,
    uint16_t bitmap_width_in_tiles, uint16_t bitmap_height_in_tiles, ov_obj_t pixel_shader,
    uint16_t width, uint16_t height, uint16_t tile_width, uint16_t tile_height, uint16_t x, uint16_t y,
    uint16_t default_tile) {
    // Multiplied in 32 bits, since the product of two 16-bit counts can exceed 16 bits.
    uint32_t tiles_in_bitmap = (uint32_t)bitmap_width_in_tiles * bitmap_height_in_tiles;
    // Indices are at most 16 bits wide; a bitmap of more tiles offers its first 65535.
    self->tiles_in_bitmap = (uint16_t)(tiles_in_bitmap > 0xFFFF ? 0xFFFF : tiles_in_bitmap);
    self->bitmap_width_in_tiles = bitmap_width_in_tiles;
    self->width_in_tiles = width;
    self->height_in_tiles = height;
    uint32_t cells = (uint32_t)width * height;
    // Relies on tiles_in_bitmap being set above, as that decides between one and two bytes per
    // cell.
    size_t bytes = (size_t)cells * (two_byte_tiles(self) ? 2 : 1);
    // Four one-byte cells, such as a 2 by 2 grid, fit in the pointer field and need no allocation;
    // a fifth cell moves the storage to the heap.
    if (bytes <= sizeof(self->tiles)) {
        self->inline_tiles = true;
        self->tiles = nullptr;
    } else {
        self->inline_tiles = false;
        self->tiles = (uint8_t *)m_malloc_without_collect(bytes);
    }
    // Has to come after inline_tiles and tiles are set, because write_tile finds the storage
    // through them.
    for (uint32_t i = 0; i < cells; i++) {
        write_tile(self, i, default_tile);
    }
    self->bitmap = bitmap;
    self->pixel_shader = pixel_shader;
    self->x = (int16_t)x;
    self->y = (int16_t)y;
    self->tile_width = tile_width;
    self->tile_height = tile_height;
    self->pixel_width = (uint16_t)(width * tile_width);
    self->pixel_height = (uint16_t)(height * tile_height);
    self->top_left_x = 0;
    self->top_left_y = 0;
    self->absolute_transform = nullptr;
    self->dirty_area = {0, 0, 0, 0, nullptr};
    // An empty previous area makes the first refresh draw the whole grid.
    self->previous_area = {0, 0, 0, 0, nullptr};
    self->current_area = {0, 0, 0, 0, nullptr};
    self->partial_change = false;
    self->full_change = false;
    self->moved = false;
    self->in_group = false;
    self->flip_x = false;
    self->flip_y = false;
    self->transpose_xy = false;
    self->hidden = false;
    self->hidden_by_parent = false;
    self->rendered_hidden = false;
    // Needs position, pixel sizes, transform and transpose_xy, so it follows all those
    // assignments.
    update_current_area(self);
    // Binding comes last, so the mapper is handed a fully initialised grid.
    if (ov_obj_is_type(pixel_shader, &tilepalettemapper_tilepalettemapper_type)) {
        tilepalettemapper_tilepalettemapper_bind(
            (tilepalettemapper_tilepalettemapper_t *)OV_OBJ_TO_PTR(pixel_shader), OV_OBJ_FROM_PTR(self));
    }
}

bool common_hal_displayio_tilegrid_get_hidden(displayio_tilegrid_t *self) {
    return self->hidden;
}

void common_hal_displayio_tilegrid_set_hidden(displayio_tilegrid_t *self, bool hidden) {
    self->hidden = hidden;
    self->rendered_hidden = false;
    if (!hidden) {
        // Showing the grid again asks for a complete redraw, because its old area may have been
        // painted over meanwhile.
        self->full_change = true;
    }
}

// Kept apart from the grid's own hidden flag, so that showing a parent does not reveal a grid that
// was hidden itself. Either flag is enough to stop rendering.
void displayio_tilegrid_set_hidden_by_parent(displayio_tilegrid_t *self, bool hidden) {
    self->hidden_by_parent = hidden;
    self->rendered_hidden = false;
    if (!hidden) {
        self->full_change = true;
    }
}

bool displayio_tilegrid_get_previous_area(displayio_tilegrid_t *self, displayio_area_t *area) {
    // With nothing recorded as drawn, area is left untouched and the caller must go by the false
    // result.
    if (displayio_area_empty(&self->previous_area)) {
        return false;
    }
    displayio_area_copy(&self->previous_area, area);
    return true;
}

bool displayio_tilegrid_get_rendered_hidden(displayio_tilegrid_t *self) {
    return self->rendered_hidden;
}

void displayio_tilegrid_update_transform(displayio_tilegrid_t *self, const displayio_buffer_transform_t *transform) {
    self->in_group = transform != nullptr;
    // The pointer is kept, not the contents, so the transform must outlive its use here. After its
    // values change this function has to be called again, or current_area goes stale.
    self->absolute_transform = transform;
    if (transform != nullptr) {
        // A new transform counts as a move: the old place has to be repainted as well as the new
        // one.
        self->moved = true;
        update_current_area(self);
    }
}

ov_int_t common_hal_displayio_tilegrid_get_x(displayio_tilegrid_t *self) {
    return self->x;
}

void common_hal_displayio_tilegrid_set_x(displayio_tilegrid_t *self, ov_int_t x) {
    if (self->x == x) {
        return;
    }
    self->moved = true;
    self->x = (int16_t)x;
    // Runs after the new x is stored. Only the edges that depend on x are recomputed;
    // previous_area still holds the place to erase.
    update_current_x(self);
}

ov_int_t common_hal_displayio_tilegrid_get_y(displayio_tilegrid_t *self) {
    return self->y;
}

void common_hal_displayio_tilegrid_set_y(displayio_tilegrid_t *self, ov_int_t y) {
    if (self->y == y) {
        return;
    }
    self->moved = true;
    self->y = (int16_t)y;
    update_current_y(self);
}

bool common_hal_displayio_tilegrid_get_flip_x(displayio_tilegrid_t *self) {
    return self->flip_x;
}

void common_hal_displayio_tilegrid_set_flip_x(displayio_tilegrid_t *self, bool flip_x) {
    if (self->flip_x == flip_x) {
        return;
    }
    self->flip_x = flip_x;
    // Flipping leaves the occupied area alone, so redrawing in place is enough and moved stays
    // unset.
    self->full_change = true;
}

bool common_hal_displayio_tilegrid_get_flip_y(displayio_tilegrid_t *self) {
    return self->flip_y;
}

void common_hal_displayio_tilegrid_set_flip_y(displayio_tilegrid_t *self, bool flip_y) {
    if (self->flip_y == flip_y) {
        return;
    }
    self->flip_y = flip_y;
    self->full_change = true;
}

bool common_hal_displayio_tilegrid_get_transpose_xy(displayio_tilegrid_t *self) {
    return self->transpose_xy;
}

void common_hal_displayio_tilegrid_set_transpose_xy(displayio_tilegrid_t *self, bool transpose_xy) {
    if (self->transpose_xy == transpose_xy) {
        return;
    }
    self->transpose_xy = transpose_xy;
    if (self->pixel_width == self->pixel_height) {
        // A square grid keeps its area; only its content turns.
        self->full_change = true;
        return;
    }
    // The sides swap, so a 16 by 8 grid now covers 8 by 16. Marking it as moved gets the strip it
    // no longer covers repainted.
    update_current_area(self);
    self->moved = true;
}

ov_obj_t common_hal_displayio_tilegrid_get_pixel_shader(displayio_tilegrid_t *self) {
    return self->pixel_shader;
}

void common_hal_displayio_tilegrid_set_pixel_shader(displayio_tilegrid_t *self, ov_obj_t pixel_shader) {
    if (ov_obj_is_type(pixel_shader, &tilepalettemapper_tilepalettemapper_type)) {
        tilepalettemapper_tilepalettemapper_t *mapper = (tilepalettemapper_tilepalettemapper_t *)OV_OBJ_TO_PTR(pixel_shader);
        // Binding raises for a mapper that serves another grid (the grid then keeps its old
        // shader); giving a grid its own mapper again changes nothing but the redraw.
        if (mapper->tilegrid != OV_OBJ_FROM_PTR(self)) {
            tilepalettemapper_tilepalettemapper_bind(mapper, OV_OBJ_FROM_PTR(self));
        }
    }
    self->pixel_shader = pixel_shader;
    self->full_change = true;
}

ov_obj_t common_hal_displayio_tilegrid_get_bitmap(displayio_tilegrid_t *self) {
    return self->bitmap;
}

void common_hal_displayio_tilegrid_set_bitmap(displayio_tilegrid_t *self, ov_obj_t bitmap) {
    self->bitmap = bitmap;
    // The on-screen area does not depend on the bitmap, so only a redraw is needed. The tile
    // counts and tile size from construction stay in force.
    self->full_change = true;
}

uint16_t common_hal_displayio_tilegrid_get_width(displayio_tilegrid_t *self) {
    return self->width_in_tiles;
}

uint16_t common_hal_displayio_tilegrid_get_height(displayio_tilegrid_t *self) {
    return self->height_in_tiles;
}

uint16_t common_hal_displayio_tilegrid_get_tile_width(displayio_tilegrid_t *self) {
    return self->tile_width;
}

uint16_t common_hal_displayio_tilegrid_get_tile_height(displayio_tilegrid_t *self) {
    return self->tile_height;
}

uint16_t common_hal_displayio_tilegrid_get_tile(displayio_tilegrid_t *self, uint16_t x, uint16_t y) {
    // A grid without tile storage reads as tile 0, and set_tile leaves it unchanged.
    if (!self->inline_tiles && self->tiles == nullptr) {
        return 0;
    }
    // Cells are stored row by row: in a grid 4 cells wide, x 1, y 2 is index 9. The caller keeps x
    // and y inside the grid.
    return read_tile(self, (uint32_t)y * self->width_in_tiles + x);
}

void common_hal_displayio_tilegrid_set_tile(displayio_tilegrid_t *self, uint16_t x, uint16_t y, uint16_t tile_index) {
    // Checked before the write, so a refused index leaves both the cell and the dirty area as they
    // were.
    if (tile_index >= self->tiles_in_bitmap) {
        ov_raise_ValueError(OV_ERROR_TEXT("Tile index out of bounds"));
    }
    if (!self->inline_tiles && self->tiles == nullptr) {
        return;
    }
    write_tile(self, (uint32_t)y * self->width_in_tiles + x, tile_index);
    displayio_tilegrid_mark_tile_dirty(self, x, y);
}

void displayio_tilegrid_mark_tile_dirty(displayio_tilegrid_t *self, uint16_t x, uint16_t y) {
    // The cell's on-screen position, with the scroll offset of the top-left corner.
    int32_t cx = ((int32_t)x - self->top_left_x) % self->width_in_tiles;
    // The remainder can be negative but stays above minus the grid size, so one addition below is
    // enough. With 4 rows and top_left_y 3, y 1 gives -2 and then 2, which is where fill_area
    // shows it: (2 + 3) % 4 is 1.
    int32_t cy = ((int32_t)y - self->top_left_y) % self->height_in_tiles;
    if (cx < 0) {
        cx += self->width_in_tiles;
    }
    if (cy < 0) {
        cy += self->height_in_tiles;
    }
    displayio_area_t cell = {
        (int16_t)(cx * self->tile_width), (int16_t)(cy * self->tile_height),
        (int16_t)((cx + 1) * self->tile_width), (int16_t)((cy + 1) * self->tile_height), nullptr,
    };
    // dirty_area has meaning only while partial_change is set; without it, leftovers from an
    // earlier refresh would be merged in.
    if (self->partial_change) {
        displayio_area_union(&self->dirty_area, &cell, &self->dirty_area);
    } else {
        displayio_area_copy(&cell, &self->dirty_area);
    }
    self->partial_change = true;
}

void common_hal_displayio_tilegrid_set_top_left(displayio_tilegrid_t *self, uint16_t x, uint16_t y) {
    self->top_left_x = x;
    self->top_left_y = y;
    // Scrolling shifts the content of the whole grid, so no smaller area will do. Values past the
    // grid size wrap when cells are looked up.
    self->full_change = true;
}

bool common_hal_displayio_tilegrid_contains(displayio_tilegrid_t *self, ov_int_t x, ov_int_t y) {
    ov_int_t left = self->x;
    ov_int_t top = self->y;
    // Right and bottom edges are exclusive: at x 10 with two tiles of 8 pixels, 10 to 25 are
    // inside and 26 is not. The coordinates are in the same space as the grid's x and y.
    return x >= left && x < left + (ov_int_t)self->width_in_tiles * self->tile_width
           && y >= top && y < top + (ov_int_t)self->height_in_tiles * self->tile_height;
}

// Shader questions, by shader type.
static bool shader_needs_refresh(ov_obj_t shader) {
    if (ov_obj_is_type(shader, &displayio_palette_type)) {
        return displayio_palette_needs_refresh((displayio_palette_t *)OV_OBJ_TO_PTR(shader));
    }
    if (ov_obj_is_type(shader, &displayio_colorconverter_type)) {
        return displayio_colorconverter_needs_refresh((displayio_colorconverter_t *)OV_OBJ_TO_PTR(shader));
    }
    if (ov_obj_is_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        return tilepalettemapper_tilepalettemapper_needs_refresh(
            (tilepalettemapper_tilepalettemapper_t *)OV_OBJ_TO_PTR(shader));
    }
    // A shader of another type is never reported as changed; replacing it through set_pixel_shader
    // still forces a redraw.
    return false;
}

static void shader_finish_refresh(ov_obj_t shader) {
    if (ov_obj_is_type(shader, &displayio_palette_type)) {
        displayio_palette_finish_refresh((displayio_palette_t *)OV_OBJ_TO_PTR(shader));
    } else if (ov_obj_is_type(shader, &displayio_colorconverter_type)) {
        displayio_colorconverter_finish_refresh((displayio_colorconverter_t *)OV_OBJ_TO_PTR(shader));
    } else if (ov_obj_is_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        tilepalettemapper_tilepalettemapper_finish_refresh((tilepalettemapper_tilepalettemapper_t *)OV_OBJ_TO_PTR(shader));
    }
}

displayio_area_t *displayio_tilegrid_get_refresh_areas(displayio_tilegrid_t *self, displayio_area_t *tail) {
    // Areas are put in front of the list passed as tail, and the new head is returned; tail comes
    // back unchanged when there is nothing to draw. The nodes are fields of this grid, so the list
    // is valid only until the grid's areas change.
    bool first_draw = displayio_area_empty(&self->previous_area);
    if (self->hidden || self->hidden_by_parent) {
        // What was drawn must be erased, once.
        self->rendered_hidden = true;
        if (first_draw) {
            return tail;
        }
        self->previous_area.next = tail;
        return &self->previous_area;
    }
    if (self->moved && !first_draw) {
        displayio_area_union(&self->previous_area, &self->current_area, &self->dirty_area);
        // At scale 1, a 10 by 10 grid moved 5 pixels sideways has a union of 15 by 10, or 150,
        // within the limit of 200. Moved 20 pixels, the union is 300 and two areas are returned.
        if (displayio_area_size(&self->dirty_area) <= 2u * self->pixel_width * self->pixel_height) {
            self->dirty_area.next = tail;
            return &self->dirty_area;
        }
        // Far apart: the two places separately cost less than their bounding box.
        self->previous_area.next = tail;
        self->current_area.next = &self->previous_area;
        // Both move paths return early because they cover all of the current area, which takes in
        // tile, bitmap and shader changes too.
        return &self->current_area;
    }
    if (ov_obj_is_type(self->bitmap, &displayio_bitmap_type)) {
        displayio_bitmap_t *bitmap = (displayio_bitmap_t *)OV_OBJ_TO_PTR(self->bitmap);
        if (!bitmap->read_only && !displayio_area_empty(&bitmap->dirty_area)) {
            // Bitmap pixels are grid pixels only when the grid shows one cell of a one-tile
            // bitmap; otherwise a changed bitmap pixel may show in any cell.
            if (self->tiles_in_bitmap == 1 && self->width_in_tiles == 1 && self->height_in_tiles == 1) {
                if (self->partial_change) {
                    // The bitmap's dirty area joins that of changed tiles while both are still in
                    // unflipped grid pixels; the conversion further down handles them together.
                    displayio_area_union(&self->dirty_area, &bitmap->dirty_area, &self->dirty_area);
                } else {
                    displayio_area_copy(&bitmap->dirty_area, &self->dirty_area);
                }
                self->partial_change = true;
            } else {
                self->full_change = true;
            }
        }
    }
    if (shader_needs_refresh(self->pixel_shader)) {
        self->full_change = true;
    }
    // Comes before the partial case, since a whole redraw already includes any dirty cells.
    if (self->full_change || first_draw) {
        self->current_area.next = tail;
        return &self->current_area;
    }
    if (!self->partial_change) {
        return tail;
    }
    // Tile-grid pixels to display pixels.
    displayio_area_t *d = &self->dirty_area;
    if (self->flip_x) {
        int16_t x1 = d->x1;
        // Flipping swaps the edges: with pixel_width 16, columns 2 to 5 become 11 to 14. The old
        // x1 is saved because the first assignment destroys it.
        d->x1 = (int16_t)(self->pixel_width - d->x2);
        d->x2 = (int16_t)(self->pixel_width - x1);
    }
    if (self->flip_y) {
        int16_t y1 = d->y1;
        d->y1 = (int16_t)(self->pixel_height - d->y2);
        d->y2 = (int16_t)(self->pixel_height - y1);
    }
    const displayio_buffer_transform_t *t = transform_of(self);
    // Copies are needed because the final ordered calls write into the same fields they are
    // computed from.
    int16_t ex1 = d->x1, ex2 = d->x2, ey1 = d->y1, ey2 = d->y2;
    // Two transpositions cancel out, so the axes are exchanged only when exactly one of grid and
    // transform is transposed.
    if (self->transpose_xy != t->transpose_xy) {
        ex1 = d->y1;
        ex2 = d->y2;
        ey1 = d->x1;
        ey2 = d->x2;
    }
    // The position follows the transform's transposition alone, as in update_current_x and
    // update_current_y; the grid's own transpose turns its content but not its place.
    int16_t px = t->transpose_xy ? self->y : self->x;
    int16_t py = t->transpose_xy ? self->x : self->y;
    ordered((int16_t)(t->x + t->dx * (px + ex1)), (int16_t)(t->x + t->dx * (px + ex2)), &d->x1, &d->x2);
    ordered((int16_t)(t->y + t->dy * (py + ey1)), (int16_t)(t->y + t->dy * (py + ey2)), &d->y1, &d->y2);
    d->next = tail;
    return d;
}

void displayio_tilegrid_finish_refresh(displayio_tilegrid_t *self) {
    bool first_draw = displayio_area_empty(&self->previous_area);
    bool hidden = self->hidden || self->hidden_by_parent;
    if (!first_draw && hidden) {
        // Making x2 equal to x1 empties the area, which the next collection reads as nothing drawn
        // before.
        self->previous_area.x2 = self->previous_area.x1;
    } else if (self->moved || first_draw) {
        // Without a move the two areas already match. After one, the place just drawn becomes the
        // place to erase next time.
        displayio_area_copy(&self->current_area, &self->previous_area);
    }
    self->partial_change = false;
    self->full_change = false;
    self->moved = false;
    // Shaders and bitmaps can be shared between grids, so this must wait until the grids using
    // them have reported their areas; a flag cleared too early would hide the change from the
    // others.
    shader_finish_refresh(self->pixel_shader);
    if (ov_obj_is_type(self->bitmap, &displayio_bitmap_type)) {
        displayio_bitmap_finish_refresh((displayio_bitmap_t *)OV_OBJ_TO_PTR(self->bitmap));
    }
}

static uint32_t bitmap_value(ov_obj_t bitmap, int32_t x, int32_t y) {
    if (ov_obj_is_type(bitmap, &displayio_bitmap_type)) {
        return common_hal_displayio_bitmap_get_pixel((displayio_bitmap_t *)OV_OBJ_TO_PTR(bitmap), x, y);
    }
    if (ov_obj_is_type(bitmap, &displayio_ondiskbitmap_type)) {
        // This path reads the file for each pixel, so its cost grows with the area drawn.
        return common_hal_displayio_ondiskbitmap_get_pixel((displayio_ondiskbitmap_t *)OV_OBJ_TO_PTR(bitmap),
            (int16_t)x, (int16_t)y);
    }
    return 0;
}

bool displayio_tilegrid_fill_area(displayio_tilegrid_t *self, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    if ((!self->inline_tiles && self->tiles == nullptr) || self->hidden || self->hidden_by_parent) {
        return false;
    }
    displayio_area_t overlap;
    // Returning false for a miss tells the caller that the layers below are still needed.
    if (!displayio_area_compute_overlap(area, &self->current_area, &overlap)) {
        return false;
    }
    const displayio_buffer_transform_t *t = transform_of(self);
    bool transposed = self->transpose_xy != t->transpose_xy;
    bool flip_x = self->flip_x;
    bool flip_y = self->flip_y;
    // mirror_x and mirror_y refer to display axes, while the flips belong to the content's axes,
    // so the flips trade places when the content is turned.
    if (transposed) {
        bool tmp = flip_x;
        flip_x = flip_y;
        flip_y = tmp;
    }
    // A flip and a negative t->dx cancel each other, leaving the content unmirrored.
    bool mirror_x = flip_x != (t->dx < 0);
    bool mirror_y = flip_y != (t->dy < 0);

    // Strides and shifts are worked out once per rectangle; the loop is index arithmetic.
    int32_t area_width = displayio_area_width(area);
    int32_t area_height = displayio_area_height(area);
    int32_t x_stride = 1;
    int32_t y_stride = area_width;
    int32_t start = 0;
    if (mirror_x) {
        // Mirrored rows are written from the right end: with an area 8 wide, content column 0 goes
        // to offset 7 and column 1 to 6.
        start = area_width - 1;
        x_stride = -1;
    }
    if (mirror_y) {
        // Likewise from the last row: at 4 rows of 8 pixels this adds 24, and each content row
        // then steps back by 8.
        start += (area_height - 1) * y_stride;
        y_stride = -y_stride;
    }
    // Opaque coverage is possible only if the grid spans the entire requested rectangle; any
    // transparent pixel found later withdraws it.
    bool full_coverage = displayio_area_equal(area, &overlap);

    displayio_area_t within;
    displayio_area_transform_within(mirror_x, mirror_y, transposed, &overlap, &self->current_area, &within);
    // The loops walk the content's orientation, not the display's, so the overlap is first turned
    // into it and then measured from the grid's corner.
    int32_t start_x = within.x1 - self->current_area.x1;
    int32_t end_x = within.x2 - self->current_area.x1;
    int32_t start_y = within.y1 - self->current_area.y1;
    int32_t end_y = within.y2 - self->current_area.y1;

    // The gap between the rectangle and the overlap, on the side where writing starts. For an area
    // 0 to 16 and an overlap 4 to 10 it is 4, or 6 when mirrored: 15 - 6 is column 9, the last one
    // of the overlap.
    int32_t x_shift = mirror_x ? area->x2 - overlap.x2 : overlap.x1 - area->x1;
    int32_t y_shift = mirror_y ? area->y2 - overlap.y2 : overlap.y1 - area->y1;
    if (transposed) {
        // For turned content, a step along x moves a whole row in the buffer and a step along y a
        // single pixel, so strides and shifts change places together.
        int32_t tmp = x_stride;
        x_stride = y_stride;
        y_stride = tmp;
        tmp = x_shift;
        x_shift = y_shift;
        y_shift = tmp;
    }

    // The scale is a divisor for each pixel below, so 0 is replaced by 1.
    uint32_t scale = t->scale != 0 ? t->scale : 1;
    // The type tests are made once here, because repeating them for each pixel would be wasted
    // work.
    bool is_mapper = ov_obj_is_type(self->pixel_shader, &tilepalettemapper_tilepalettemapper_type);
    bool is_palette = ov_obj_is_type(self->pixel_shader, &displayio_palette_type);
    bool is_converter = ov_obj_is_type(self->pixel_shader, &displayio_colorconverter_type);
    void *shader = ov_obj_is_obj(self->pixel_shader) ? (void *)OV_OBJ_TO_PTR(self->pixel_shader) : nullptr;

    displayio_input_pixel_t input_pixel;
    displayio_output_pixel_t output_pixel;
    for (int32_t y = start_y; y < end_y; y++) {
        int32_t row_start = start + (y - start_y + y_shift) * y_stride;
        uint32_t local_y = (uint32_t)y / scale;
        // Scrolling adds whole cells and wraps: local_y 19 with 8-pixel tiles is row 2, and with
        // top_left_y 1 in a grid of 3 rows it becomes row 0.
        uint16_t cy = (uint16_t)((local_y / self->tile_height + self->top_left_y) % self->height_in_tiles);
        for (int32_t x = start_x; x < end_x; x++) {
            // The same offset indexes the mask bit and the buffer pixel, counted row by row from
            // the rectangle's top-left corner. A pixel skipped through the mask still counts as
            // covered.
            int32_t offset = row_start + (x - start_x + x_shift) * x_stride;
            // An upper layer already drew this pixel.
            if ((mask[offset / 32] & (1u << (offset % 32))) != 0) {
                continue;
            }
            // Undoes the enlargement: at scale 2, display columns 6 and 7 both show grid column 3.
            uint32_t local_x = (uint32_t)x / scale;
            uint16_t cx = (uint16_t)((local_x / self->tile_width + self->top_left_x) % self->width_in_tiles);
            uint16_t tile = read_tile(self, (uint32_t)cy * self->width_in_tiles + cx);
            input_pixel.tile = (uint8_t)tile;
            // Tiles are numbered row by row in the bitmap. With 4 tiles per row, 8 pixels wide,
            // tile 5 and local_x 19 give (5 % 4) * 8 + 19 % 8, which is 11.
            input_pixel.tile_x = (uint16_t)((tile % self->bitmap_width_in_tiles) * self->tile_width + local_x % self->tile_width);
            input_pixel.tile_y = (uint16_t)((tile / self->bitmap_width_in_tiles) * self->tile_height + local_y % self->tile_height);
            input_pixel.pixel = bitmap_value(self->bitmap, input_pixel.tile_x, input_pixel.tile_y);
            // These keep the enlarged coordinates inside the grid, unlike tile_x and tile_y, which
            // point into the bitmap.
            input_pixel.x = (uint16_t)x;
            input_pixel.y = (uint16_t)y;
            output_pixel.pixel = 0;
            // Set anew for each pixel, because the palette lookup clears it for a transparent
            // entry and does not set it on a cache hit.
            output_pixel.opaque = true;
            if (is_mapper) {
                // The mapper also gets the cell position, after scrolling, so its choice can
                // depend on the cell and not just on the tile.
                tilepalettemapper_tilepalettemapper_get_color((tilepalettemapper_tilepalettemapper_t *)shader,
                    colorspace, &input_pixel, &output_pixel, cx, cy);
            } else if (is_palette) {
                displayio_palette_get_color((displayio_palette_t *)shader, colorspace, &input_pixel, &output_pixel);
            } else if (is_converter) {
                displayio_colorconverter_convert((displayio_colorconverter_t *)shader, colorspace, &input_pixel,
                    &output_pixel);
            } else {
                // Without a known shader the bitmap value is taken as the native pixel itself.
                output_pixel.pixel = input_pixel.pixel;
            }
            if (!output_pixel.opaque) {
                // Lower layers show through here.
                full_coverage = false;
                continue;
            }
            // Marked only once the pixel is known to be opaque, so that lower layers fill the
            // transparent ones and leave this one alone.
            mask[offset / 32] |= 1u << (offset % 32);
            displayio_store_native_pixel(colorspace, area, buffer, offset, output_pixel.pixel);
        }
    }
    // True lets the caller stop before the lower layers, as nothing of them would show in this
    // rectangle.
    return full_coverage;
}
