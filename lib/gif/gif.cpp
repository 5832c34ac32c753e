// GIF decoding: block structure, colour tables, graphic control extensions, LZW image data
// (plain and interlaced) and frame disposal. Every count and code read from the file is checked
// against the tables it indexes, so a damaged file ends a frame or fails, and never reaches
// outside the decoder's state.
#include "lib/gif/gif.h"

#include <string.h>

// ---- buffered input -------------------------------------------------------------------------

// A byte, or -1 at the end of the source, or -2 on a read error.
static int next_byte(gif_t *g) {
    if (g->buf_pos >= g->buf_len) {
        // buf_start is the source position of buf[0], so it moves on by the length just used up.
        // At the end or after an error that length is 0, and repeated calls do not shift the
        // position.
        g->buf_start += g->buf_len;
        int32_t n = g->read(g->user, g->buf, (int32_t)sizeof(g->buf));
        if (n < 0) {
            g->buf_len = g->buf_pos = 0;
            return -2;
        }
        if (n > (int32_t)sizeof(g->buf)) {
            n = sizeof(g->buf);
        }
        g->buf_len = (int16_t)n;
        g->buf_pos = 0;
        if (n == 0) {
            return -1;
        }
    }
    return g->buf[g->buf_pos++];
}

static int32_t tell(const gif_t *g) {
    return g->buf_start + g->buf_pos;
}

// The buffered bytes are dropped because they belong to the old position. Setting buf_start to pos
// keeps tell() correct afterwards.
static gif_result_t seek_to(gif_t *g, int32_t pos) {
    g->buf_start = pos;
    g->buf_len = g->buf_pos = 0;
    return g->seek(g->user, pos) < 0 ? GIF_ERROR_READ : GIF_OK;
}

// A source that ends early counts as a format error, unlike a failed read. dst may then be partly
// filled.
static gif_result_t read_bytes(gif_t *g, uint8_t *dst, int n) {
    for (int i = 0; i < n; i++) {
        int c = next_byte(g);
        if (c < 0) {
            return c == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
        }
        dst[i] = (uint8_t)c;
    }
    return GIF_OK;
}

static inline uint16_t le16(const uint8_t *p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}

// Skips data sub-blocks up to and including the terminator.
static gif_result_t skip_sub_blocks(gif_t *g) {
    for (;;) {
        int n = next_byte(g);
        if (n < 0) {
            return n == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
        }
        if (n == 0) {
            return GIF_OK;
        }
        while (n-- > 0) {
            int c = next_byte(g);
            if (c < 0) {
                return c == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
            }
        }
    }
}

// ---- header ---------------------------------------------------------------------------------

gif_result_t gif_open(gif_t *g, void *user, gif_read_fn_t read, gif_seek_fn_t seek) {
    // Positions count from 0 here, so the source must stand at its beginning when it is handed
    // over.
    memset(g, 0, sizeof(*g));
    g->user = user;
    g->read = read;
    g->seek = seek;
    uint8_t h[13];
    gif_result_t r = read_bytes(g, h, 13);
    if (r != GIF_OK) {
        return r;
    }
    if (memcmp(h, "GIF87a", 6) != 0 && memcmp(h, "GIF89a", 6) != 0) {
        return GIF_ERROR_FORMAT;
    }
    g->width = le16(h + 6);
    g->height = le16(h + 8);
    if (g->width == 0 || g->height == 0) {
        return GIF_ERROR_FORMAT;
    }
    if (g->width > GIF_MAX_WIDTH) {
        return GIF_ERROR_TOO_WIDE;
    }
    if (h[10] & 0x80) {
        // The three size bits give 2 to 256 colours: 0 gives 2 << 0 = 2, and 7 gives 2 << 7 = 256.
        // Without a table the count stays 0 and the palette black.
        g->global_count = (uint16_t)(2u << (h[10] & 7));
        r = read_bytes(g, g->global_palette, 3 * g->global_count);
        if (r != GIF_OK) {
            return r;
        }
        g->background = h[11] < g->global_count ? h[11] : 0;
    }
    // Playback loops and gif_get_info both come back to this position, so the header and global
    // table are read just once.
    g->first_frame = tell(g);
    return GIF_OK;
}

// ---- block walk -----------------------------------------------------------------------------

typedef enum { BLOCK_IMAGE, BLOCK_END } block_t;

