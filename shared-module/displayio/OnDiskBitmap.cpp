// BMP headers, colour tables and bit fields, and the per-pixel reads from the file. Every number
// read from the file is checked before it sizes a read or an allocation.
#include <string.h>

#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"

// Opening a file checks its header, works out depth, row stride, colour masks and the start of the
// pixel data, and builds a shader to suit the depth: a palette up to 8 bits per pixel, a colour
// converter above that. Each later pixel lookup turns coordinates into a file offset, then seeks
// and reads there, so no pixel data is held in memory and the file has to stay readable.
// Construction raises on bad input, while a pixel lookup answers 0. Both share one seek-and-read
// helper, which moves the file's position.
#define BMP_EIO (5)
// The file header and the largest information header we know (version 5).
#define BMP_HEADER_MAX (14 + 124)

static const ov_stream_p_t *file_stream(ov_obj_t file) {
    return (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
}

// Bytes read at offset (fewer at the end of the file), or -1 when the file reports an error.
static int32_t read_at(ov_obj_t file, uint32_t offset, void *buf, uint32_t len) {
    const ov_stream_p_t *stream = file_stream(file);
    // The seek offset is a signed 32-bit field, so a larger offset is answered like a read past
    // the end: zero bytes.
    if (offset > INT32_MAX) {
        return 0;
    }
    int errcode = 0;
    ov_stream_seek_t seek = {(int32_t)offset, 0};
    if (stream->ioctl(file, OV_STREAM_SEEK, (uintptr_t)&seek, &errcode) == OV_STREAM_ERROR) {
        return -1;
    }
    uint32_t done = 0;
    // A stream may return fewer bytes than asked for, so the loop goes on until len is reached or
    // a read gives 0.
    while (done < len) {
        ov_uint_t n = stream->read(file, (uint8_t *)buf + done, len - done, &errcode);
        if (n == OV_STREAM_ERROR) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += (uint32_t)n;
    }
    return (int32_t)done;
}

// Reads exactly len bytes at offset: EIO on a read error, ValueError naming `file` when short.
static void read_header_part(ov_obj_t file, uint32_t offset, uint8_t *buf, uint32_t len) {
    int32_t got = read_at(file, offset, buf, len);
    if (got < 0) {
        ov_raise_OSError(BMP_EIO);
    }
    if ((uint32_t)got < len) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
    }
}

// Bytes are joined one at a time, so neither the host's byte order nor the alignment of p matters:
// 0x34, 0x12 gives 0x1234.
static uint16_t le16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

static uint32_t le32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Fills the palette from the file's colour table of count entries of entry_size bytes (blue,
// green, red and, in 4-byte entries, a pad byte).
static void read_color_table(displayio_palette_t *palette, ov_obj_t file, uint32_t offset, uint32_t count,
    uint32_t entry_size) {
    uint8_t chunk[16 * 4];
    // Whole entries only: 64 / 3 gives 21 three-byte entries and 64 / 4 gives 16, so no entry
    // straddles two reads.
    uint32_t per_chunk = sizeof(chunk) / entry_size;
    for (uint32_t first = 0; first < count; first += per_chunk) {
        // The last round takes what is left: 40 four-byte entries are read as 16, 16 and 8.
        uint32_t n = count - first < per_chunk ? count - first : per_chunk;
        int32_t got = read_at(file, offset + first * entry_size, chunk, n * entry_size);
        if (got < 0) {
            ov_raise_OSError(BMP_EIO);
        }
        if ((uint32_t)got < n * entry_size) {
            ov_raise_ValueError(OV_ERROR_TEXT("Unable to read color palette data"));
        }
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t *e = chunk + i * entry_size;
            uint32_t color = (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
            common_hal_displayio_palette_set_color(palette, first + i, color);
        }
    }
}

