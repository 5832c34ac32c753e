// displayio below the Python layer: native pixels at every panel format, the shaders' caches
// and transparency, bitmap dirty areas and refresh lists, and the area operations.
#include "py/nlr.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "tests/unit/vm_fixture.h"

namespace {

// Leaves the flags and hues at zero, so a record is a plain colour panel until a test switches on
// grayscale, tricolor, fourcolor, sixcolor or sevencolor itself.
_displayio_colorspace_t panel(uint8_t depth) {
    _displayio_colorspace_t cs = {};
    cs.depth = depth;
    // The right shift that brings an 8-bit luma down to the panel's depth: 7 at 1 bit, so 0x7F
    // becomes 0 and 0xFF becomes 1, and 4 at 4 bits, so 182 becomes 11. From 8 bits up no shift is
    // needed.
    cs.grayscale_bit = depth < 8 ? (uint8_t)(8 - depth) : 0;
    return cs;
}

// (native pixel, opaque) of colour rgb on the panel.
std::pair<uint32_t, bool> native(const _displayio_colorspace_t &cs, uint32_t rgb, bool dither = false,
    uint16_t tx = 0, uint16_t ty = 0) {
    displayio_input_pixel_t in = {};
    in.pixel = rgb;
    in.tile_x = tx;
    in.tile_y = ty;
    // Starts opaque and with a junk pixel, so a transparent result or a correct value can only
    // come from the converter having written it.
    displayio_output_pixel_t out = {0xDEAD, true};
    displayio_convert_color(&cs, dither, &in, &out);
    return {out.pixel, out.opaque};
}

// Pins the helpers that the panel formats build on. Hue runs round a circle of 240 with 40 per
// primary or secondary step, so 0xFF0080, halfway from magenta (200) back to red, is 220. Grey has
// no hue and reports 0, the same as red, so code that looks for red has to check chroma as well.
TEST(DisplayioColor, BuildingBlocks) {
    EXPECT_EQ(displayio_colorconverter_compute_luma(0xFFFFFF), 255);
    EXPECT_EQ(displayio_colorconverter_compute_luma(0x00FF00), 182);
    EXPECT_EQ(displayio_colorconverter_compute_luma(0x000000), 0);
    EXPECT_EQ(displayio_colorconverter_compute_chroma(0x20F010), 0xF0 - 0x10);
    const struct { uint32_t rgb; uint8_t hue; } hues[] = {
        {0xFF0000, 0}, {0xFFFF00, 40}, {0x00FF00, 80}, {0x00FFFF, 120}, {0x0000FF, 160}, {0xFF00FF, 200},
        {0x808080, 0}, {0xFF0080, 220},
    };
    for (const auto &h : hues) {
        EXPECT_EQ(displayio_colorconverter_compute_hue(h.rgb), h.hue) << std::hex << h.rgb;
    }
    EXPECT_EQ(displayio_colorconverter_compute_rgb332(0xFFFFFF), 0xFF);
    // The top three, three and two bits of the channels are kept: 0xE0 gives 7, 0xC0 gives 6 and
    // 0x40 gives 1, packed as 0xF9.
    EXPECT_EQ(displayio_colorconverter_compute_rgb332(0xE0C040), (7 << 5) | (6 << 2) | 1);
    // One bit per channel with the lowest bit left clear: 0x80 and 0xFF have their top bit set and
    // 0x7F does not, hence 1, 1, 0, 0.
    EXPECT_EQ(displayio_colorconverter_compute_rgbd(0x80FF7F), 0b1100);
    EXPECT_EQ(displayio_colorconverter_convert_pixel(DISPLAYIO_COLORSPACE_L8, 0x80), 0x808080u);
    // A colourspace outside the enumeration passes the pixel through unchanged.
    EXPECT_EQ(displayio_colorconverter_convert_pixel((displayio_colorspace_t)42, 0x123456), 0x123456u);
}

// Checks how depth and flags together pick the encoding. The same depth of 4 gives one bit per
// channel on a colour panel but a shifted luma once grayscale is set, so a change to the order of
// those tests in the converter shows up here.
TEST(DisplayioColor, NativePixelPerPanelFormat) {
    auto rgb16 = panel(16);
    EXPECT_EQ(native(rgb16, 0xFF0000), std::make_pair(0xF800u, true));
    rgb16.reverse_bytes_in_word = true;
    // The two bytes of 0xF800 change places.
    EXPECT_EQ(native(rgb16, 0xFF0000).first, 0x00F8u);
    EXPECT_EQ(native(panel(24), 0x123456).first, 0x123456u);
    EXPECT_EQ(native(panel(32), 0x123456).first, 0x123456u);
    EXPECT_EQ(native(panel(8), 0xFFFFFF).first, 0xFFu);
    EXPECT_EQ(native(panel(4), 0xFF00FF).first, 0b1010u);

    auto grey = panel(1);
    grey.grayscale = true;
    EXPECT_EQ(native(grey, 0xFFFFFF).first, 1u);
    // Luma 127 is the brightest grey that still comes out black at 1 bit, since 127 >> 7 is 0 and
    // 128 >> 7 would be 1.
    EXPECT_EQ(native(grey, 0x7F7F7F).first, 0u);
    auto grey4 = panel(4);
    grey4.grayscale = true;
    // Tells the grayscale rule from the colour rule at the same depth: luma 182 >> 4 is 11,
    // whereas one bit per channel would give 0b0100, which is 4.
    EXPECT_EQ(native(grey4, 0x00FF00).first, 182u >> 4);
    auto grey8 = panel(8);
    grey8.grayscale = true;
    EXPECT_EQ(native(grey8, 0x00FF00).first, 182u);

    // Formats no rule covers draw nothing.
    EXPECT_FALSE(native(panel(2), 0xFFFFFF).second);
    EXPECT_FALSE(native(panel(12), 0xFFFFFF).second);
}

// Panels with coloured inks choose a code by hue, after chroma has separated greys from colours. A
// tri-colour panel is drawn in two passes over one record, with grayscale telling the passes
// apart; the other kinds get a single code per pixel.
TEST(DisplayioColor, ColourPanels) {
    auto tri = panel(1);
    tri.tricolor = true;
    tri.tricolor_hue = 0;  // red
    // The black plane (grayscale set) and the colour plane (grayscale clear) of one record.
    tri.grayscale = true;
    EXPECT_EQ(native(tri, 0xFF0000).first, 0u);
    EXPECT_EQ(native(tri, 0xFFFFFF).first, 1u);
    // Blue is not the panel's ink, so it lands on the black plane by being dark.
    EXPECT_EQ(native(tri, 0x0000FF).first, 0u);
    tri.grayscale = false;
    EXPECT_EQ(native(tri, 0xFF0000).first, 1u);
    // White must stay clear on the colour plane although its hue is reported as 0, the same as the
    // red ink.
    EXPECT_EQ(native(tri, 0xFFFFFF).first, 0u);
    EXPECT_EQ(native(tri, 0xF00A0A).first, 1u);   // hue 0 with some grey in it
    EXPECT_EQ(native(tri, 0xFF0030).first, 1u);   // hue just below 240 wraps to red
    EXPECT_EQ(native(tri, 0x0F0000).first, 0u);   // chroma 15: not coloured

    auto four = panel(2);
    // The two inks are matched by hue and take codes 2 and 3, while black and white take 0 and 1.
    // Hue 40 is what compute_hue returns for 0xFFFF00.
    four.fourcolor = true;
    four.tricolor_hue = 0;
    four.fourcolor_hue = 40;  // yellow
    EXPECT_EQ(native(four, 0xFFFFFF).first, 1u);
    EXPECT_EQ(native(four, 0x000000).first, 0u);
    EXPECT_EQ(native(four, 0xFF0000).first, 2u);
    EXPECT_EQ(native(four, 0xFFFF00).first, 3u);

    auto six = panel(4);
    six.sixcolor = true;
    auto seven = panel(4);
    seven.sevencolor = true;
    // The same colour has different codes on the two panels. Orange (0xFFA000) is 6 on the
    // seven-colour panel, but the six-colour one folds it into yellow, 2. The last two rows sit on
    // either side of a boundary between magenta and red: 0xFF00C0, hue about 210, goes to blue and
    // 0xFF0060, hue about 225, goes to red.
    const struct { uint32_t rgb; uint32_t six, seven; } colours[] = {
        {0x000000, 0, 0}, {0xFFFFFF, 1, 1}, {0xFF0000, 3, 4}, {0xFFA000, 2, 6}, {0xFFFF00, 2, 5},
        {0x00FF00, 6, 2}, {0x0000FF, 5, 3}, {0xFF00C0, 5, 3}, {0xFF0060, 3, 4},
    };
    for (const auto &c : colours) {
        EXPECT_EQ(native(six, c.rgb).first, c.six) << std::hex << c.rgb;
        EXPECT_EQ(native(seven, c.rgb).first, c.seven) << std::hex << c.rgb;
    }
}

TEST(DisplayioColor, DitherAddsBoundedNoise) {
    for (uint32_t n = 0; n < 5000; n += 7) {
        EXPECT_LE(displayio_colorconverter_dither_noise_1(n), 255u);
    }
    // The two-dimensional noise is the one-dimensional noise at x + y * 0xFFFF, so this pair reads
    // it at 262143.
    EXPECT_EQ(displayio_colorconverter_dither_noise_2(3, 4), displayio_colorconverter_dither_noise_1(3 + 4 * 0xFFFF));
    auto rgb16 = panel(16);
    bool changed = false;
    for (uint16_t x = 0; x < 16; x++) {
        uint32_t p = native(rgb16, 0x000000, true, x, 0).first;
        // The shift leaves the five red bits of the 16-bit pixel, and an unsigned value that is at
        // most 0 must be 0.
        EXPECT_LE(p >> 11, 0u);  // at most 7 is added to 0: still below one red step
        // Every channel sits one below its next step in 16-bit colour: 7 of 8 for red and blue, 3
        // of 4 for green. Undithered it becomes 0, and a noise of 1 is enough to change it. The
        // result is gathered over 16 columns because the noise at a single column may be 0.
        changed |= native(rgb16, 0x070307, true, x, 0).first != native(rgb16, 0x070307).first;
        // Never past white.
        EXPECT_EQ(native(rgb16, 0xFFFFFF, true, x, 1).first, 0xFFFFu);
        // Nothing is added at 8 bits and more.
        EXPECT_EQ(native(panel(8), 0x102030, true, x, 2).first, native(panel(8), 0x102030).first);
    }
    EXPECT_TRUE(changed);
}

class DisplayioShaderTest : public VmTest {};

// Follows one palette through its refresh flag, its transparent entries and its cached
// conversions. The order matters: each lookup of entry 1 leaves a cached pixel that the following
// change has to make stale.
TEST_F(DisplayioShaderTest, PaletteLookupTransparencyAndCache) {
    displayio_palette_t *p = ov_obj_malloc(displayio_palette_t, &displayio_palette_type);
    common_hal_displayio_palette_construct(p, 3, false);
    common_hal_displayio_palette_set_color(p, 1, 0xFF0000);
    EXPECT_TRUE(displayio_palette_needs_refresh(p));
    // Clears the flag raised so far; without this the repeated colour below could not be seen to
    // leave it alone.
    displayio_palette_finish_refresh(p);
    common_hal_displayio_palette_set_color(p, 1, 0xFF0000);
    EXPECT_FALSE(displayio_palette_needs_refresh(p));  // same colour again: nothing changed

    auto cs = panel(16);
    // Captures the colourspace by reference, so later edits to cs reach the palette through the
    // same address. A cache keyed on the address alone would miss them.
    auto lookup = [&](uint32_t index) {
        displayio_input_pixel_t in = {};
        in.pixel = index;
        displayio_output_pixel_t out = {0, true};
        displayio_palette_get_color(p, &cs, &in, &out);
        return std::make_pair(out.pixel, out.opaque);
    };
    EXPECT_EQ(lookup(1), std::make_pair(0xF800u, true));
    // An entry that was never given a colour reads as opaque black.
    EXPECT_EQ(lookup(0), std::make_pair(0u, true));
    EXPECT_FALSE(lookup(3).second);  // index == length
    EXPECT_FALSE(lookup(1000).second);
    common_hal_displayio_palette_make_transparent(p, 2);
    // The flag was still clear after the repeated colour, so it is the change of transparency that
    // raises it here.
    EXPECT_TRUE(displayio_palette_needs_refresh(p));
    EXPECT_FALSE(lookup(2).second);

    // The cache follows the colour and the record's grayscale fields.
    common_hal_displayio_palette_set_color(p, 1, 0x0000FF);
    // Entry 1 was last converted as 0xF800; the new blue must replace that cached value.
    EXPECT_EQ(lookup(1).first, 0x001Fu);
    cs.depth = 1;
    cs.grayscale = true;
    cs.grayscale_bit = 7;
    common_hal_displayio_palette_set_color(p, 1, 0xFFFFFF);
    EXPECT_EQ(lookup(1).first, 1u);
    cs.tricolor = true;
    cs.grayscale = false;
    // No colour was set since the lookup that gave 1, only fields of the record changed, so the
    // palette has to compare those fields before it reuses a pixel.
    EXPECT_EQ(lookup(1).first, 0u);  // white on the colour plane
}

// Covers the converter's one transparent colour and its cached conversion, which must not hide
// each other.
TEST_F(DisplayioShaderTest, ConverterTransparencyAndCache) {
    displayio_colorconverter_t *cc = ov_obj_malloc(displayio_colorconverter_t, &displayio_colorconverter_type);
    common_hal_displayio_colorconverter_construct(cc, false, DISPLAYIO_COLORSPACE_RGB888);
    EXPECT_TRUE(common_hal_displayio_colorconverter_make_transparent(cc, 0x123456));
    // One colour can be held at a time, so a second request is refused while the first is in
    // place.
    EXPECT_FALSE(common_hal_displayio_colorconverter_make_transparent(cc, 0x111111));
    auto cs = panel(16);
    auto convert = [&](uint32_t rgb) {
        displayio_input_pixel_t in = {};
        in.pixel = rgb;
        displayio_output_pixel_t out = {0, true};
        displayio_colorconverter_convert(cc, &cs, &in, &out);
        return std::make_pair(out.pixel, out.opaque);
    };
    EXPECT_FALSE(convert(0x123456).second);
    // A neighbour one bit away is converted normally, which puts an ordinary result between the
    // two transparent lookups.
    EXPECT_TRUE(convert(0x123457).second);
    EXPECT_FALSE(convert(0x123456).second);  // also when the cache holds it
    // The colour argument does not select anything here: passing 0 still makes 0x123456 opaque
    // again.
    common_hal_displayio_colorconverter_make_opaque(cc, 0);
    EXPECT_TRUE(convert(0x123456).second);
    EXPECT_FALSE(displayio_colorconverter_needs_refresh(cc));

    // Two passes of a tri-colour panel over one record must not share a cached pixel.
    auto tri = panel(1);
    tri.tricolor = true;
    tri.grayscale = true;
    // Assigns into cs instead of passing tri, so that convert keeps using the record address it
    // captured.
    cs = tri;
    EXPECT_EQ(convert(0xFF0000).first, 0u);
    cs.grayscale = false;
    // Input pixel and record address equal those of the call before; the grayscale field alone
    // tells the two planes apart.
    EXPECT_EQ(convert(0xFF0000).first, 1u);
}

// Runs f and reports whether it raised an exception of type t with the message text.
template <typename F>
bool raises(F f, const ov_obj_type_t *t) {
    // nlr_push returns 0 when the frame is set up and control comes back to it with a non-zero
    // result if f raises. Only the normal path calls nlr_pop. The type is compared exactly, so a
    // subclass of t counts as false.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        f();
        nlr_pop();
        return false;
    }
    ov_obj_t exc = (ov_obj_t)nlr.ret_val;
    return ov_obj_get_type(exc) == t;
}

