// Bitmap storage: construction, value access at every depth, dirty tracking and fill.
#include <string.h>

#include "py/misc.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"

// Packs rows of small unsigned values into 32-bit words and remembers one rectangle that covers
// what has changed. Construction derives the shift and masks that reading and writing use later to
// find a value inside a byte. Setting a pixel first widens the dirty area and then stores the
// value; a refresh collects that area through displayio_bitmap_get_refresh_areas and clears it
// afterwards with displayio_bitmap_finish_refresh. Changing a read-only bitmap raises an error,
// while the two refresh steps simply pass over it.
static void raise_if_read_only(const displayio_bitmap_t *self) {
    if (self->read_only) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Read-only"));
    }
}

void common_hal_displayio_bitmap_construct(displayio_bitmap_t *self, uint32_t width, uint32_t height,
    uint32_t bits_per_value) {
    common_hal_displayio_bitmap_construct_from_buffer(self, width, height, bits_per_value, nullptr, false);
}

// A null data pointer makes the bitmap allocate and own zeroed storage. Otherwise it borrows the
// caller's buffer, which must hold stride times height words and is not freed on deinit.
void common_hal_displayio_bitmap_construct_from_buffer(displayio_bitmap_t *self, uint32_t width, uint32_t height,
    uint32_t bits_per_value, uint32_t *data, bool read_only) {
    // Only depths that pack a whole number of values into a byte (or whole bytes into a value)
    // fit the row stride; anything else would address past the end of a row.
    if (bits_per_value != 1 && bits_per_value != 2 && bits_per_value != 4 && bits_per_value != 8
        && bits_per_value != 16 && bits_per_value != 32) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("Invalid bits per value"));
    }
    self->width = (uint16_t)width;
    self->height = (uint16_t)height;
    // Rounds each row up to whole words: 33 values of 1 bit take (33 + 31) / 32 = 2 words, and 5
    // values of 8 bits take 71 / 32 = 2.
    self->stride = (uint16_t)((width * bits_per_value + 31) / 32);
    self->data_alloc = false;
    if (data == nullptr) {
        size_t words = m_size_of((size_t)self->stride, self->height);
        // An empty bitmap still gets a word, so that a null data pointer only means deinitialised.
        size_t bytes = m_size_of(sizeof(uint32_t), words == 0 ? 1 : words);
        data = (uint32_t *)m_malloc_without_collect(bytes);
        memset(data, 0, bytes);
        self->data_alloc = true;
    }
    self->data = data;
    self->read_only = read_only;
    self->bits_per_value = (uint8_t)bits_per_value;
    uint8_t shift = 0;
    if (bits_per_value < 8) {
        // Counts how often the values per byte can be halved, so depths 1, 2 and 4 give shifts of
        // 3, 2 and 1, and x_mask becomes 7, 3 and 1.
        for (uint32_t per_byte = 8 / bits_per_value; per_byte > 1; per_byte >>= 1) {
            shift++;
        }
    }
    self->x_shift = shift;
    self->x_mask = ((size_t)1 << shift) - 1;
    self->bitmask = (uint16_t)((1u << (bits_per_value & 15)) - 1);
    // The & 15 above turns a shift by 16 or 32 into a shift by 0, which leaves a mask of 0, so the
    // wide depths get their mask here.
    if (bits_per_value >= 16) {
        self->bitmask = 0xFFFF;
    }
    // A new bitmap starts fully dirty, so a writable one is reported whole at its first refresh.
    self->dirty_area.x1 = 0;
    self->dirty_area.y1 = 0;
    self->dirty_area.x2 = (int16_t)self->width;
    self->dirty_area.y2 = (int16_t)self->height;
    self->dirty_area.next = nullptr;
}

uint16_t common_hal_displayio_bitmap_get_width(displayio_bitmap_t *self) {
    return self->width;
}

uint16_t common_hal_displayio_bitmap_get_height(displayio_bitmap_t *self) {
    return self->height;
}

uint32_t common_hal_displayio_bitmap_get_bits_per_value(displayio_bitmap_t *self) {
    return self->bits_per_value;
}

bool common_hal_displayio_bitmap_deinited(displayio_bitmap_t *self) {
    return self->data == nullptr;
}

void common_hal_displayio_bitmap_deinit(displayio_bitmap_t *self) {
    if (self->data_alloc && self->data != nullptr) {
        m_free(self->data);
    }
    // Clearing the pointer marks the bitmap as deinitialised and makes a second call free nothing.
    self->data = nullptr;
    self->data_alloc = false;
}

