// LVGL binary fonts: the section walk that opens a font file, the cell size learnt from its
// glyph records, and the glyph cache that draws glyphs into slots of one bitmap on demand.
#include "shared-bindings/lvfontio/OnDiskFont.h"

#include <string.h>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "py/gc.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"

#define UNUSED_CODEPOINT (0xFFFFFFFFu)

// ---- file access ----

static uint16_t le16(const uint8_t *b) {
    return (uint16_t)(b[0] | b[1] << 8);
}

static uint32_t le32(const uint8_t *b) {
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static bool read_at(lvfontio_ondiskfont_t *self, uint32_t offset, void *buf, UINT len) {
    UINT got = 0;
    return f_lseek(&self->file, offset) == FR_OK && f_read(&self->file, buf, len, &got) == FR_OK && got == len;
}

// Most-significant-bit-first reading of a glyph record, through a small window of the file.
typedef struct {
    lvfontio_ondiskfont_t *font;
    uint64_t bitpos;  // absolute, in bits from the start of the file
    uint32_t win_start;
    uint32_t win_len;
    bool failed;
    uint8_t win[32];
} bit_reader_t;

static void bits_init(bit_reader_t *br, lvfontio_ondiskfont_t *font, uint32_t offset) {
    br->font = font;
    br->bitpos = (uint64_t)offset * 8;
    br->win_start = 0;
    br->win_len = 0;
    br->failed = false;
}

static uint32_t bits_read(bit_reader_t *br, uint8_t n) {
    uint32_t v = 0;
    for (uint8_t i = 0; i < n && !br->failed; i++) {
        uint64_t byte = br->bitpos >> 3;
        if (byte < br->win_start || byte >= (uint64_t)br->win_start + br->win_len) {
            UINT got = 0;
            if (byte > 0xFFFFFFFFu || f_lseek(&br->font->file, (FSIZE_t)byte) != FR_OK
                || f_read(&br->font->file, br->win, sizeof(br->win), &got) != FR_OK || got == 0) {
                br->failed = true;
                return 0;
            }
            br->win_start = (uint32_t)byte;
            br->win_len = got;
        }
        v = v << 1 | ((br->win[byte - br->win_start] >> (7 - (br->bitpos & 7))) & 1);
        br->bitpos++;
    }
    return v;
}

static int32_t sign_extend(uint32_t v, uint8_t bits) {
    if (bits == 0 || bits >= 32) {
        return (int32_t)v;
    }
    return (v >> (bits - 1)) & 1 ? (int32_t)(v - ((uint32_t)1 << bits)) : (int32_t)v;
}

typedef struct {
    uint32_t advance;
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
} glyph_header_t;

static bool read_glyph_header(lvfontio_ondiskfont_t *self, bit_reader_t *br, glyph_header_t *g) {
    const lvfontio_header_t *h = &self->header;
    g->advance = bits_read(br, h->glyph_advance_bits);
    g->x = sign_extend(bits_read(br, h->glyph_bbox_xy_bits), h->glyph_bbox_xy_bits);
    g->y = sign_extend(bits_read(br, h->glyph_bbox_xy_bits), h->glyph_bbox_xy_bits);
    g->width = bits_read(br, h->glyph_bbox_wh_bits);
    g->height = bits_read(br, h->glyph_bbox_wh_bits);
    return !br->failed;
}

// ---- memory from the chosen heap ----

static void *font_alloc(const lvfontio_ondiskfont_t *self, size_t bytes) {
    void *p = self->use_gc_allocator ? m_malloc_maybe(bytes) : port_malloc(bytes, false);
    if (p != nullptr) {
        memset(p, 0, bytes);
    }
    return p;
}

static void font_free(const lvfontio_ondiskfont_t *self, void *p) {
    if (p == nullptr) {
        return;
    }
    if (self->use_gc_allocator) {
        m_free(p);
    } else {
        port_free(p);
    }
}

// ---- opening ----

static bool parse_head(lvfontio_ondiskfont_t *self, uint32_t section) {
    uint8_t d[35];
    if (!read_at(self, section + 8, d, sizeof(d))) {
        return false;
    }
    lvfontio_header_t *h = &self->header;
    h->font_size = le16(d + 6);
    h->ascent = le16(d + 8);
    h->default_advance_width = le16(d + 22);
    h->index_to_loc_format = d[26];
    h->bits_per_pixel = d[29];
    h->glyph_bbox_xy_bits = d[30];
    h->glyph_bbox_wh_bits = d[31];
    h->glyph_advance_bits = d[32];
    // Each pixel value needs 2^bpp bits of the cache bitmap: 1 to 4 bits per pixel fit.
    if (h->bits_per_pixel < 1 || h->bits_per_pixel > 4 || h->glyph_bbox_xy_bits > 32 || h->glyph_bbox_wh_bits > 32
        || h->glyph_advance_bits > 32) {
        return false;
    }
    h->glyph_header_bits = (uint8_t)(h->glyph_advance_bits + 2 * (h->glyph_bbox_xy_bits + h->glyph_bbox_wh_bits));
    h->glyph_header_bytes = (uint8_t)((h->glyph_header_bits + 7) / 8);
    return true;
}

static bool parse_cmap(lvfontio_ondiskfont_t *self, uint32_t section) {
    uint8_t d[16];
    if (!read_at(self, section + 8, d, 4)) {
        return false;
    }
    uint32_t count = le32(d);
    if (count > 0xFFFF) {
        return false;
    }
    self->cmap_ranges = (lvfontio_cmap_range_t *)font_alloc(self, count * sizeof(lvfontio_cmap_range_t) + 1);
    if (self->cmap_ranges == nullptr) {
        return false;
    }
    self->cmap_range_count = (uint16_t)count;
    for (uint32_t k = 0; k < count; k++) {
        if (!read_at(self, section + 12 + 16 * k, d, 16)) {
            return false;
        }
        lvfontio_cmap_range_t *r = &self->cmap_ranges[k];
        uint64_t data = (uint64_t)section + le32(d);
        uint64_t end = (uint64_t)le32(d + 4) + le16(d + 8);
        r->range_start = le32(d + 4);
        r->range_end = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)end;
        r->glyph_offset = le16(d + 10);
        r->entries_count = le16(d + 12);
        r->format_type = d[14];
        r->data_offset = data > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)data;
    }
    return true;
}

