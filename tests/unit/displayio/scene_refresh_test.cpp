// The changed rectangles a tree reports to the refresh loop: first showing, moves near and far,
// bitmap and tile changes, shader changes, hiding and showing, removed layers, vector shapes.
#include "tests/unit/displayio/scene_fixture.h"

namespace {

using Areas = std::vector<std::string>;

const char prelude[] = R"(
import displayio, vectorio, tilepalettemapper
pal = displayio.Palette(4)
bmp = displayio.Bitmap(10, 10, 2)
grid = displayio.TileGrid(bmp, pixel_shader=pal)
root = displayio.Group()
root.append(grid)
)";

class SceneRefresh : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        run(prelude);
    }

    // Shows root on a 200x100 panel and settles the first full draw.
    void settle(int rotation = 0) {
        Panel panel(200, 100, rotation);
        show("root", panel);
        refresh_areas("root");
        finish("root");
    }

    Areas step(const std::string &change) {
        run(change);
        Areas areas = refresh_areas("root");
        finish("root");
        return areas;
    }
};

TEST_F(SceneRefresh, FirstShowThenNothing) {
    Panel panel(200, 100);
    show("root", panel);
    EXPECT_EQ(refresh_areas("root"), Areas({"(0,0)-(10,10)"}));
    finish("root");
    EXPECT_EQ(refresh_areas("root"), Areas({}));
}

TEST_F(SceneRefresh, MovesNearAndFar) {
    settle();
    EXPECT_EQ(step("grid.x = 1\n"), Areas({"(0,0)-(11,10)"}));
    EXPECT_EQ(step("grid.x = 101\n"), Areas({"(101,0)-(111,10)", "(1,0)-(11,10)"}));
    EXPECT_EQ(step("grid.x = 101\n"), Areas({}));
    // Moving the parent group moves the grid as well.
    EXPECT_EQ(step("root.y = 2\n"), Areas({"(101,0)-(111,12)"}));
}

TEST_F(SceneRefresh, BitmapChanges) {
    settle();
    // Growing to four times the area: new and old place separately.
    EXPECT_EQ(step("root.scale = 2\n"), Areas({"(0,0)-(20,20)", "(0,0)-(10,10)"}));
    // A single-tile bitmap reports the changed pixel, scaled by the group.
    EXPECT_EQ(step("bmp[3, 4] = 1\n"), Areas({"(6,8)-(8,10)"}));
    EXPECT_EQ(step("bmp.dirty(0, 0, 2, 1)\nbmp[9, 9] = 1\n"), Areas({"(0,0)-(20,20)"}));
    // With flips the changed pixel is mirrored within the grid.
    EXPECT_EQ(step("grid.flip_x = True\n"), Areas({"(0,0)-(20,20)"}));
    EXPECT_EQ(step("bmp[0, 0] = 0\n"), Areas({"(18,0)-(20,2)"}));

    // A bitmap of several tiles: one pixel may show in many cells, so the whole grid.
    run(R"(
tiles = displayio.Bitmap(4, 2, 2)
many = displayio.TileGrid(tiles, pixel_shader=pal, width=3, height=1, tile_width=2, tile_height=2, x=50)
root.append(many)
)");
    refresh_areas("root");
    finish("root");
    EXPECT_EQ(step("tiles[0, 0] = 1\n"), Areas({"(100,0)-(112,4)"}));
    // So does a one-tile bitmap shown in several cells.
    run(R"(
one = displayio.Bitmap(2, 2, 2)
repeated = displayio.TileGrid(one, pixel_shader=pal, width=2, height=1, y=20)
root.append(repeated)
)");
    refresh_areas("root");
    finish("root");
    EXPECT_EQ(step("one[1, 1] = 1\n"), Areas({"(0,40)-(8,44)"}));
}

TEST_F(SceneRefresh, TileChangesReportTheirCell) {
    run(R"(
root.remove(grid)
tiles = displayio.Bitmap(8, 4, 2)
cells = displayio.TileGrid(tiles, pixel_shader=pal, width=4, height=3, tile_width=4, tile_height=4, x=2, y=1)
root.append(cells)
)");
    settle();
    EXPECT_EQ(step("cells[5] = 1\n"), Areas({"(6,5)-(10,9)"}));  // cell (1, 1)
    EXPECT_EQ(step("cells[0, 0] = 1\ncells[3, 2] = 1\n"), Areas({"(2,1)-(18,13)"}));
    // On a panel turned by 90 degrees the cell's rectangle turns too.
    settle(90);
    EXPECT_EQ(step("cells[1, 0] = 0\n"), Areas({"(95,6)-(99,10)"}));
}