uint32_t common_hal_displayio_bitmap_get_pixel(displayio_bitmap_t *self, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return 0;
    }
    const uint32_t *row = self->data + (size_t)y * self->stride;
    uint8_t bpv = self->bits_per_value;
    if (bpv < 8) {
        uint8_t byte = ((const uint8_t *)row)[x >> self->x_shift];
        // The leftmost value sits in the highest bits of its byte: at depth 2, x = 5 lies in byte
        // 1 with a shift of (3 - 1) * 2 = 4, that is in bits 5 and 4.
        uint32_t shift = (uint32_t)(self->x_mask - ((size_t)x & self->x_mask)) * bpv;
        return (byte >> shift) & self->bitmask;
    } else if (bpv == 8) {
        return ((const uint8_t *)row)[x];
    } else if (bpv == 16) {
        return ((const uint16_t *)row)[x];
    }
    return row[x];
}

void displayio_bitmap_write_pixel(displayio_bitmap_t *self, int32_t x, int32_t y, uint32_t value) {
    raise_if_read_only(self);
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return;
    }
    uint32_t *row = self->data + (size_t)y * self->stride;
    uint8_t bpv = self->bits_per_value;
    if (bpv < 8) {
        uint8_t *byte = &((uint8_t *)row)[x >> self->x_shift];
        uint32_t shift = (uint32_t)(self->x_mask - ((size_t)x & self->x_mask)) * bpv;
        *byte = (uint8_t)((*byte & ~(self->bitmask << shift)) | ((value & self->bitmask) << shift));
    } else if (bpv == 8) {
        ((uint8_t *)row)[x] = (uint8_t)value;
    } else if (bpv == 16) {
        ((uint16_t *)row)[x] = (uint16_t)value;
    } else {
        row[x] = value;
    }
}

void displayio_bitmap_set_dirty_area(displayio_bitmap_t *self, const displayio_area_t *dirty_area) {
    raise_if_read_only(self);
    displayio_area_t area;
    displayio_area_copy(dirty_area, &area);
    displayio_area_canon(&area);
    displayio_area_union(&area, &self->dirty_area, &area);
    displayio_area_t whole = {0, 0, (int16_t)self->width, (int16_t)self->height, nullptr};
    // Clipping writes straight into dirty_area. When nothing overlaps, the coordinates are zeroed
    // here so that the area reads as empty.
    if (!displayio_area_compute_overlap(&area, &whole, &self->dirty_area)) {
        self->dirty_area.x1 = self->dirty_area.x2 = 0;
        self->dirty_area.y1 = self->dirty_area.y2 = 0;
    }
}

void common_hal_displayio_bitmap_set_pixel(displayio_bitmap_t *self, int32_t x, int32_t y, uint32_t value) {
    displayio_area_t a = {(int16_t)x, (int16_t)y, (int16_t)(x + 1), (int16_t)(y + 1), nullptr};
    // Marking comes first, and it rejects a read-only bitmap before either the dirty area or the
    // data has changed.
    displayio_bitmap_set_dirty_area(self, &a);
    displayio_bitmap_write_pixel(self, x, y, value);
}

void common_hal_displayio_bitmap_fill(displayio_bitmap_t *self, uint32_t value) {
    raise_if_read_only(self);
    displayio_area_t a = {0, 0, (int16_t)self->width, (int16_t)self->height, nullptr};
    displayio_bitmap_set_dirty_area(self, &a);
    uint32_t word = value;
    uint8_t bpv = self->bits_per_value;
    if (bpv < 32) {
        word = 0;
        for (uint32_t k = 0; k < 32u / bpv; k++) {
            // Repeats the masked value in each slot of the word: at depth 4, 0xA becomes
            // 0xAAAAAAAA. As all slots are equal, the byte order of the word does not matter.
            word |= (value & self->bitmask) << (32 - (k + 1) * bpv);
        }
    }
    size_t words = (size_t)self->stride * self->height;
    for (size_t i = 0; i < words; i++) {
        self->data[i] = word;
    }
}

displayio_area_t *displayio_bitmap_get_refresh_areas(displayio_bitmap_t *self, displayio_area_t *tail) {
    if (self->read_only || displayio_area_empty(&self->dirty_area)) {
        return tail;
    }
    // The area is linked in place, not copied, so the list points into the bitmap and must be used
    // before the area changes again.
    self->dirty_area.next = tail;
    return &self->dirty_area;
}

void displayio_bitmap_finish_refresh(displayio_bitmap_t *self) {
    if (self->read_only) {
        return;
    }
    // Equal x edges leave the area without width, so the y edges can keep their old values.
    self->dirty_area.x1 = 0;
    self->dirty_area.x2 = 0;
}

int common_hal_displayio_bitmap_get_buffer(displayio_bitmap_t *self, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    if ((flags & OV_BUFFER_WRITE) && self->read_only) {
        return 1;
    }
    bufinfo->buf = self->data;
    // The length includes the padding at row ends, so a user of the buffer must step from row to
    // row by the stride, not by the width.
    bufinfo->len = (size_t)self->stride * self->height * sizeof(uint32_t);
    bufinfo->typecode = self->bits_per_value == 16 ? 'H' : self->bits_per_value == 32 ? 'I' : 'B';
    return 0;
}