// Walks the sections; true when head, cmap, loca and glyf were all read.
static bool walk_sections(lvfontio_ondiskfont_t *self) {
    bool head = false, cmap = false, loca = false, glyf = false;
    uint32_t pos = 0;
    while (!(head && cmap && loca && glyf)) {
        uint8_t h[8];
        if (!read_at(self, pos, h, sizeof(h))) {
            break;
        }
        uint32_t len = le32(h);
        // A section shorter than its own header would never move the walk on.
        if (len < 8) {
            break;
        }
        if (!head && memcmp(h + 4, "head", 4) == 0) {
            if (!parse_head(self, pos)) {
                return false;
            }
            head = true;
        } else if (!cmap && memcmp(h + 4, "cmap", 4) == 0) {
            if (!parse_cmap(self, pos)) {
                return false;
            }
            cmap = true;
        } else if (!loca && memcmp(h + 4, "loca", 4) == 0) {
            uint8_t n[4];
            if (!read_at(self, pos + 8, n, sizeof(n))) {
                return false;
            }
            self->max_cid = le32(n);
            self->loca_table_offset = pos;
            loca = true;
        } else if (!glyf && memcmp(h + 4, "glyf", 4) == 0) {
            self->glyf_table_offset = pos;
            glyf = true;
        }
        if (pos + len < pos) {
            break;
        }
        pos += len;
    }
    return head && cmap && loca && glyf;
}