TEST_F(SceneRefresh, ShaderChanges) {
    settle();
    EXPECT_EQ(step("pal[1] = 0x123456\n"), Areas({"(0,0)-(10,10)"}));
    EXPECT_EQ(step("pal[1] = 0x123456\n"), Areas({}));  // the same colour again changes nothing
    EXPECT_EQ(step("pal.make_transparent(2)\n"), Areas({"(0,0)-(10,10)"}));
    // A mapper marks the tile it remaps; a change of its palette redraws the grid.
    run(R"(
root.remove(grid)
mapper = tilepalettemapper.TilePaletteMapper(pal, 4)
mapped = displayio.TileGrid(displayio.Bitmap(3, 3, 2), pixel_shader=mapper, width=4, height=2)
root.append(mapped)
)");
    settle();
    EXPECT_EQ(step("mapper[5] = [2, 0]\n"), Areas({"(3,3)-(6,6)"}));
    EXPECT_EQ(step("pal[0] = 0xFFFFFF\n"), Areas({"(0,0)-(12,6)"}));
}

TEST_F(SceneRefresh, HidingAndShowing) {
    run(R"(
root.remove(grid)
inner = displayio.Group(x=5)
inner.append(grid)
root.append(inner)
)");
    settle();
    EXPECT_EQ(step("inner.hidden = True\n"), Areas({"(5,0)-(15,10)"}));
    EXPECT_EQ(step(""), Areas({}));
    EXPECT_EQ(step("inner.hidden = False\n"), Areas({"(5,0)-(15,10)"}));
    EXPECT_EQ(step("grid.hidden = True\n"), Areas({"(5,0)-(15,10)"}));
    EXPECT_EQ(step("grid.hidden = False\n"), Areas({"(5,0)-(15,10)"}));
}

TEST_F(SceneRefresh, RemovedLayersLeaveTheirAreaOnce) {
    run(R"(
other = displayio.TileGrid(displayio.Bitmap(4, 4, 2), pixel_shader=pal, x=50, y=50)
root.append(other)
)");
    settle();
    EXPECT_EQ(step("root.remove(grid)\nroot.pop()\n"), Areas({"(0,0)-(54,54)"}));
    EXPECT_EQ(step(""), Areas({}));
    // A removed grid can join another group and is drawn there (its old place again too).
    run("g2 = displayio.Group(x=20)\nroot.append(g2)\ng2.append(grid)\n");
    EXPECT_EQ(refresh_areas("root"), Areas({"(20,0)-(30,10)", "(0,0)-(10,10)"}));
}

TEST_F(SceneRefresh, VectorShapes) {
    run(R"(
root.remove(grid)
shape = vectorio.Rectangle(pixel_shader=pal, width=10, height=10, x=0, y=0)
root.append(shape)
)");
    Panel panel(200, 100);
    show("root", panel);
    EXPECT_EQ(refresh_areas("root"), Areas({"(0,0)-(10,10)"}));
    finish("root");
    EXPECT_EQ(step("shape.x = 0\n"), Areas({}));
    EXPECT_EQ(step("shape.x = 2\n"), Areas({"(0,0)-(12,10)"}));
    // Far apart, the union would waste more than the smaller area: two rectangles.
    EXPECT_EQ(step("shape.location = (100, 50)\n"), Areas({"(2,0)-(12,10)", "(100,50)-(110,60)"}));
    EXPECT_EQ(step("shape.height = 4\n"), Areas({"(100,50)-(110,60)"}));
    EXPECT_EQ(step("shape.hidden = True\n"), Areas({"(100,50)-(110,54)"}));
    EXPECT_EQ(step("root.remove(shape)\n"), Areas({"(100,50)-(110,54)"}));
    // A circle's area reaches one pixel beyond its radius on each side.
    EXPECT_EQ(step("root.append(vectorio.Circle(pixel_shader=pal, radius=5, x=10, y=10))\n"),
        Areas({"(4,4)-(16,16)"}));
}

}  // namespace
