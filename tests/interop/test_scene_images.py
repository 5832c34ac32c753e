"""Scenes drawn by the scene graph (tile grids with flips and scaling, vector shapes, tile palette
mappers, on rotated panels), written as PPM images and compared by ImageMagick with reference
images that this script computes from the geometry alone."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)
RENDERER = os.path.join(os.path.dirname(os.path.abspath(BINARY)), "tests", "unit", "displayio_scene_test")


def panel_position(width, height, rotation, lx, ly):
    """Where logical pixel (lx, ly) lands on a panel shown at `rotation` (width x height logical)."""
    if rotation == 90:
        return height - 1 - ly, lx
    if rotation == 180:
        return width - 1 - lx, height - 1 - ly
    if rotation == 270:
        return ly, width - 1 - lx
    return lx, ly


def write_ppm(path, width, height, rotation, colour):
    pw, ph = (height, width) if rotation in (90, 270) else (width, height)
    pixels = bytearray(pw * ph * 3)
    for ly in range(height):
        for lx in range(width):
            px, py = panel_position(width, height, rotation, lx, ly)
            c = colour(lx, ly)
            pixels[(py * pw + px) * 3:(py * pw + px) * 3 + 3] = bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (pw, ph))
        f.write(pixels)


def winding(points, x, y):
    """Winding number of the closed outline around the pixel (x, y)."""
    n = 0
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        left = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1)
        if y1 <= y < y2 and left > 0:
            n += 1
        elif y2 <= y < y1 and left < 0:
            n -= 1
    return n


class SceneImages(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(RENDERER):
            self.skipTest("renderer not built")
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def check(self, name, script, width, height, rotation, colour):
        script_path = os.path.join(self.tmp.name, name + ".py")
        out = os.path.join(self.tmp.name, name + ".ppm")
        ref = os.path.join(self.tmp.name, name + "_ref.ppm")
        with open(script_path, "w") as f:
            f.write(textwrap.dedent(script))
        env = dict(os.environ, OV_SCENE_SCRIPT=script_path, OV_SCENE_PANEL="%d,%d,%d" % (width, height, rotation),
                   OV_SCENE_OUT=out)
        run = subprocess.run([RENDERER, "--gtest_filter=SceneTest.RenderScriptToFile"], env=env,
                             capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout.decode() + run.stderr.decode())
        write_ppm(ref, width, height, rotation, colour)
        pw, ph = (height, width) if rotation in (90, 270) else (width, height)
        size = subprocess.run(["identify", "-format", "%w %h", out], capture_output=True, timeout=60)
        self.assertEqual(size.stdout.decode().split(), [str(pw), str(ph)], size.stderr.decode())
        diff = subprocess.run(["compare", "-metric", "AE", out, ref, os.path.join(self.tmp.name, name + "_diff.png")],
                              capture_output=True, timeout=60)
        self.assertEqual(diff.stderr.decode().split()[0], "0", "%s: pixels differing from the reference" % name)

    def test_tile_grid_flipped_scaled_on_rotated_panel(self):
        colours = [0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00]

        def sheet(x, y):
            return 0 if (x, y) == (0, 0) else 1 + ((x // 3) + 2 * (y // 3) + x + y) % 4

        tiles = [(i * 3) % 4 for i in range(6)]

        def colour(lx, ly):
            gx, gy = (lx - 3) // 2, (ly - 3) // 2
            if lx >= 3 and ly >= 3 and gx < 9 and gy < 6:
                gx = 8 - gx  # flip_x mirrors the whole grid
                tile = tiles[(gy // 3) * 3 + gx // 3]
                v = sheet((tile % 2) * 3 + gx % 3, (tile // 2) * 3 + gy % 3)
                if v:
                    return colours[v]
            return 0x808080

        self.check("tiles", """
            import displayio
            pal = displayio.Palette(5)
            for i, c in enumerate([0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00]):
                pal[i] = c
            pal.make_transparent(0)
            sheet = displayio.Bitmap(6, 6, 5)
            for y in range(6):
                for x in range(6):
                    sheet[x, y] = 1 + ((x // 3) + 2 * (y // 3) + x + y) % 4
            sheet[0, 0] = 0
            grid = displayio.TileGrid(sheet, pixel_shader=pal, width=3, height=2, tile_width=3, tile_height=3,
                                      x=1, y=1)
            for i in range(6):
                grid[i] = (i * 3) % 4
            grid.flip_x = True
            back = displayio.Palette(1)
            back[0] = 0x808080
            root = displayio.Group()
            root.append(displayio.TileGrid(displayio.Bitmap(20, 16, 1), pixel_shader=back))
            inner = displayio.Group(scale=2, x=1, y=1)
            inner.append(grid)
            root.append(inner)
        """, 20, 16, 90, colour)

    def test_vector_shapes_over_a_checkerboard(self):
        triangle = [(14, 4), (26, 6), (18, 14)]

        def colour(x, y):
            if (x - 20) ** 2 + (y - 4) ** 2 <= 4:
                return 0x00FF00  # the small circle of the scaled group, on top
            if winding(triangle, x, y):
                return 0x0000FF
            if 25 <= x and 20 <= y:
                return 0x00FF00
            if (x - 8) ** 2 + (y - 8) ** 2 <= 36:
                return 0xFF0000  # the transparent square above it hides nothing
            return 0xE0E0E0 if (x // 4 + y // 4) % 2 else 0x202020

        self.check("shapes", """
            import displayio, vectorio
            checks = displayio.Bitmap(32, 24, 2)
            for y in range(24):
                for x in range(32):
                    checks[x, y] = (x // 4 + y // 4) % 2
            grey = displayio.Palette(2)
            grey[0] = 0x202020
            grey[1] = 0xE0E0E0
            pal = displayio.Palette(4)
            for i, c in enumerate([0, 0xFF0000, 0x00FF00, 0x0000FF]):
                pal[i] = c
            pal.make_transparent(0)
            root = displayio.Group()
            root.append(displayio.TileGrid(checks, pixel_shader=grey))
            root.append(vectorio.Circle(pixel_shader=pal, radius=6, x=8, y=8, color_index=1))
            root.append(vectorio.Rectangle(pixel_shader=pal, width=4, height=4, x=6, y=6, color_index=0))
            root.append(vectorio.Rectangle(pixel_shader=pal, width=10, height=5, x=25, y=20, color_index=2))
            root.append(vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (12, 2), (4, 10)], x=14, y=4,
                                         color_index=3))
            scaled = displayio.Group(scale=2)
            scaled.append(vectorio.Circle(pixel_shader=pal, radius=2, x=10, y=2, color_index=2))
            root.append(scaled)
        """, 32, 24, 0, colour)

    def test_tile_palette_mapper_on_upside_down_panel(self):
        colours = [0x112233, 0xFF8800, 0x00AAFF, 0xFFFFFF]
        bitmap = [[0, 1], [1, 0]]

        def colour(x, y):
            i = (y // 2) * 6 + x // 2
            mapping = [i % 4, (i + 1) % 4]
            return colours[mapping[bitmap[y % 2][x % 2]]]

        self.check("mapper", """
            import displayio, tilepalettemapper
            pal = displayio.Palette(4)
            for i, c in enumerate([0x112233, 0xFF8800, 0x00AAFF, 0xFFFFFF]):
                pal[i] = c
            bmp = displayio.Bitmap(2, 2, 2)
            bmp[1, 0] = 1
            bmp[0, 1] = 1
            mapper = tilepalettemapper.TilePaletteMapper(pal, 2)
            grid = displayio.TileGrid(bmp, pixel_shader=mapper, width=6, height=4)
            for i in range(24):
                mapper[i] = [i % 4, (i + 1) % 4]
            root = displayio.Group()
            root.append(grid)
        """, 12, 8, 180, colour)


if __name__ == "__main__":
    unittest.main()