static bool glyph_offset(lvfontio_ondiskfont_t *self, uint32_t glyph_id, uint32_t *offset) {
    uint8_t b[4];
    bool wide = self->header.index_to_loc_format == 1;
    uint64_t at = (uint64_t)self->loca_table_offset + 12 + (uint64_t)glyph_id * (wide ? 4 : 2);
    if (at > 0xFFFFFFFFu || !read_at(self, (uint32_t)at, b, wide ? 4 : 2)) {
        return false;
    }
    uint64_t off = (uint64_t)self->glyf_table_offset + (wide ? le32(b) : le16(b));
    if (off > 0xFFFFFFFFu) {
        return false;
    }
    *offset = (uint32_t)off;
    return true;
}

// Learns the cell width from the advances of the glyph records; the number of cache slots
// the whole font would need, or 0 when the records cannot be read.
static uint32_t scan_glyph_widths(lvfontio_ondiskfont_t *self) {
    lvfontio_header_t *h = &self->header;
    uint32_t a = h->default_advance_width, b = 0, count_a = 0, count_b = 0;
    uint32_t pos;
    if (self->max_cid > 1 && !glyph_offset(self, 1, &pos)) {
        return 0;
    }
    for (uint32_t id = 1; id < self->max_cid; id++) {
        bit_reader_t br;
        bits_init(&br, self, pos);
        glyph_header_t g;
        if (!read_glyph_header(self, &br, &g)) {
            return 0;
        }
        // Records follow each other from byte boundaries.
        uint64_t bits = h->glyph_header_bits + (uint64_t)g.width * g.height * h->bits_per_pixel;
        uint64_t next = pos + (bits + 7) / 8;
        // A font without advance bits is monospaced: every glyph has the default advance.
        if (h->glyph_advance_bits == 0) {
            g.advance = h->default_advance_width;
        }
        if (g.advance != 0) {
            if (g.advance == a) {
                count_a++;
            } else if (count_b != 0 && g.advance == b) {
                count_b++;
            } else if (count_a == 0) {
                a = g.advance;
                count_a = 1;
            } else if (count_b == 0) {
                b = g.advance;
                count_b = 1;
            } else {
                break;  // a third width
            }
        }
        if (next > 0xFFFFFFFFu) {
            break;
        }
        pos = (uint32_t)next;
    }
    uint32_t glyphs;
    if (h->default_advance_width != 0) {
        glyphs = count_a + count_b;
    } else {
        uint32_t cell;
        if (count_b == 0) {
            cell = a;
            glyphs = count_a;
        } else {
            uint32_t wide = a > b ? a : b;
            cell = wide / 2;
            glyphs = a > b ? count_b + 2 * count_a : count_a + 2 * count_b;
        }
        if (cell == 0) {
            cell = 1;
        }
        h->default_advance_width = (uint16_t)(cell > 0xFFFF ? 0xFFFF : cell);
    }
    return glyphs == 0 ? 1 : glyphs;
}

static void release_storage(lvfontio_ondiskfont_t *self) {
    font_free(self, self->codepoints);
    font_free(self, self->reference_counts);
    font_free(self, self->cmap_ranges);
    font_free(self, self->bitmap.data);
    self->codepoints = nullptr;
    self->reference_counts = nullptr;
    self->cmap_ranges = nullptr;
    self->cmap_range_count = 0;
    self->bitmap.data = nullptr;
    self->max_glyphs = 0;
}

static void close_font(lvfontio_ondiskfont_t *self) {
    if (self->file_is_open) {
        f_close(&self->file);
        self->file_is_open = false;
    }
    self->filesystem = OV_OBJ_NULL;
    release_storage(self);
}

static bool open_file(lvfontio_ondiskfont_t *self, const char *path) {
    const char *rel = path;
    ov_vfs_mount_t *vfs = ov_vfs_lookup_path(path, &rel);
    if (vfs == OV_VFS_ROOT || vfs == OV_VFS_NONE || !ov_obj_is_type(vfs->obj, &ov_fat_vfs_type)) {
        return false;
    }
    fs_user_mount_t *fat = (fs_user_mount_t *)OV_OBJ_TO_PTR(vfs->obj);
    if (f_open(&fat->fatfs, &self->file, rel, FA_READ) != FR_OK) {
        return false;
    }
    self->file_is_open = true;
    self->filesystem = vfs->obj;
    return true;
}