// Dirty areas are half-open rectangles that grow by union until finish_refresh empties them. The
// refresh list is linked through next: a dirty bitmap puts its own area in front of the tail it is
// given, a clean one hands the tail back.
TEST_F(DisplayioShaderTest, BitmapDirtyAreasAndRefreshList) {
    displayio_bitmap_t *b = ov_obj_malloc(displayio_bitmap_t, &displayio_bitmap_type);
    common_hal_displayio_bitmap_construct(b, 10, 8, 4);
    displayio_area_t tail = {0, 0, 1, 1, nullptr};
    // Born dirty over the whole bitmap.
    displayio_area_t *head = displayio_bitmap_get_refresh_areas(b, &tail);
    ASSERT_NE(head, &tail);
    EXPECT_EQ(head->next, &tail);
    displayio_area_t whole = {0, 0, 10, 8, nullptr};
    EXPECT_TRUE(displayio_area_equal(head, &whole));
    displayio_bitmap_finish_refresh(b);
    EXPECT_EQ(displayio_bitmap_get_refresh_areas(b, &tail), &tail);

    // Corners given in the wrong order are swapped before use.
    displayio_area_t reversed = {5, 5, 2, 2, nullptr};
    displayio_bitmap_set_dirty_area(b, &reversed);
    displayio_area_t want = {2, 2, 5, 5, nullptr};
    EXPECT_TRUE(displayio_area_equal(&b->dirty_area, &want));
    // Pixel (7, 1) covers {7, 1, 8, 2}; its union with {2, 2, 5, 5} is {2, 1, 8, 5}.
    common_hal_displayio_bitmap_set_pixel(b, 7, 1, 9);
    want = {2, 1, 8, 5, nullptr};
    EXPECT_TRUE(displayio_area_equal(&b->dirty_area, &want));
    // Clipped to the bitmap this is {0, 0, 10, 3}, and the y limit of 5 survives from the area
    // already held.
    displayio_area_t outside = {-20, -20, 100, 3, nullptr};
    displayio_bitmap_set_dirty_area(b, &outside);
    want = {0, 0, 10, 5, nullptr};
    EXPECT_TRUE(displayio_area_equal(&b->dirty_area, &want));
    displayio_bitmap_finish_refresh(b);
    // Lies wholly outside the bitmap, so clipping leaves nothing and the area just emptied must
    // stay empty.
    displayio_area_t beyond = {20, 20, 30, 30, nullptr};
    displayio_bitmap_set_dirty_area(b, &beyond);
    EXPECT_TRUE(displayio_area_empty(&b->dirty_area));

    // Writes outside are ignored; reads outside give 0.
    displayio_bitmap_write_pixel(b, -1, 0, 3);
    displayio_bitmap_write_pixel(b, 10, 0, 3);
    displayio_bitmap_write_pixel(b, 0, 8, 3);
    // A row of ten 4-bit pixels takes two 32-bit words, leaving padding after pixel 9. An
    // unchecked write at x = 10 would land in that padding, so the loop looks at whole words and
    // not just at visible pixels.
    for (uint32_t i = 0; i < (uint32_t)b->stride * b->height; i++) {
        EXPECT_EQ(b->data[i], i == 2 ? 0x09000000u : 0u) << i;  // only (7, 1): row 1, byte 3, low nibble
    }
    EXPECT_EQ(common_hal_displayio_bitmap_get_pixel(b, 7, 1), 9u);
    EXPECT_EQ(common_hal_displayio_bitmap_get_pixel(b, 10, 0), 0u);
    EXPECT_EQ(common_hal_displayio_bitmap_get_pixel(b, -1, 0), 0u);
}

