// Rendering of scenes into panel buffers: tile grids with flips and transposition on every
// panel rotation, nested scaled groups, tile storage, pixel shaders and transparency, the
// coverage mask, sub-byte packing, and vector shapes.
#include <functional>

#include "shared-bindings/displayio/TileGrid.h"
#include "tests/unit/displayio/scene_fixture.h"

namespace {

// Runs at the start of each test, so the scene scripts below can call palette() and colour()
// without defining them. Its colour() must keep the same formula as the C++ colour() below,
// because scenes fill palettes with the one and the expectations are computed with the other.
const char prelude[] = R"(
import displayio, vectorio, tilepalettemapper
def palette(*colors):
    p = displayio.Palette(len(colors))
    for i, c in enumerate(colors):
        p[i] = c
    return p
# Colour of bitmap value v in the scenes below: unique per value.
def colour(v):
    return 0x400000 + (v % 256) * 0x101
)";

// Red stays at 0x40 while green and blue both carry v, so value 5 gives 0x400505. Value 0 gives
// 0x400000 rather than 0, which tells a drawn pixel of value 0 from the zeroed buffer. Values
// repeat after 256.
uint32_t colour(uint32_t v) {
    return 0x400000 + (v % 256) * 0x101;
}

// Panel position of logical pixel (lx, ly) on a panel rotated as a display rotates it.
std::pair<int, int> to_panel(const Panel &panel, int rotation, int lx, int ly) {
    // The width and height here are the panel's own, already swapped by the Panel constructor for
    // 90 and 270. A 9x7 display at rotation 90 is a 7x9 panel, so logical (1, 2) lands on (7 - 1 -
    // 2, 1) = (4, 1); at 270 it lands on (2, 9 - 1 - 1) = (2, 7).
    switch (rotation) {
        case 90: return {panel.width - 1 - ly, lx};
        case 180: return {panel.width - 1 - lx, panel.height - 1 - ly};
        case 270: return {ly, panel.height - 1 - lx};
        default: return {lx, ly};
    }
}