void common_hal_lvfontio_ondiskfont_construct(lvfontio_ondiskfont_t *self, const char *path, uint16_t max_glyphs,
    bool use_gc_allocator) {
    self->bitmap.base.type = &displayio_bitmap_type;
    self->bitmap.data = nullptr;
    self->file_path = path;
    self->codepoints = nullptr;
    self->reference_counts = nullptr;
    self->cmap_ranges = nullptr;
    self->cmap_range_count = 0;
    self->max_glyphs = 0;
    self->use_gc_allocator = use_gc_allocator;
    self->file_is_open = false;
    self->filesystem = OV_OBJ_NULL;
    self->max_cid = 0;
    memset(&self->header, 0, sizeof(self->header));

    if (!open_file(self, path)) {
        if (use_gc_allocator) {
            ov_raise_ValueError(OV_ERROR_TEXT("File not found"));
        }
        return;
    }
    uint32_t glyphs = walk_sections(self) ? scan_glyph_widths(self) : 0;
    if (glyphs == 0) {
        close_font(self);
        if (use_gc_allocator) {
            ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
        }
        return;
    }
    uint32_t cell = self->header.default_advance_width;
    uint32_t slots = max_glyphs < glyphs ? max_glyphs : glyphs;
    // The cache bitmap is at most 65535 pixels wide.
    if (slots * cell > 0xFFFF) {
        slots = 0xFFFF / cell;
    }
    if (slots == 0) {
        slots = 1;
    }
    self->max_glyphs = (uint16_t)slots;
    self->half_width_px = (uint8_t)(cell > 0xFF ? 0xFF : cell);
    uint32_t bits_per_value = 1u << self->header.bits_per_pixel;
    uint32_t width = slots * cell, height = self->header.font_size;
    size_t words = (size_t)((width * bits_per_value + 31) / 32) * height;
    self->codepoints = (uint32_t *)font_alloc(self, slots * sizeof(uint32_t));
    self->reference_counts = (uint16_t *)font_alloc(self, slots * sizeof(uint16_t));
    uint32_t *data = (uint32_t *)font_alloc(self, (words == 0 ? 1 : words) * sizeof(uint32_t));
    if (self->codepoints == nullptr || self->reference_counts == nullptr || data == nullptr) {
        font_free(self, data);
        close_font(self);
        if (use_gc_allocator) {
            ov_raise_MemoryError();
        }
        return;
    }
    for (uint32_t i = 0; i < slots; i++) {
        self->codepoints[i] = UNUSED_CODEPOINT;
    }
    common_hal_displayio_bitmap_construct_from_buffer(&self->bitmap, width, height, bits_per_value, data, false);
}

void common_hal_lvfontio_ondiskfont_deinit(lvfontio_ondiskfont_t *self) {
    close_font(self);
}

bool common_hal_lvfontio_ondiskfont_deinited(lvfontio_ondiskfont_t *self) {
    return !self->file_is_open;
}

void common_hal_lvfontio_ondiskfont_get_dimensions(const lvfontio_ondiskfont_t *self, uint16_t *width,
    uint16_t *height) {
    *width = self->header.default_advance_width;
    *height = self->header.font_size;
}

ov_obj_t common_hal_lvfontio_ondiskfont_get_bitmap(lvfontio_ondiskfont_t *self) {
    return OV_OBJ_FROM_PTR(&self->bitmap);
}

// ---- the glyph cache ----