TEST_F(DisplayioShaderTest, BitmapDepthsAndReadOnly) {
    // Depths are accepted from a fixed set, so 24 is refused although 32, used below, is valid.
    for (uint32_t bad : {0u, 3u, 5u, 6u, 7u, 12u, 24u, 64u}) {
        displayio_bitmap_t *b = ov_obj_malloc(displayio_bitmap_t, &displayio_bitmap_type);
        EXPECT_TRUE(raises([&] { common_hal_displayio_bitmap_construct(b, 4, 4, bad); }, &ov_type_NotImplementedError))
            << bad;
    }
    static uint32_t storage[2] = {0x12345678, 0};
    displayio_bitmap_t *ro = ov_obj_malloc(displayio_bitmap_t, &displayio_bitmap_type);
    common_hal_displayio_bitmap_construct_from_buffer(ro, 2, 2, 32, storage, true);
    EXPECT_EQ(common_hal_displayio_bitmap_get_pixel(ro, 0, 0), 0x12345678u);
    EXPECT_TRUE(raises([&] { common_hal_displayio_bitmap_set_pixel(ro, 0, 0, 1); }, &ov_type_RuntimeError));
    EXPECT_TRUE(raises([&] { common_hal_displayio_bitmap_fill(ro, 1); }, &ov_type_RuntimeError));
    // Even the low-level write, which ignores coordinates outside the bitmap, raises on a
    // read-only one.
    EXPECT_TRUE(raises([&] { displayio_bitmap_write_pixel(ro, 0, 0, 1); }, &ov_type_RuntimeError));
    displayio_area_t tail = {};
    // A read-only bitmap adds no area of its own, not even right after construction, unlike the
    // writable one that is born dirty.
    EXPECT_EQ(displayio_bitmap_get_refresh_areas(ro, &tail), &tail);
    ov_buffer_info_t info;
    // A non-zero result means the request was refused; the same buffer is granted for reading.
    EXPECT_NE(common_hal_displayio_bitmap_get_buffer(ro, &info, OV_BUFFER_WRITE), 0);
    EXPECT_EQ(common_hal_displayio_bitmap_get_buffer(ro, &info, OV_BUFFER_READ), 0);
    EXPECT_EQ(info.len, 16u);
    EXPECT_EQ(info.typecode, 'I');
    common_hal_displayio_bitmap_deinit(ro);  // a caller's buffer is never freed
    EXPECT_EQ(storage[0], 0x12345678u);
    EXPECT_TRUE(common_hal_displayio_bitmap_deinited(ro));
}