// Reads blocks up to an image descriptor (whose 0x2C has been consumed) or the end of the
// stream (a trailer, the end of the source or a byte that starts no block).
static gif_result_t next_image(gif_t *g, block_t *kind) {
    for (;;) {
        int c = next_byte(g);
        if (c == -2) {
            return GIF_ERROR_READ;
        }
        if (c == 0x2C) {
            *kind = BLOCK_IMAGE;
            return GIF_OK;
        }
        // The end of the source (-1) also lands here, so a file without a trailer still ends
        // normally.
        if (c != 0x21) {
            *kind = BLOCK_END;
            return GIF_OK;
        }
        int label = next_byte(g);
        if (label < 0) {
            return label == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
        }
        if (label == 0xF9) {
            uint8_t e[5];
            gif_result_t r = read_bytes(g, e, 5);
            if (r != GIF_OK) {
                return r;
            }
            if (e[0] < 4) {
                return GIF_ERROR_FORMAT;  // too short to hold the fields read above
            }
            // These settings wait in the decoder for the next image. The delay is in hundredths of
            // a second.
            g->gce_disposal = (e[1] >> 2) & 7;
            g->gce_has_transparent = (e[1] & 1) != 0;
            g->gce_delay = le16(e + 2);
            g->gce_transparent = e[4];
            // Bytes of a longer block than the format defines, then the terminator.
            for (int i = 4; i < e[0]; i++) {
                int d = next_byte(g);
                if (d < 0) {
                    return d == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
                }
            }
            r = skip_sub_blocks(g);
            if (r != GIF_OK) {
                return r;
            }
            continue;
        }
        // Other extensions carry nothing used here. They too are made of sub-blocks, so they can
        // be skipped without knowing their label.
        gif_result_t r = skip_sub_blocks(g);
        if (r != GIF_OK) {
            return r;
        }
    }
}

typedef struct {
    int16_t x, y, w, h;
    bool interlaced;
    uint16_t local_count;
} descriptor_t;

// Leaves the source at the LZW code size. With keep_palette false a local table is still read
// past, but the palette in use is untouched.
static gif_result_t read_descriptor(gif_t *g, descriptor_t *d, bool keep_palette) {
    uint8_t b[9];
    gif_result_t r = read_bytes(g, b, 9);
    if (r != GIF_OK) {
        return r;
    }
    uint16_t x = le16(b), y = le16(b + 2), w = le16(b + 4), h = le16(b + 6);
    // Coordinates stay in int16 range: anything past 32767 is far outside any canvas.
    d->x = (int16_t)(x > 0x7FFF ? 0x7FFF : x);
    d->y = (int16_t)(y > 0x7FFF ? 0x7FFF : y);
    d->w = (int16_t)(w > 0x7FFF ? 0x7FFF : w);
    d->h = (int16_t)(h > 0x7FFF ? 0x7FFF : h);
    d->interlaced = (b[8] & 0x40) != 0;
    d->local_count = (b[8] & 0x80) ? (uint16_t)(2u << (b[8] & 7)) : 0;
    if (d->local_count) {
        if (keep_palette) {
            // Clearing first makes pixel indexes beyond a short table come out black instead of in
            // the previous frame's colours.
            memset(g->palette, 0, sizeof(g->palette));
            return read_bytes(g, g->palette, 3 * d->local_count);
        }
        for (int i = 0; i < 3 * d->local_count; i++) {
            int c = next_byte(g);
            if (c < 0) {
                return c == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
            }
        }
    } else if (keep_palette) {
        memset(g->palette, 0, sizeof(g->palette));
        memcpy(g->palette, g->global_palette, 3 * (size_t)g->global_count);
    }
    return GIF_OK;
}

