// OnDiskGif: the GIF decoder reading a file through its stream, drawing each decoded line
// into a bitmap as RGB565 colours or (with a palette) as the indexes themselves.
#include <string.h>

#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/gifio/OnDiskGif.h"

// Plays a GIF from a stream object into a bitmap. Construction opens the file through the two
// callbacks here, then creates a bitmap of the GIF's size and, on request, a 256-entry palette.
// Each call for the next frame has the decoder pass its lines to draw_line, which clips them and
// stores either indexes or RGB565 colours. The object itself travels as the user pointer, so its
// file must be set before the decoder is opened and its bitmap before a frame is drawn. Reads
// return the byte count, or -1 on a stream error.
static int32_t file_read(void *user, uint8_t *buf, int32_t len) {
    gifio_ondiskgif_t *self = (gifio_ondiskgif_t *)user;
    int err = 0;
    ov_uint_t n = ov_stream_rw(self->file, buf, (ov_uint_t)len, &err, OV_STREAM_RW_READ);
    if (err != 0) {
        return -1;
    }
    return (int32_t)n;
}

// Moves to an absolute position, as whence 0 counts from the start of the stream. Success is
// reported as 0, not as the new position.
static int32_t file_seek(void *user, int32_t pos) {
    gifio_ondiskgif_t *self = (gifio_ondiskgif_t *)user;
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, self->file);
    ov_stream_seek_t seek = {pos, 0};
    int err = 0;
    if (stream->ioctl(self->file, OV_STREAM_SEEK, (uintptr_t)&seek, &err) == OV_STREAM_ERROR) {
        return -1;
    }
    return 0;
}

static void draw_line(gif_draw_t *d) {
    gifio_ondiskgif_t *self = (gifio_ondiskgif_t *)d->user;
    displayio_bitmap_t *bitmap = self->bitmap;
    if (d->y < 0 || d->y >= bitmap->height) {
        return;
    }
    int x0 = d->x, n = d->width;
    if (x0 >= bitmap->width || n <= 0) {
        return;
    }
    // A line that runs past the right edge is cut: x0 = 300 with n = 40 in a 320-pixel bitmap
    // leaves 20.
    if (x0 + n > bitmap->width) {
        n = bitmap->width - x0;
    }
    // The offset is added before the cast, so the stride counts elements of data, not bytes.
    uint8_t *row = (uint8_t *)(bitmap->data + (size_t)d->y * bitmap->stride);
    if (self->palette != nullptr) {
        // The colours are loaded once per frame, on its first line. Every entry is made opaque
        // before the transparent one is marked, or an index that was transparent in an earlier
        // frame would stay so. Bytes 0x12, 0x34, 0x56 become 0x123456.
        if (d->first_line) {
            for (uint32_t i = 0; i < 256; i++) {
                const uint8_t *c = d->palette24 + 3 * i;
                common_hal_displayio_palette_set_color(self->palette, i, ((uint32_t)c[0] << 16) | (c[1] << 8) | c[2]);
                common_hal_displayio_palette_make_opaque(self->palette, i);
            }
            if (d->has_transparent) {
                common_hal_displayio_palette_make_transparent(self->palette, d->transparent);
            }
        }
        // Transparent indexes are copied like the others here; the palette entry carries the
        // transparency.
        memcpy(row + x0, d->pixels, (size_t)n);
        return;
    }
    uint16_t *out = (uint16_t *)row + x0;
    for (int i = 0; i < n; i++) {
        uint8_t index = d->pixels[i];
        // RGB565 has no transparent value, so the pixel already in the bitmap is left showing.
        if (d->has_transparent && index == d->transparent) {
            continue;
        }
        out[i] = d->palette565[index];
    }
}

void common_hal_gifio_ondiskgif_construct(gifio_ondiskgif_t *self, ov_obj_t file, bool use_palette, bool own_file) {
    self->file = file;
    self->own_file = own_file;
    gif_result_t r = gif_open(&self->gif, self, file_read, file_seek);
    gif_info_t info;
    if (r == GIF_OK) {
        r = gif_get_info(&self->gif, &info);
    }
    // Both decoder calls share these checks: a failed read becomes OSError 5 (EIO), and other
    // failures become ValueError. The bitmap is allocated only after they pass.
    if (r == GIF_ERROR_READ) {
        ov_raise_OSError(5);
    }
    if (r == GIF_ERROR_TOO_WIDE) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be <= %d"), OV_QSTR_width, GIF_MAX_WIDTH);
    }
    if (r != GIF_OK) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
    }
    self->duration = info.duration_ms;
    self->frame_count = info.frame_count;
    self->min_delay = info.min_delay_ms;
    self->max_delay = info.max_delay_ms;

    displayio_bitmap_t *bitmap = ov_obj_malloc(displayio_bitmap_t, &displayio_bitmap_type);
    common_hal_displayio_bitmap_construct(bitmap, self->gif.width, self->gif.height, use_palette ? 8 : 16);
    self->bitmap = bitmap;
    self->palette = nullptr;
    if (use_palette) {
        displayio_palette_t *palette = ov_obj_malloc(displayio_palette_t, &displayio_palette_type);
        common_hal_displayio_palette_construct(palette, 256, false);
        self->palette = palette;
    }
}

// Closes the stream only if this object opened it. Clearing the file makes a second call harmless,
// and dropping the bitmap and palette lets the collector reclaim them once nobody else holds them.
void common_hal_gifio_ondiskgif_deinit(gifio_ondiskgif_t *self) {
    if (self->file != OV_OBJ_NULL && self->own_file) {
        const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, self->file);
        int err = 0;
        stream->ioctl(self->file, OV_STREAM_CLOSE, 0, &err);
    }
    self->file = OV_OBJ_NULL;
    self->bitmap = nullptr;
    self->palette = nullptr;
}

bool common_hal_gifio_ondiskgif_deinited(gifio_ondiskgif_t *self) {
    return self->file == OV_OBJ_NULL;
}

// Must not be called after deinit, which clears the bitmap used here.
int32_t common_hal_gifio_ondiskgif_next_frame(gifio_ondiskgif_t *self) {
    int32_t delay = 0;
    gif_result_t r = gif_next_frame(&self->gif, draw_line, self, &delay);
    displayio_area_t all = {0, 0, (int16_t)self->bitmap->width, (int16_t)self->bitmap->height, nullptr};
    // The whole bitmap is marked dirty before the result is checked, so lines drawn ahead of a
    // decoding error still reach the display.
    displayio_bitmap_set_dirty_area(self->bitmap, &all);
    if (r == GIF_ERROR_READ) {
        ov_raise_OSError(5);
    }
    if (r != GIF_OK) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
    }
    return delay;
}