// Every logical pixel of the panel against expected(lx, ly); 0 where nothing is drawn.
void expect_logical(const Render &r, const Panel &panel, int rotation, int logical_width, int logical_height,
    const std::function<uint32_t(int, int)> &expected, const std::string &label) {
    // Counts every mismatch, although only the first five are printed in detail; the check at the
    // end reports the total.
    int wrong = 0;
    for (int ly = 0; ly < logical_height; ly++) {
        for (int lx = 0; lx < logical_width; lx++) {
            // Render::at does no bounds check, so the logical size must be the one the panel was
            // built with and r must hold the whole panel, as render_all returns it.
            auto [px, py] = to_panel(panel, rotation, lx, ly);
            uint32_t want = expected(lx, ly);
            // The right side of && runs only on a mismatch, so matching pixels never advance the
            // counter.
            if (r.at(px, py) != want && wrong++ < 5) {
                ADD_FAILURE() << label << ": logical (" << lx << "," << ly << ") panel (" << px << "," << py
                              << ") is " << std::hex << r.at(px, py) << ", expected " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << label;
}

class SceneRender : public SceneTest {
protected:
    // The base SetUp has to come first: it creates the namespace dictionary that run() executes
    // the prelude in.
    void SetUp() override {
        SceneTest::SetUp();
        run(prelude);
    }
};

TEST_F(SceneRender, FlipsAndTransposeOnEveryRotation) {
    // A 4x3 bitmap of distinct values, one tile, at (1, 2) of a 9x7 display.
    run(R"(
bmp = displayio.Bitmap(4, 3, 16)
for i in range(12):
    bmp[i] = i
grid = displayio.TileGrid(bmp, pixel_shader=palette(*[colour(v) for v in range(16)]), x=1, y=2)
root = displayio.Group()
root.append(grid)
)");
    // The scene is built once and reused for 4 x 8 = 32 renderings. Just the grid's three
    // properties and the panel change between them, and show() is repeated so that the tree takes
    // up the new panel's transform.
    for (int rotation : {0, 90, 180, 270}) {
        for (int mode = 0; mode < 8; mode++) {
            // Bit 0 of mode is flip_x, bit 1 flip_y and bit 2 the transposition, so mode 5 flips x
            // and transposes.
            bool fx = mode & 1, fy = mode & 2, tr = mode & 4;
            run("grid.flip_x = " + std::string(fx ? "True" : "False") + "\ngrid.flip_y = " +
                (fy ? "True" : "False") + "\ngrid.transpose_xy = " + (tr ? "True" : "False") + "\n");
            // At depth 24 a decoded pixel has the same 0xRRGGBB form as the palette entry, so it
            // can be compared with colour() directly, without the loss of low bits that 16-bit
            // elements bring.
            Panel panel(9, 7, rotation, 24);
            show("root", panel);
            Render r = render_all("root", panel);
            // Flips act on the bitmap's own axes; transposition then swaps them on screen.
            expect_logical(r, panel, rotation, 9, 7, [&](int lx, int ly) -> uint32_t {
                // Works backwards from the screen to the bitmap: take off the grid's position,
                // undo the transposition, then undo the flips. In mode 5, logical (2, 2) gives gx
                // = 1, gy = 0, then bx = 0, by = 1; the flip makes bx = 3, and the value is 3 + 4
                // * 1 = 7.
                int gx = lx - 1, gy = ly - 2;
                int bx = tr ? gy : gx, by = tr ? gx : gy;
                // The limits are the bitmap's 4x3 and are tested after the swap, so a transposed
                // grid is expected to cover 3 columns and 4 rows on screen. A flip maps each range
                // onto itself, so testing before the flips is enough.
                if (bx < 0 || by < 0 || bx >= 4 || by >= 3) {
                    return 0;
                }
                if (fx) {
                    bx = 3 - bx;
                }
                if (fy) {
                    by = 2 - by;
                }
                // The script stored i at linear index i, and a row is 4 pixels wide, so this is
                // the value at column bx, row by.
                return colour(bx + 4 * by);
            }, "rotation " + std::to_string(rotation) + " flip_x " + std::to_string(fx) + " flip_y " +
                std::to_string(fy) + " transpose " + std::to_string(tr));
        }
    }
}

TEST_F(SceneRender, NestedGroupsScaleAndPlaceTheirLayers) {
    // root (scale 2) > inner (x=1, scale 2) > grid (x=1, y=0, 2x1 tiles of a 2-tile bitmap):
    // the grid starts at 2 * (1 + 2 * 1) = 6 and each bitmap pixel is 4 display pixels wide.
    run(R"(
bmp = displayio.Bitmap(2, 1, 4)
bmp[0] = 1
bmp[1] = 2
grid = displayio.TileGrid(bmp, pixel_shader=palette(*[colour(v) for v in range(4)]), width=2, height=1,
                          tile_width=1, tile_height=1, x=1)
grid[0] = 1
grid[1] = 0
inner = displayio.Group(x=1, scale=2)
inner.append(grid)
root = displayio.Group(scale=2)
root.append(inner)
)");
    // The 16x6 display is larger than the drawn 8x4 block, so the empty margin around it is
    // checked on every rotation as well.
    for (int rotation : {0, 90, 180, 270}) {
        Panel panel(16, 6, rotation, 24);
        show("root", panel);
        Render r = render_all("root", panel);
        expect_logical(r, panel, rotation, 16, 6, [](int lx, int ly) -> uint32_t {
            // Two one-pixel cells at 4 display pixels each make the grid 8 wide, from 6 up to but
            // not including 14, and its single bitmap row is 4 high.
            if (lx < 6 || lx >= 14 || ly >= 4) {
                return 0;
            }
            // Cell 0 shows tile 1 (value 2), cell 1 tile 0 (value 1).
            return colour(lx < 10 ? 2 : 1);
        }, "rotation " + std::to_string(rotation));
    }
}

TEST_F(SceneRender, RootScaleMovesAGridInDisplayPixels) {
    run(R"(
bmp = displayio.Bitmap(1, 1, 2)
bmp[0] = 1
root = displayio.Group(scale=2)
root.append(displayio.TileGrid(bmp, pixel_shader=palette(0, 0xFFFFFF), x=3))
)");
    Panel panel(10, 3, 0, 24);
    show("root", panel);
    Render r = render_all("root", panel);
    // The grid's x of 3 is counted in the group's units, so it starts at 3 * 2 = 6, and its one
    // bitmap pixel becomes a 2x2 block at columns 6 and 7, rows 0 and 1.
    expect_logical(r, panel, 0, 10, 3, [](int lx, int ly) -> uint32_t {
        return (lx == 6 || lx == 7) && ly < 2 ? 0xFFFFFF : 0;
    }, "scale 2");
}

TEST_F(SceneRender, LargeScalesKeepTheirSign) {
    // Steps beyond 127 display pixels per layer pixel.
    run(R"(
bmp = displayio.Bitmap(2, 1, 4)
bmp[0] = 1
bmp[1] = 2
root = displayio.Group(scale=130)
root.append(displayio.TileGrid(bmp, pixel_shader=palette(*[colour(v) for v in range(4)])))
)");
    // Rotation 180 mirrors both axes, so the same step of 130 must also work in the negative
    // direction.
    for (int rotation : {0, 180}) {
        Panel panel(300, 1, rotation, 24);
        show("root", panel);
        Render r = render_all("root", panel);
        // The two bitmap pixels fill columns 0 to 129 and 130 to 259, and the last 40 columns must
        // stay 0. The panel is one row high, so just the first of the image's 130 rows is seen.
        expect_logical(r, panel, rotation, 300, 1, [](int lx, int) -> uint32_t {
            return lx < 130 ? colour(1) : lx < 260 ? colour(2) : 0;
        }, "scale 130, rotation " + std::to_string(rotation));
    }
}

TEST_F(SceneRender, TileStorageAndIndices) {
    run(R"(
bmp = displayio.Bitmap(32, 16, 2)
small = displayio.TileGrid(bmp, pixel_shader=palette(0, 1), width=2, height=2, tile_width=16, tile_height=16)
large = displayio.TileGrid(bmp, pixel_shader=palette(0, 1), width=3, height=3, tile_width=16, tile_height=16)
try:
    large[0] = 2
    refused = False
except ValueError:
    refused = True
large[8] = 1
# 512 tiles of one pixel each: two-byte indices.
wide = displayio.Bitmap(512, 1, 512)
for i in range(512):
    wide[i] = i % 8
many = displayio.TileGrid(wide, pixel_shader=palette(*[colour(v) for v in range(8)]), width=3, height=1,
                          tile_width=1, tile_height=1)
many[1] = 300
read_back = many[1]
root = displayio.Group()
root.append(many)
)");
    // The 4 indices of the 2x2 grid are kept inline, while the 9 of the 3x3 grid are not.
    EXPECT_TRUE(displayio_tilegrid_native(get("small"))->inline_tiles);
    EXPECT_FALSE(displayio_tilegrid_native(get("large"))->inline_tiles);
    // A 32x16 bitmap cut into 16x16 tiles has tiles 0 and 1, so 2 is the first index that must
    // raise ValueError.
    EXPECT_EQ(get("refused"), ov_const_true);
    // Linear index 8 in a grid 3 cells wide is column 8 % 3 = 2, row 8 / 3 = 2.
    EXPECT_EQ(common_hal_displayio_tilegrid_get_tile(displayio_tilegrid_native(get("large")), 2, 2), 1);
    EXPECT_FALSE(displayio_tilegrid_native(get("many"))->inline_tiles);  // 3 two-byte indices
    // An index cut to one byte would read back as 300 - 256 = 44. This is the check that tells the
    // two apart, since tiles 44 and 300 both hold value 4 and look the same when rendered.
    EXPECT_EQ(get("read_back"), OV_OBJ_NEW_SMALL_INT(300));
    Panel panel(3, 1, 0, 24);
    show("root", panel);
    Render r = render_all("root", panel);
    // Cells 0 and 2 were never assigned and show tile 0, whose colour 0x400000 differs from an
    // undrawn pixel.
    EXPECT_EQ(r.at(0, 0), colour(0));
    EXPECT_EQ(r.at(1, 0), colour(300 % 8));
    EXPECT_EQ(r.at(2, 0), colour(0));
}

TEST_F(SceneRender, ScrolledGridWrapsAround) {
    run(R"(
bmp = displayio.Bitmap(3, 1, 4)
for i in range(3):
    bmp[i] = i
grid = displayio.TileGrid(bmp, pixel_shader=palette(*[colour(v) for v in range(4)]), width=3, height=1,
                          tile_width=1, tile_height=1)
for i in range(3):
    grid[i] = i
root = displayio.Group()
root.append(grid)
)");
    // With the top left at cell 1, screen column c shows cell (c + 1) % 3, so the columns show
    // cells 1, 2 and 0.
    common_hal_displayio_tilegrid_set_top_left(displayio_tilegrid_native(get("grid")), 1, 0);
    Panel panel(3, 1, 0, 24);
    show("root", panel);
    Render r = render_all("root", panel);
    EXPECT_EQ(r.at(0, 0), colour(1));
    EXPECT_EQ(r.at(1, 0), colour(2));
    EXPECT_EQ(r.at(2, 0), colour(0));
}

TEST_F(SceneRender, ShadersAndTransparencyThroughTheMask) {
    // Bottom: a red 4x1 grid. Top: a grid whose value 1 is transparent, a converter grid, and a
    // mapper grid; each covers part of the row.
    run(R"(
bottom_bmp = displayio.Bitmap(6, 1, 2)
bottom_bmp.fill(1)
bottom = displayio.TileGrid(bottom_bmp, pixel_shader=palette(0, 0xFF0000))
holes_bmp = displayio.Bitmap(2, 1, 2)
holes_bmp[1] = 1
holes = palette(0x00FF00, 0)
holes.make_transparent(1)
top = displayio.TileGrid(holes_bmp, pixel_shader=holes)
direct_bmp = displayio.Bitmap(1, 1, 65536)
direct_bmp[0] = 0x001F
cc = displayio.ColorConverter(input_colorspace=displayio.Colorspace.RGB565)
direct = displayio.TileGrid(direct_bmp, pixel_shader=cc, x=2)
mapped_bmp = displayio.Bitmap(1, 1, 2)
mapped_bmp[0] = 0
mapper = tilepalettemapper.TilePaletteMapper(palette(0x111111, 0x222222), 2)
mapped = displayio.TileGrid(mapped_bmp, pixel_shader=mapper, width=2, height=1, x=3)
mapper[1] = [1]
# A value beyond the mapper's inputs has no mapping and reaches the palette unchanged.
beyond_bmp = displayio.Bitmap(1, 1, 4)
beyond_bmp[0] = 2
beyond_mapper = tilepalettemapper.TilePaletteMapper(palette(0x111111, 0x222222, 0x333333), 2)
beyond = displayio.TileGrid(beyond_bmp, pixel_shader=beyond_mapper, x=5)
root = displayio.Group()
for layer in (bottom, top, direct, mapped, beyond):
    root.append(layer)
)");
    Panel panel(6, 1, 0, 24);
    show("root", panel);
    Render r = render_all("root", panel);
    EXPECT_EQ(r.at(0, 0), 0x00FF00u);  // opaque top pixel
    EXPECT_EQ(r.at(1, 0), 0xFF0000u);  // transparent: the bottom shows through
    // The five blue bits of 0x001F are all set, and 31 shifted up by 3 is 0xF8.
    EXPECT_EQ(r.at(2, 0), 0x0000F8u);  // RGB565 blue, low bits zero
    EXPECT_EQ(r.at(3, 0), 0x111111u);  // mapper cell 0: identity
    EXPECT_EQ(r.at(4, 0), 0x222222u);  // mapper cell 1: value 0 mapped to 1
    EXPECT_EQ(r.at(5, 0), 0x333333u);
    EXPECT_TRUE(r.covered);  // the bottom grid covers the whole row

    // An area inside the transparent pixel is not covered by the top layer alone, but the
    // opaque one is.
    run("root.remove(bottom)\n");
    // Areas exclude x2 and y2, so this one is the single pixel (1, 0). The root keeps the
    // transform from the earlier show(), and render() starts from an empty mask, so nothing
    // carries over from the full rendering.
    EXPECT_FALSE(render("root", panel, {1, 0, 2, 1, nullptr}).covered);
    EXPECT_TRUE(render("root", panel, {0, 0, 1, 1, nullptr}).covered);
}

TEST_F(SceneRender, HiddenLayersDrawNothing) {
    run(R"(
bmp = displayio.Bitmap(2, 2, 2)
bmp.fill(1)
grid = displayio.TileGrid(bmp, pixel_shader=palette(0, 0xFFFFFF))
inner = displayio.Group()
inner.append(grid)
root = displayio.Group()
root.append(inner)
)");
    Panel panel(2, 2, 0, 24);
    show("root", panel);
    EXPECT_EQ(render_all("root", panel).at(1, 1), 0xFFFFFFu);
    // The grid's own flag is untouched here; hiding the group that contains it must be enough.
    run("inner.hidden = True\n");
    EXPECT_EQ(render_all("root", panel).at(1, 1), 0u);
    // Both flags change in one script, so this rendering depends on the grid's flag alone, inside
    // a visible group.
    run("inner.hidden = False\ngrid.hidden = True\n");
    EXPECT_EQ(render_all("root", panel).at(1, 1), 0u);
    run("grid.hidden = False\n");
    EXPECT_EQ(render_all("root", panel).at(1, 1), 0xFFFFFFu);
}

TEST_F(SceneRender, SubBytePacking) {
    // One lit pixel per column at row = column, on an 8x8 one-bit panel.
    run(R"(
bmp = displayio.Bitmap(8, 8, 2)
for i in range(8):
    bmp[i, i] = 1
root = displayio.Group()
root.append(displayio.TileGrid(bmp, pixel_shader=palette(0, 0xFFFFFF)))
)");
    Panel panel(8, 8, 0, 1);
    // For depth 1 the constructor sets grayscale_bit to 8 - 1 = 7 but leaves grayscale off, so it
    // is switched on here.
    panel.colorspace.grayscale = true;
    // Pixels sharing a byte lie in one column: byte x holds column x, row 0 in bit 0.
    panel.colorspace.pixels_in_byte_share_row = false;
    show("root", panel);
    // The tests below read the raw bytes, because the decoding in render() assumes row packing
    // with the first pixel in the low bits and would misplace these pixels.
    Render column = render_all("root", panel);
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(column.bytes[x], 1u << x) << "column " << x;
    }
    // No new show() is needed: it passes on just the transform, while the colour space is handed
    // over again with each rendering. Column 3, lit at row 3, changes from 0x08 to 0x80 >> 3 =
    // 0x10.
    panel.colorspace.reverse_pixels_in_byte = true;
    Render reversed = render_all("root", panel);
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(reversed.bytes[x], 0x80u >> x) << "column " << x;
    }
    // Pixels sharing a byte lie in one row: byte y holds row y.
    panel.colorspace.pixels_in_byte_share_row = true;
    // The panel keeps its settings between renderings, so the reversal has to be undone before the
    // row packing is checked.
    panel.colorspace.reverse_pixels_in_byte = false;
    Render row = render_all("root", panel);
    for (int y = 0; y < 8; y++) {
        EXPECT_EQ(row.bytes[y], 1u << y) << "row " << y;
    }
    // 16-bit panels get RGB565 elements.
    Panel rgb(8, 8, 0, 16);
    show("root", rgb);
    EXPECT_EQ(render_all("root", rgb).at(3, 3), 0xFFFFu);
}

// Reference insideness, written from the geometric definitions.
bool in_circle(int r, int x, int y) {
    // x and y are offsets from the centre and the edge counts as inside: with radius 5, both (5,
    // 0) and (3, 4) belong to the circle, as 9 + 16 = 25.
    return x * x + y * y <= r * r || std::abs(x) + std::abs(y) <= r;
}

TEST_F(SceneRender, VectorShapesAtEdgesAndInScaledGroups) {
    run(R"(
pal = palette(0, 0xFF0000, 0x00FF00, 0x0000FF)
circle = vectorio.Circle(pixel_shader=pal, radius=5, x=2, y=10, color_index=1)
rect = vectorio.Rectangle(pixel_shader=pal, width=3, height=2, x=18, y=0, color_index=2)
tri = vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (10, 0), (0, 10)], x=10, y=6, color_index=3)
root = displayio.Group()
for s in (circle, rect, tri):
    root.append(s)
)");
    // The circle spans columns -3 to 7 and the rectangle 18 to 20, so the left and right edges of
    // the 20-pixel panel each cut one shape.
    Panel panel(20, 16, 0, 24);
    show("root", panel);
    Render r = render_all("root", panel);
    int rect_pixels = 0;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 20; x++) {
            uint32_t want = 0;
            // The shapes do not overlap, so the order of these branches does not matter. The
            // comparison is strict: pixel (19, 6) gives 9 + 0 = 9 and is inside, while (19, 7)
            // gives 10 and is outside.
            if (x >= 10 && y >= 6 && (x - 10) + (y - 6) < 10) {
                want = 0x0000FF;  // the triangle's inside: x + y < 10 of its own pixels
            } else if (x >= 18 && x < 21 && y < 2) {
                want = 0x00FF00;
            } else if (in_circle(5, x - 2, y - 10)) {
                want = 0xFF0000;
            }
            rect_pixels += r.at(x, y) == 0x00FF00;
            EXPECT_EQ(r.at(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(rect_pixels, 4);  // the rectangle's third column lies off the panel

    // In a group of scale 2 a shape's position doubles but its size does not.
    run(R"(
root2 = displayio.Group(scale=2)
dot = vectorio.Rectangle(pixel_shader=pal, width=2, height=1, x=3, y=1, color_index=1)
root2.append(dot)
)");
    // root2 is a separate tree and needs its own show() before it can be rendered with the panel's
    // transform.
    show("root2", panel);
    Render s = render_all("root2", panel);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 20; x++) {
            // The position (3, 1) becomes (6, 2), while the size stays 2x1 instead of growing to
            // 4x2.
            bool lit = (x == 6 || x == 7) && y == 2;
            EXPECT_EQ(s.at(x, y), lit ? 0xFF0000u : 0u) << x << "," << y;
        }
    }
}