// Walks the whole file without decoding pixels, then rewinds. Calling it during playback therefore
// restarts the animation.
gif_result_t gif_get_info(gif_t *g, gif_info_t *info) {
    memset(info, 0, sizeof(*info));
    gif_result_t r = seek_to(g, g->first_frame);
    if (r != GIF_OK) {
        return r;
    }
    for (;;) {
        block_t kind;
        // Without this, a frame lacking its own control extension would be counted with the delay
        // of the one before.
        g->gce_delay = 0;
        r = next_image(g, &kind);
        // Damage after at least one frame only ends the count; before the first frame it is
        // returned as the error.
        if (r != GIF_OK && info->frame_count == 0) {
            return r;
        }
        if (r != GIF_OK || kind == BLOCK_END) {
            break;
        }
        descriptor_t d;
        r = read_descriptor(g, &d, false);
        int code_size = r == GIF_OK ? next_byte(g) : -1;
        r = code_size < 0 ? (code_size == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT) : skip_sub_blocks(g);
        if (r == GIF_ERROR_READ) {
            return r;
        }
        int32_t delay = (int32_t)g->gce_delay * 10;
        info->duration_ms += delay;
        if (info->frame_count == 0 || delay < info->min_delay_ms) {
            info->min_delay_ms = delay;
        }
        if (info->frame_count == 0 || delay > info->max_delay_ms) {
            info->max_delay_ms = delay;
        }
        info->frame_count++;
        if (r != GIF_OK) {
            break;  // a truncated last frame still counts
        }
    }
    if (info->frame_count == 0) {
        return GIF_ERROR_FORMAT;
    }
    // Settings left by the last scanned frame must not reach the first one played, and no earlier
    // area may be cleared.
    g->gce_delay = 0;
    g->gce_disposal = 0;
    g->gce_has_transparent = false;
    g->prev_disposal = 0;
    return seek_to(g, g->first_frame);
}

// ---- drawing --------------------------------------------------------------------------------