static bool find_glyph_id(lvfontio_ondiskfont_t *self, uint32_t cp, uint32_t *glyph_id) {
    for (uint16_t k = 0; k < self->cmap_range_count; k++) {
        const lvfontio_cmap_range_t *r = &self->cmap_ranges[k];
        if (cp < r->range_start || cp >= r->range_end) {
            continue;
        }
        uint32_t delta = cp - r->range_start;
        uint32_t id;
        if (r->format_type == 2) {
            id = (uint16_t)(r->glyph_offset + delta);
        } else if (r->format_type == 3) {
            uint8_t buf[64];
            bool found = false;
            id = 0;
            for (uint32_t i = 0; i < r->entries_count && !found;) {
                uint32_t n = r->entries_count - i;
                n = n > sizeof(buf) / 2 ? sizeof(buf) / 2 : n;
                uint64_t at = (uint64_t)r->data_offset + 2 * i;
                if (at > 0xFFFFFFFFu || !read_at(self, (uint32_t)at, buf, (UINT)(2 * n))) {
                    return false;
                }
                for (uint32_t j = 0; j < n; j++) {
                    if (le16(buf + 2 * j) == delta) {
                        id = r->glyph_offset + i + j;
                        found = true;
                        break;
                    }
                }
                i += n;
            }
            if (!found) {
                return false;
            }
        } else if (r->format_type == 0) {
            uint8_t b;
            if (delta >= r->entries_count || (uint64_t)r->data_offset + delta > 0xFFFFFFFFu
                || !read_at(self, r->data_offset + delta, &b, 1)) {
                return false;
            }
            id = r->glyph_offset + b;
        } else {
            continue;  // a format this reader does not use matches nothing
        }
        if (id >= self->max_cid) {
            return false;
        }
        *glyph_id = id;
        return true;
    }
    return false;
}

// An idle slot whose neighbour is the other, still shown, half of the same wide glyph.
static bool is_idle_half_of_shown_wide(const lvfontio_ondiskfont_t *self, uint16_t slot) {
    uint32_t cp = self->codepoints[slot];
    if (cp == UNUSED_CODEPOINT) {
        return false;
    }
    return (slot > 0 && self->codepoints[slot - 1] == cp && self->reference_counts[slot - 1] > 0)
           || (slot + 1 < self->max_glyphs && self->codepoints[slot + 1] == cp && self->reference_counts[slot + 1] > 0);
}

static uint16_t choose_slots(const lvfontio_ondiskfont_t *self, uint32_t cp, bool wide) {
    uint16_t n = self->max_glyphs;
    if (wide) {
        // Two adjacent never-used slots; wide glyphs never evict.
        for (uint16_t k = 0; k + 1 < n; k++) {
            if (self->codepoints[k] == UNUSED_CODEPOINT && self->reference_counts[k] == 0
                && self->codepoints[k + 1] == UNUSED_CODEPOINT && self->reference_counts[k + 1] == 0) {
                return k;
            }
        }
        return LVFONTIO_NO_SLOT;
    }
    uint32_t start = cp % n;
    for (uint32_t k = 0; k < n; k++) {
        uint16_t s = (uint16_t)((start + k) % n);
        if (self->codepoints[s] == UNUSED_CODEPOINT && self->reference_counts[s] == 0) {
            return s;
        }
    }
    for (uint32_t k = 0; k < n; k++) {
        uint16_t s = (uint16_t)((start + k) % n);
        if (self->reference_counts[s] == 0 && !is_idle_half_of_shown_wide(self, s)) {
            return s;
        }
    }
    return LVFONTIO_NO_SLOT;
}