TEST_F(SceneRender, VectorShapesOnRotatedPanels) {
    // The same scene on every rotation shows the same logical picture as unrotated.
    run(R"(
pal = palette(0, 0xFF0000, 0x00FF00, 0x0000FF)
root = displayio.Group(x=1, y=2)
root.append(vectorio.Circle(pixel_shader=pal, radius=3, x=4, y=4, color_index=1))
root.append(vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (7, 1), (2, 6)], x=9, y=1, color_index=3))
inner = displayio.Group(scale=2, x=1)
inner.append(vectorio.Rectangle(pixel_shader=pal, width=3, height=2, x=6, y=4, color_index=2))
root.append(inner)
)");
    Panel flat(20, 13, 0, 24);
    show("root", flat);
    Render reference = render_all("root", flat);
    int lit = 0;
    for (uint32_t p : reference.pixels) {
        lit += p != 0;
    }
    // Guards the comparison below, since a blank reference would match blank renderings on the
    // other rotations.
    EXPECT_GT(lit, 40);
    for (int rotation : {90, 180, 270}) {
        Panel panel(20, 13, rotation, 24);
        show("root", panel);
        Render r = render_all("root", panel);
        // The reference was drawn at rotation 0, where logical and panel coordinates are the same,
        // so it can be read with logical ones.
        expect_logical(r, panel, rotation, 20, 13, [&](int lx, int ly) { return reference.at(lx, ly); },
            "rotation " + std::to_string(rotation));
    }
}

