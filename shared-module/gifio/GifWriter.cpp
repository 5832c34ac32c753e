// GifWriter: GIF89a with a fixed 128-colour table and LZW data that is never compressed: every
// pixel is one 8-bit code, and a clear code every 126 pixels keeps the code width at 8 bits, so
// a frame's size is known in advance and it is encoded in one pass.
#include <stdint.h>
#include <string.h>

#include "py/runtime.h"
#include "shared-bindings/gifio/GifWriter.h"

// Pixels per data sub-block: with the clear code, 127 codes, before the code width would grow.
#define PIXELS_PER_BLOCK (126)

static void flush_data(gifio_gifwriter_t *self) {
    if (self->cur == 0 || self->file == OV_OBJ_NULL) {
        return;
    }
    if (self->error == 0) {
        int err = 0;
        ov_uint_t done = 0;
        // Streams may take fewer bytes than offered: keep going until all are taken.
        while (done < self->cur) {
            ov_uint_t n = self->file_proto->write(self->file, self->data + done, self->cur - done, &err);
            if (n == OV_STREAM_ERROR) {
                self->error = err ? err : OV_EINVAL;
                break;
            }
            if (n == 0) {
                self->error = 28;  // no space left
                break;
            }
            done += n;
        }
    }
    self->cur = 0;
}

static void put_bytes(gifio_gifwriter_t *self, const void *bytes, size_t n) {
    const uint8_t *p = (const uint8_t *)bytes;
    while (n > 0) {
        if (self->cur == self->size) {
            flush_data(self);
        }
        size_t room = self->size - self->cur;
        size_t k = n < room ? n : room;
        memcpy(self->data + self->cur, p, k);
        self->cur += k;
        p += k;
        n -= k;
    }
}

static void put_byte(gifio_gifwriter_t *self, uint8_t b) {
    put_bytes(self, &b, 1);
}

static void put_le16(gifio_gifwriter_t *self, uint16_t v) {
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    put_bytes(self, b, 2);
}

static void raise_stream_error(gifio_gifwriter_t *self) {
    if (self->error != 0) {
        int err = self->error;
        self->error = 0;
        ov_raise_OSError(err);
    }
}

static void stream_ioctl(gifio_gifwriter_t *self, ov_uint_t request) {
    int err = 0;
    if (self->file_proto->ioctl != nullptr
        && self->file_proto->ioctl(self->file, request, 0, &err) == OV_STREAM_ERROR && self->error == 0) {
        self->error = err;
    }
}

void common_hal_gifio_gifwriter_construct(gifio_gifwriter_t *self, ov_obj_t file, int width, int height,
    displayio_colorspace_t colorspace, bool loop, bool dither, bool own_file) {
    self->file = file;
    self->file_proto = ov_get_stream_raise(file, OV_STREAM_OP_WRITE);
    self->colorspace = colorspace;
    self->width = width;
    self->height = height;
    self->error = 0;
    self->own_file = own_file;
    self->dither = dither;
    self->byteswap = colorspace == DISPLAYIO_COLORSPACE_RGB565_SWAPPED
        || colorspace == DISPLAYIO_COLORSPACE_BGR565_SWAPPED;
    // Room for a whole frame's image data: sub-blocks of 128 bytes, and the end code's block.
    // Counted in 64 bits: the largest frames need more than a 32-bit size can say.
    uint64_t pixels = (uint64_t)width * (uint64_t)height;
    uint64_t size = (pixels + PIXELS_PER_BLOCK - 1) / PIXELS_PER_BLOCK * 128 + 4;
    if (size > SIZE_MAX / 2) {
        m_malloc_fail(SIZE_MAX / 2);
    }
    self->size = (size_t)size;
    self->data = (uint8_t *)m_malloc_without_collect(self->size);
    self->cur = 0;

    put_bytes(self, "GIF89a", 6);
    put_le16(self, (uint16_t)width);
    put_le16(self, (uint16_t)height);
    put_byte(self, 0xF6);  // global table of 128 entries, colour resolution 7
    put_byte(self, 0);     // background index
    put_byte(self, 0);     // aspect
    bool gray = colorspace == DISPLAYIO_COLORSPACE_L8;
    bool bgr = colorspace == DISPLAYIO_COLORSPACE_BGR565 || colorspace == DISPLAYIO_COLORSPACE_BGR565_SWAPPED;
    for (int i = 0; i < 128; i++) {
        uint8_t rgb[3];
        if (gray) {
            // floor((255 i + 63.5) / 127), in integers.
            rgb[0] = rgb[1] = rgb[2] = (uint8_t)((510 * i + 127) / 254);
        } else {
            int hi = (i >> 5) & 3, mid = (i >> 2) & 7, lo = i & 3;
            uint8_t a = (uint8_t)((510 * hi + 3) / 6);
            uint8_t g = (uint8_t)((510 * mid + 7) / 14);
            uint8_t c = (uint8_t)((510 * lo + 3) / 6);
            rgb[0] = bgr ? c : a;
            rgb[1] = g;
            rgb[2] = bgr ? a : c;
        }
        put_bytes(self, rgb, 3);
    }
    if (loop) {
        static const uint8_t netscape[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
            0x03, 0x01, 0x00, 0x00, 0x00};
        put_bytes(self, netscape, sizeof(netscape));
    }
    flush_data(self);
    raise_stream_error(self);
}