static void make_palette565(gif_t *g) {
    for (int i = 0; i < 256; i++) {
        const uint8_t *c = g->palette + 3 * i;
        // Keeps the top 5, 6 and 5 bits of red, green and blue: (255, 128, 0) becomes 0xF800 |
        // 0x0400 = 0xFC00.
        g->palette565[i] = (uint16_t)(((c[0] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | (c[2] >> 3));
    }
}

// Fills the previous frame's area with the background colour (disposal method 2).
static void clear_previous(gif_t *g, gif_draw_fn_t draw, void *draw_user) {
    int w = g->prev_w < GIF_MAX_WIDTH ? g->prev_w : GIF_MAX_WIDTH;
    if (w <= 0 || g->prev_x >= g->width || g->prev_y >= g->height) {
        return;
    }
    // The background index refers to the global table, so that palette is loaded here. This
    // overwrites the current one, which is why the clearing has to come before read_descriptor
    // loads the new frame's colours.
    memset(g->palette, 0, sizeof(g->palette));
    memcpy(g->palette, g->global_palette, 3 * (size_t)g->global_count);
    make_palette565(g);
    memset(g->line, g->background, (size_t)w);
    // Transparency is off, so each pixel of the area is painted. One prepared line serves for all
    // rows; only y changes.
    gif_draw_t d = {draw_user, g->prev_x, 0, (int16_t)w, g->line, g->palette565, g->palette, false, 0, true};
    int bottom = g->prev_y + g->prev_h;
    if (bottom > g->height) {
        bottom = g->height;
    }
    for (int y = g->prev_y; y < bottom; y++) {
        d.y = (int16_t)y;
        draw(&d);
        d.first_line = false;
    }
}

// ---- LZW ------------------------------------------------------------------------------------

typedef struct {
    gif_t *g;
    int block_left;  // bytes left in the current sub-block; -1 once the terminator was read
    uint32_t bits;
    int nbits;
    bool failed_read;
} bit_reader_t;

// The next code of `width` bits, or -1 when the data ends first.
static int read_code(bit_reader_t *br, int width) {
    // Codes are packed from the lowest bit up and may cross byte and sub-block borders. With width
    // 3, byte 0x4C yields 4, then 1, and leaves two bits for the next code. At most 11 + 8 bits
    // are held, so 32 are enough.
    while (br->nbits < width) {
        if (br->block_left <= 0) {
            if (br->block_left < 0) {
                return -1;
            }
            int n = next_byte(br->g);
            // A length of 0 is the terminator. The -1 in block_left keeps later calls from reading
            // into the next block.
            if (n <= 0) {
                br->failed_read = n == -2;
                br->block_left = -1;
                return -1;
            }
            br->block_left = n;
        }
        int c = next_byte(br->g);
        if (c < 0) {
            br->failed_read = c == -2;
            br->block_left = -1;
            return -1;
        }
        br->block_left--;
        br->bits |= (uint32_t)c << br->nbits;
        br->nbits += 8;
    }
    int code = (int)(br->bits & ((1u << width) - 1));
    br->bits >>= width;
    br->nbits -= width;
    return code;
}

// Turns the flat run of decoded indexes into lines. col counts across the full frame width, while
// line_w limits what is stored and drawn.
typedef struct {
    gif_t *g;
    const descriptor_t *d;
    gif_draw_fn_t draw;
    gif_draw_t out;
    int col, row, pass;  // next pixel's column, and the row (in decoding order) it belongs to
    int rows_done;
    int line_w;          // pixels kept per line
} emitter_t;

static const uint8_t interlace_start[4] = {0, 4, 2, 1};
// For a height of 10 the rows arrive as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
static const uint8_t interlace_step[4] = {8, 8, 4, 2};

// Rows below the canvas are not drawn but still count, so that rows_done reaches the frame height
// and the row order stays right.
static void emit_line(emitter_t *e) {
    int y = e->d->y + e->row;
    if (y < e->g->height && e->line_w > 0) {
        e->out.y = (int16_t)y;
        e->out.width = (int16_t)e->line_w;
        e->draw(&e->out);
        e->out.first_line = false;
    }
    e->rows_done++;
    e->col = 0;
    if (e->d->interlaced) {
        e->row += interlace_step[e->pass];
        // A low image can have empty passes: with height 3, pass 1 would start at row 4, so the
        // loop goes straight on to row 2 of pass 2.
        while (e->row >= e->d->h && e->pass < 3) {
            e->pass++;
            e->row = interlace_start[e->pass];
        }
    } else {
        e->row++;
    }
}

// False once the frame is complete.
static inline bool emit_pixel(emitter_t *e, uint8_t index) {
    if (e->rows_done >= e->d->h) {
        return false;
    }
    // Pixels beyond the line buffer are dropped, but the column below still advances, or the
    // following rows would shift.
    if (e->col < e->line_w) {
        e->g->line[e->col] = index;
    }
    if (++e->col == e->d->w) {
        emit_line(e);
    }
    return e->rows_done < e->d->h;
}

// Reads codes, rebuilds their strings from the prefix and suffix tables and passes the pixels to
// emit_pixel. Unless reading fails, it also consumes the rest of the image data, so the next call
// starts at a block.
static gif_result_t decode_image(gif_t *g, const descriptor_t *d, gif_draw_fn_t draw, void *draw_user) {
    int min_size = next_byte(g);
    if (min_size < 0) {
        return min_size == -2 ? GIF_ERROR_READ : GIF_ERROR_FORMAT;
    }
    if (min_size < 1 || min_size > 8) {
        return GIF_ERROR_FORMAT;
    }
    emitter_t e;
    e.g = g;
    e.d = d;
    e.draw = draw;
    e.out = gif_draw_t {draw_user, d->x, 0, 0, g->line, g->palette565, g->palette, g->gce_has_transparent,
        g->gce_transparent, true};
    e.col = e.row = e.pass = e.rows_done = 0;
    e.line_w = d->w < GIF_MAX_WIDTH ? d->w : GIF_MAX_WIDTH;
    if (d->interlaced) {
        while (e.row >= d->h && e.pass < 3) {
            e.pass++;
            e.row = interlace_start[e.pass];
        }
    }
    bool active = d->w > 0 && d->h > 0;

    // A min_size of 2 gives pixel codes 0 to 3, clear 4, end 5, first table entry 6 and codes of 3
    // bits.
    const int clear = 1 << min_size, end = clear + 1;
    int width = min_size + 1;
    int next = clear + 2;
    int prev = -1;
    uint8_t prev_first = 0;
    bit_reader_t br = {g, 0, 0, 0, false};
    for (;;) {
        int code = read_code(&br, width);
        if (code < 0) {
            break;  // data ended without an end code: what was decoded stays
        }
        if (code == clear) {
            width = min_size + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end) {
            break;
        }
        // The first code after a clear stands for itself and adds no entry, because an entry joins
        // the previous string to a new byte.
        if (prev < 0) {
            if (code >= clear) {
                break;  // a string code before any string exists
            }
            prev = code;
            prev_first = (uint8_t)code;
            if (active) {
                active = emit_pixel(&e, (uint8_t)code);
            }
            continue;
        }
        if (code > next || (code == next && next >= 4096)) {
            break;  // a code the table cannot have yet
        }
        // Unwind the string of code (for code == next: prev's string and its first byte).
        int sp = 0;
        int c = code;
        // The encoder may use an entry in the very step that creates it. With min_size 2, codes 4,
        // 1, 6 reach this with prev 1 and next 6: the string is 1, 1, and entry 6 is stored just
        // below.
        if (code == next) {
            g->stack[sp++] = prev_first;
            c = prev;
        }
        while (c >= clear) {
            // Every table entry's prefix is an older code, so this ends within 4096 steps.
            g->stack[sp++] = g->suffix[c];
            c = g->prefix[c];
        }
        g->stack[sp++] = (uint8_t)c;
        uint8_t first_byte = (uint8_t)c;
        // A full table stays as it is, with 12-bit codes, until a clear code arrives.
        if (next < 4096) {
            g->prefix[next] = (uint16_t)prev;
            g->suffix[next] = first_byte;
            next++;
            // With min_size 2, adding entry 7 makes next 8, so the following code is read with 4
            // bits.
            if (next == (1 << width) && width < 12) {
                width++;
            }
        }
        prev = code;
        prev_first = first_byte;
        // Unwinding collected the string from its last byte to its first, so it is popped in
        // reverse. Once the frame is full, codes are still read but draw nothing.
        while (sp > 0 && active) {
            active = emit_pixel(&e, g->stack[--sp]);
        }
    }
    if (br.failed_read) {
        return GIF_ERROR_READ;
    }
    // Data that ends inside a line: the pixels decoded so far are drawn.
    if (active && e.col > 0 && e.rows_done < d->h) {
        // Only the columns decoded so far are passed on, since the rest of the line buffer holds
        // older pixels.
        e.line_w = e.col < e.line_w ? e.col : e.line_w;
        emit_line(&e);
    }
    // The rest of the data, whatever the decoding left.
    if (br.block_left >= 0) {
        // Decoding can stop in the middle of a sub-block. What remains of it, and the sub-blocks
        // after it, must be skipped for the next block to be found.
        while (br.block_left > 0) {
            int c2 = next_byte(g);
            if (c2 < 0) {
                return c2 == -2 ? GIF_ERROR_READ : GIF_OK;
            }
            br.block_left--;
        }
        gif_result_t r = skip_sub_blocks(g);
        if (r == GIF_ERROR_READ) {
            return r;
        }
    }
    return GIF_OK;
}

// Draws one frame line by line through draw and starts over at the end of the file, so it can be
// called without end. *delay_ms is 0 unless a frame was completed.
gif_result_t gif_next_frame(gif_t *g, gif_draw_fn_t draw, void *draw_user, int32_t *delay_ms) {
    *delay_ms = 0;
    bool rewound = false;
    for (;;) {
        block_t kind;
        gif_result_t r = next_image(g, &kind);
        if (r == GIF_ERROR_FORMAT) {
            kind = BLOCK_END;  // a damaged block ends the animation here
        } else if (r != GIF_OK) {
            return r;
        }
        if (kind == BLOCK_END) {
            // Reaching the end twice within one call means the file holds no image; without this
            // check the loop would never finish.
            if (rewound) {
                return GIF_ERROR_FORMAT;
            }
            rewound = true;
            // A control extension with no image after it must not affect the first frame of the
            // next round.
            g->gce_disposal = 0;
            g->gce_has_transparent = false;
            g->gce_delay = 0;
            r = seek_to(g, g->first_frame);
            if (r != GIF_OK) {
                return r;
            }
            continue;
        }
        // prev_disposal survives the rewind, so the last frame's area is also cleared before the
        // first one is drawn again.
        if (g->prev_disposal == 2) {
            clear_previous(g, draw, draw_user);
        }
        descriptor_t d;
        r = read_descriptor(g, &d, true);
        if (r != GIF_OK) {
            return r;
        }
        make_palette565(g);
        r = decode_image(g, &d, draw, draw_user);
        if (r != GIF_OK) {
            return r;
        }
        *delay_ms = (int32_t)g->gce_delay * 10;
        // The area is remembered only after a successful decode, and its disposal waits for the
        // next call so that the frame stays visible meanwhile.
        g->prev_disposal = g->gce_disposal;
        g->prev_x = d.x;
        g->prev_y = d.y;
        g->prev_w = d.w;
        g->prev_h = d.h;
        g->gce_disposal = 0;
        g->gce_has_transparent = false;
        g->gce_delay = 0;
        return GIF_OK;
    }
}