void common_hal_displayio_ondiskbitmap_construct(displayio_ondiskbitmap_t *self, ov_obj_t file) {
    self->file = file;
    uint8_t header[BMP_HEADER_MAX + 12];
    memset(header, 0, sizeof(header));
    // 26 bytes hold the 14-byte file header and the 12-byte core header, the shortest one
    // accepted, so the size field is checked before more is read.
    int32_t got = read_at(file, 0, header, 26);
    if (got < 0) {
        ov_raise_OSError(BMP_EIO);
    }
    if (got < 26 || header[0] != 'B' || header[1] != 'M') {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
    }
    uint32_t header_size = le32(header + 14);
    bool core_header = header_size == 12;
    // Passing only these sizes also keeps the later header reads inside the buffer.
    if (header_size != 12 && header_size != 40 && header_size != 108 && header_size != 124) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Only Windows format, uncompressed BMP supported: given header size is %d"),
            (int)header_size);
    }
    if (!core_header) {
        // The first 26 bytes are already in, so 14 + header_size - 26 remain: 28 for a 40-byte
        // header.
        read_header_part(file, 26, header + 26, header_size - 12);
    }

    uint32_t compression = core_header ? 0 : le32(header + 30);
    if (compression != 0 && compression != 3) {
        ov_raise_ValueError(OV_ERROR_TEXT("RLE-compressed BMP not supported"));
    }
    self->bitfield_compressed = compression == 3;
    int32_t width, height;  // height is negative for rows stored from the top
    if (core_header) {
        // The 12-byte header has 16-bit sizes and no compression or colour count.
        width = le16(header + 18);
        height = (int16_t)le16(header + 20);
        self->bits_per_pixel = (uint8_t)le16(header + 24);
        // Tested on all 16 bits, because the cast would turn 264 into a plausible 8; the 0 stored
        // instead fails the depth check below.
        if (le16(header + 24) > 255) {
            self->bits_per_pixel = 0;
        }
    } else {
        width = (int32_t)le32(header + 18);
        height = (int32_t)le32(header + 22);
        uint16_t bpp = le16(header + 28);
        self->bits_per_pixel = bpp > 255 ? 0 : (uint8_t)bpp;
    }
    uint8_t bpp = self->bits_per_pixel;
    // Each depth here addresses whole pixels inside a byte or whole bytes inside a 32-bit word;
    // others would divide by zero or read past the pixel word.
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_bits_per_pixel);
    }
    self->top_down = height < 0;
    // Widened before the negation, since the lowest 32-bit height has no positive 32-bit
    // counterpart.
    int64_t rows = height < 0 ? -(int64_t)height : height;
    // Both sizes are kept in 16-bit fields, so larger ones are refused instead of being cut short.
    if (width < 0 || width > 0xFFFF || rows > 0xFFFF) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
    }
    self->width = (uint16_t)width;
    self->height = (uint16_t)rows;
    self->data_offset = le32(header + 10);

    if (bpp == 16) {
        // Headers of 108 and 124 bytes contain the masks at offset 54. After a 40-byte header they
        // start at 14 + 40, also 54, so the same three reads serve both.
        if (header_size > 55 || self->bitfield_compressed) {
            if (header_size < 52) {
                // The three masks follow a 40-byte header.
                read_header_part(file, 14 + header_size, header + 14 + header_size, 12);
            }
            self->r_bitmask = le32(header + 54);
            self->g_bitmask = le32(header + 58);
            self->b_bitmask = le32(header + 62);
        } else {
            // Without masks, a 16-bit pixel is taken as five bits each of red, green and blue with
            // the top bit unused.
            self->r_bitmask = 0x7C00;
            self->g_bitmask = 0x03E0;
            self->b_bitmask = 0x001F;
        }
    }

    if (bpp <= 8) {
        uint32_t count = 0;
        if (!core_header) {
            count = le32(header + 46);
        }
        // A declared count of 0 stands for a full table, 16 entries at 4 bits per pixel.
        if (count == 0) {
            count = 1u << bpp;
        }
        // Values can only reach 2^bpp - 1; larger declared tables are read no further.
        if (count > (1u << bpp)) {
            count = 1u << bpp;
        }
        displayio_palette_t *palette = ov_obj_malloc(displayio_palette_t, &displayio_palette_type);
        // A one-entry table is not read from the file; a black and white pair takes its place.
        if (count == 1) {
            common_hal_displayio_palette_construct(palette, 2, false);
            common_hal_displayio_palette_set_color(palette, 0, 0x000000);
            common_hal_displayio_palette_set_color(palette, 1, 0xFFFFFF);
        } else {
            // A count below 2^bpp leaves some pixel values without an entry, and the palette
            // lookup reports those as not opaque.
            common_hal_displayio_palette_construct(palette, (uint16_t)count, false);
            read_color_table(palette, file, 14 + header_size, count, core_header ? 3 : 4);
        }
        self->pixel_shader = OV_OBJ_FROM_PTR(palette);
        // Stored rows are padded to four bytes: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 is
        // 2 words, so 8 bytes.
        self->stride = (((uint32_t)width * bpp + 31) / 32) * 4;
    } else {
        displayio_colorconverter_t *converter = ov_obj_malloc(displayio_colorconverter_t, &displayio_colorconverter_type);
        common_hal_displayio_colorconverter_construct(converter, false, DISPLAYIO_COLORSPACE_RGB888);
        self->pixel_shader = OV_OBJ_FROM_PTR(converter);
        self->stride = (((uint32_t)width * (bpp / 8)) + 3) / 4 * 4;
    }
}