// Draws the glyph's pixels (the reader stands after its header) into the cache; false when
// the file could not be read.
static bool draw_glyph(lvfontio_ondiskfont_t *self, bit_reader_t *br, const glyph_header_t *g, uint16_t slot,
    uint16_t cells) {
    displayio_bitmap_t *bm = &self->bitmap;
    int32_t cell = self->header.default_advance_width;
    int32_t bmp_w = bm->width, bmp_h = bm->height;
    // The old picture of an evicted slot goes first.
    for (int32_t y = 0; y < bmp_h; y++) {
        for (int32_t x = slot * cell; x < (slot + cells) * cell; x++) {
            displayio_bitmap_write_pixel(bm, x, y, 0);
        }
    }
    uint8_t bpp = self->header.bits_per_pixel;
    int64_t top = (int64_t)self->header.ascent - g->height - g->y;
    int64_t left = (int64_t)slot * cell + g->x;
    uint64_t row_bits = (uint64_t)g->width * bpp;
    uint64_t start = br->bitpos;
    for (uint64_t r = top < 0 ? (uint64_t)-top : 0; r < g->height; r++) {
        int64_t py = top + (int64_t)r;
        if (py >= bmp_h) {
            break;
        }
        br->bitpos = start + r * row_bits;
        uint64_t c = left < 0 ? (uint64_t)-left : 0;
        if (c >= g->width) {
            break;
        }
        br->bitpos += c * bpp;
        for (; c < g->width; c++) {
            int64_t px = left + (int64_t)c;
            if (px >= bmp_w) {
                break;
            }
            uint32_t v = bits_read(br, bpp);
            if (br->failed) {
                return false;
            }
            displayio_bitmap_write_pixel(bm, (int32_t)px, (int32_t)py, v);
        }
    }
    // Changed: the cleared cells and whatever part of the glyph box reaches beyond them.
    int64_t x1 = (int64_t)slot * cell, x2 = (int64_t)(slot + cells) * cell;
    int64_t gx2 = left + (int64_t)g->width;
    x1 = left < x1 ? (left < 0 ? 0 : left) : x1;
    x2 = gx2 > x2 ? (gx2 > bmp_w ? bmp_w : gx2) : x2;
    displayio_area_t area = {(int16_t)x1, 0, (int16_t)x2, (int16_t)bmp_h, nullptr};
    displayio_bitmap_set_dirty_area(bm, &area);
    return true;
}

uint16_t common_hal_lvfontio_ondiskfont_cache_glyph(lvfontio_ondiskfont_t *self, uint32_t cp, bool *is_full_width) {
    *is_full_width = false;
    uint16_t n = self->max_glyphs;
    if (n == 0 || cp == UNUSED_CODEPOINT) {
        return LVFONTIO_NO_SLOT;
    }
    for (uint32_t i = 0; i < n; i++) {
        uint16_t s = (uint16_t)((cp % n + i) % n);
        if (self->codepoints[s] != cp) {
            continue;
        }
        if (s > 0 && self->codepoints[s - 1] == cp) {
            s--;  // the left half of a wide glyph
        }
        self->reference_counts[s]++;
        uint16_t next = (uint16_t)((s + 1) % n);
        if (next != s && self->codepoints[next] == cp) {
            self->reference_counts[next]++;
            *is_full_width = true;
        }
        return s;
    }
    if (!self->file_is_open) {
        return LVFONTIO_NO_SLOT;
    }
    uint32_t glyph_id, offset;
    if (!find_glyph_id(self, cp, &glyph_id) || !glyph_offset(self, glyph_id, &offset)) {
        return LVFONTIO_NO_SLOT;
    }
    bit_reader_t br;
    bits_init(&br, self, offset);
    glyph_header_t g;
    if (!read_glyph_header(self, &br, &g)) {
        return LVFONTIO_NO_SLOT;
    }
    bool wide = g.advance > self->half_width_px;
    uint16_t slot = choose_slots(self, cp, wide);
    if (slot == LVFONTIO_NO_SLOT) {
        return LVFONTIO_NO_SLOT;
    }
    uint16_t cells = wide ? 2 : 1;
    if (!draw_glyph(self, &br, &g, slot, cells)) {
        // The cells were cleared: they no longer show what they cached.
        for (uint16_t k = 0; k < cells; k++) {
            self->codepoints[slot + k] = UNUSED_CODEPOINT;
        }
        return LVFONTIO_NO_SLOT;
    }
    for (uint16_t k = 0; k < cells; k++) {
        self->codepoints[slot + k] = cp;
        self->reference_counts[slot + k] = 1;
    }
    *is_full_width = wide;
    return slot;
}

void common_hal_lvfontio_ondiskfont_release_glyph(lvfontio_ondiskfont_t *self, uint32_t slot) {
    if (slot < self->max_glyphs && self->reference_counts[slot] > 0) {
        self->reference_counts[slot]--;
    }
}