// Areas exclude their x2 and y2 edges, which is why rectangles that merely touch do not overlap
// and why a size is a plain product of differences.
TEST(DisplayioArea, OverlapUnionTransform) {
    displayio_area_t a = {0, 0, 10, 10, nullptr}, b = {5, 5, 20, 20, nullptr}, o;
    ASSERT_TRUE(displayio_area_compute_overlap(&a, &b, &o));
    displayio_area_t want = {5, 5, 10, 10, nullptr};
    EXPECT_TRUE(displayio_area_equal(&o, &want));
    displayio_area_t c = {10, 0, 12, 10, nullptr};
    EXPECT_FALSE(displayio_area_compute_overlap(&a, &c, &o));  // touching edges
    displayio_area_t d = {0, 10, 10, 12, nullptr};
    EXPECT_FALSE(displayio_area_compute_overlap(&a, &d, &o));

    // Zero width makes this empty despite its height. A union that took its corners at face value
    // would stretch b to start at (3, 3).
    displayio_area_t empty = {3, 3, 3, 9, nullptr}, u;
    displayio_area_union(&empty, &b, &u);
    EXPECT_TRUE(displayio_area_equal(&u, &b));
    displayio_area_union(&a, &empty, &u);
    EXPECT_TRUE(displayio_area_equal(&u, &a));
    displayio_area_union(&a, &b, &u);
    want = {0, 0, 20, 20, nullptr};
    EXPECT_TRUE(displayio_area_equal(&u, &want));
    EXPECT_EQ(displayio_area_size(&u), 400u);

    displayio_area_t whole = {0, 0, 100, 50, nullptr}, part = {10, 5, 30, 15, nullptr}, t;
    // Mirroring in x measures from the far edge of the whole: 100 - 30 = 70 and 100 - 10 = 90. In
    // y, below, it is 50 - 15 = 35 and 50 - 5 = 45.
    displayio_area_transform_within(true, false, false, &part, &whole, &t);
    want = {70, 5, 90, 15, nullptr};
    EXPECT_TRUE(displayio_area_equal(&t, &want));
    displayio_area_transform_within(false, true, false, &part, &whole, &t);
    want = {10, 35, 30, 45, nullptr};
    EXPECT_TRUE(displayio_area_equal(&t, &want));
    // Transposing swaps the x and y ranges.
    displayio_area_transform_within(false, false, true, &part, &whole, &t);
    want = {5, 10, 15, 30, nullptr};
    EXPECT_TRUE(displayio_area_equal(&t, &want));
    displayio_area_shift(&t, -5, 2);
    want = {0, 12, 10, 32, nullptr};
    EXPECT_TRUE(displayio_area_equal(&t, &want));
}

} // namespace