bool common_hal_gifio_gifwriter_deinited(gifio_gifwriter_t *self) {
    return self->file == OV_OBJ_NULL;
}

void common_hal_gifio_gifwriter_deinit(gifio_gifwriter_t *self) {
    if (self->file == OV_OBJ_NULL) {
        return;
    }
    put_byte(self, 0x3B);
    flush_data(self);
    stream_ioctl(self, OV_STREAM_FLUSH);
    if (self->own_file) {
        stream_ioctl(self, OV_STREAM_CLOSE);
    }
    self->file = OV_OBJ_NULL;
    if (self->data != nullptr) {
        m_free(self->data);
        self->data = nullptr;
    }
    raise_stream_error(self);
}

// Ordered 4 x 4 dithering thresholds for the 2-bit and 3-bit channels.
static const uint8_t dither_rb[16] = {0, 33, 8, 42, 50, 16, 58, 25, 12, 46, 4, 37, 63, 29, 54, 21};
static const uint8_t dither_g[16] = {0, 16, 4, 20, 24, 8, 28, 12, 6, 22, 2, 18, 31, 14, 26, 10};

static inline uint8_t index_of(const gifio_gifwriter_t *self, uint16_t p, int x, int y) {
    if (self->byteswap) {
        p = (uint16_t)((p >> 8) | (p << 8));
    }
    if (!self->dither) {
        return (uint8_t)((((p >> 14) & 3) << 5) | (((p >> 8) & 7) << 2) | ((p >> 3) & 3));
    }
    int c1 = ((p >> 8) & 0xF8) - dither_rb[(x & 3) * 4 + (y & 3)];
    int c2 = ((p >> 3) & 0xFC) - dither_g[(x & 3) * 4 + ((y + 2) & 3)];
    int c3 = ((p << 3) & 0xFF) - dither_rb[((x + 2) & 3) * 4 + (y & 3)];
    c1 = c1 < 0 ? 0 : c1;
    c2 = c2 < 0 ? 0 : c2;
    c3 = c3 < 0 ? 0 : c3;
    return (uint8_t)(((c1 >> 1) & 0x60) | ((c2 >> 3) & 0x1C) | (c3 >> 6));
}

void common_hal_gifio_gifwriter_add_frame(gifio_gifwriter_t *self, const ov_buffer_info_t *data, size_t row_bytes,
    uint16_t delay) {
    if (delay != 0) {
        static const uint8_t gce[] = {0x21, 0xF9, 0x04, 0x04};
        put_bytes(self, gce, sizeof(gce));
        put_le16(self, delay);
        put_byte(self, 0);  // transparent index (unused)
        put_byte(self, 0);
    }
    put_byte(self, 0x2C);
    put_le16(self, 0);
    put_le16(self, 0);
    put_le16(self, (uint16_t)self->width);
    put_le16(self, (uint16_t)self->height);
    put_byte(self, 0x00);
    put_byte(self, 7);  // LZW minimum code size
    flush_data(self);

    // The image data fills the buffer exactly once.
    const uint8_t *row = (const uint8_t *)data->buf;
    bool gray = self->colorspace == DISPLAYIO_COLORSPACE_L8;
    int x = 0, y = 0;
    size_t pixels = (size_t)self->width * (size_t)self->height;
    uint8_t *out = self->data;
    for (size_t i = 0; i < pixels;) {
        size_t n = pixels - i < PIXELS_PER_BLOCK ? pixels - i : PIXELS_PER_BLOCK;
        *out++ = (uint8_t)(n + 1);
        *out++ = 0x80;  // clear
        for (size_t k = 0; k < n; k++, i++) {
            if (gray) {
                *out++ = row[x] >> 1;
            } else {
                uint16_t p;
                memcpy(&p, row + 2 * x, 2);
                *out++ = index_of(self, p, x, y);
            }
            if (++x == self->width) {
                x = 0;
                y++;
                row += row_bytes;
            }
        }
    }
    *out++ = 0x01;
    *out++ = 0x81;  // end of information
    *out++ = 0x00;
    self->cur = (size_t)(out - self->data);
    flush_data(self);
    stream_ioctl(self, OV_STREAM_FLUSH);
    raise_stream_error(self);
}