uint32_t common_hal_displayio_ondiskbitmap_get_pixel(displayio_ondiskbitmap_t *self, int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return 0;
    }
    // Unless the height was negative, the bottom row is stored first: with 10 rows, y 0 is stored
    // row 9.
    uint32_t row = self->top_down ? (uint32_t)y : (uint32_t)(self->height - y - 1);
    // Worked out in 64 bits so that the limit check below sees the true offset and not a wrapped
    // one.
    uint64_t location = (uint64_t)self->data_offset + (uint64_t)self->stride * row;
    uint8_t bpp = self->bits_per_pixel;
    uint32_t bytes = bpp < 8 ? 1 : bpp / 8;
    if (bpp < 8) {
        location += (uint32_t)x / (8u / bpp);
    } else {
        location += (uint64_t)x * bytes;
    }
    if (location > INT32_MAX) {
        return 0;
    }
    uint8_t raw[4] = {0, 0, 0, 0};
    // A read error or a short read gives pixel value 0 and does not raise.
    if (read_at(self->file, (uint32_t)location, raw, bytes) != (int32_t)bytes) {
        return 0;
    }
    uint32_t pixel = le32(raw);
    if (bpp < 8) {
        uint32_t per_byte = 8u / bpp;
        // The leftmost pixel sits in the highest bits: at 4 bits per pixel, x 2 shifts by 4 and x
        // 3 by 0 within the same byte.
        return (pixel >> (8 - bpp * ((uint32_t)x % per_byte + 1))) & ((1u << bpp) - 1);
    }
    if (bytes == 2) {
        uint32_t red, green;
        // This green mask selects the 5-6-5 layout; any other is handled as 5-5-5.
        if (self->g_bitmask == 0x07E0) {
            red = (pixel & self->r_bitmask) >> 11;
            green = (pixel >> 5) & 0x3F;
        } else {
            red = (pixel & self->r_bitmask) >> 10;
            // Shifting by 4 and not 5 stretches five-bit green to the six-bit position packed
            // below: 0x03E0 becomes 0x3E, then 0xF800.
            green = (pixel & self->g_bitmask) >> 4;
        }
        uint32_t blue = pixel & (self->b_bitmask & 0xFF);
        return ((red << 19) | (green << 10) | (blue << 3)) & 0xFFFFFF;
    }
    if (bytes == 4 && self->bitfield_compressed) {
        return pixel & 0xFFFFFF;
    }
    return pixel;
}

uint16_t common_hal_displayio_ondiskbitmap_get_width(displayio_ondiskbitmap_t *self) {
    return self->width;
}

uint16_t common_hal_displayio_ondiskbitmap_get_height(displayio_ondiskbitmap_t *self) {
    return self->height;
}

ov_obj_t common_hal_displayio_ondiskbitmap_get_pixel_shader(displayio_ondiskbitmap_t *self) {
    return self->pixel_shader;
}