TEST_F(SceneRender, TransparentShapePixelsShowTheLayerBelow) {
    run(R"(
bmp = displayio.Bitmap(4, 4, 2)
bmp.fill(1)
pal = palette(0, 0xFFFFFF, 0x0000FF)
pal.make_transparent(0)
root = displayio.Group()
root.append(displayio.TileGrid(bmp, pixel_shader=pal))
root.append(vectorio.Rectangle(pixel_shader=pal, width=2, height=4, color_index=0))
root.append(vectorio.Rectangle(pixel_shader=pal, width=1, height=1, x=3, color_index=2))
)");
    Panel panel(4, 4, 0, 24);
    show("root", panel);
    Render r = render_all("root", panel);
    // The rectangle with color_index 0 spans columns 0 and 1, but that palette entry is
    // transparent, so the white grid must remain visible there.
    EXPECT_EQ(r.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(r.at(1, 3), 0xFFFFFFu);
    EXPECT_EQ(r.at(3, 0), 0x0000FFu);
    // The grid alone fills all 16 pixels with an opaque colour, so the transparent rectangle must
    // not make the area count as uncovered.
    EXPECT_TRUE(r.covered);
}

TEST_F(SceneRender, ReadOnlyGroupRefusesEveryChange) {
    run(R"(
locked = displayio.Group()
member = displayio.Group()
locked.append(member)
)");
    // Set after member was appended, because the append itself would be refused on a read-only
    // group.
    displayio_group_set_readonly(group("locked"), true);
    // Each attempt records either "changed" or the exception's message. Only RuntimeError is
    // caught, so another kind of exception ends the script and fails the test in run(). The
    // helpers assign, store and delete exist because a lambda cannot contain an assignment or a
    // del statement.
    run(R"(
outcomes = []
def change(f):
    try:
        f()
        outcomes.append("changed")
    except RuntimeError as e:
        outcomes.append(str(e))
def assign(name, value):
    setattr(locked, name, value)
def store(i, layer):
    locked[i] = layer
def delete(i):
    del locked[i]
change(lambda: locked.append(displayio.Group()))
change(lambda: locked.insert(0, displayio.Group()))
change(lambda: locked.pop())
change(lambda: locked.remove(member))
change(lambda: store(0, displayio.Group()))
change(lambda: delete(0))
change(lambda: assign("x", 3))
change(lambda: assign("y", 3))
change(lambda: assign("scale", 2))
change(lambda: assign("hidden", True))
change(lambda: assign("x", 0))  # the same value is no change
result = (len(locked), locked[0] is member, outcomes.count("Read-only"), outcomes[-1])
)");
    ov_obj_t *items;
    ov_obj_get_array_fixed_n(get("result"), 4, &items);
    // The length and the identity of the first layer show that the refused calls left the contents
    // alone.
    EXPECT_EQ(items[0], OV_OBJ_NEW_SMALL_INT(1));
    EXPECT_EQ(items[1], ov_const_true);
    // The first ten attempts must all be refused; the eleventh sets x to the 0 it already has and
    // must go through.
    EXPECT_EQ(items[2], OV_OBJ_NEW_SMALL_INT(10));
    // Strings are compared by content, as two equal strings need not be the same object, unlike
    // the small integers above.
    EXPECT_TRUE(ov_obj_str_equal(items[3], ov_obj_new_str("changed", 7)));
}

}  // namespace
