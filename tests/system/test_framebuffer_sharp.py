"""framebufferio.FramebufferDisplay over sharpdisplay.SharpMemoryFramebuffer with the simulated
memory LCD attached: scenes drawn by scripts and the panel's PPM image compared by ImageMagick
(`compare -metric AE`) with references computed here from the scene's own description, in every
rotation and on both panel kinds; partial updates, VCOM, a held bus and the refresh checks."""
import os
import random
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)

# The panel's chip select is D9 (P0_24).
PANEL = "sharp_panel arduino_spi cs=P0_24 width={w} height={h} variant={variant} image={dir}/panel.ppm log={dir}/panel.log\n"
HEADER = "import board, displayio, sharpdisplay, framebufferio, vectorio\nspi = board.SPI()\n"


def write_ppm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                c = pixel(x, y)
                f.write(bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)))


def rotate_to_panel(rotation, w, h):
    """The scene coordinates shown at panel pixel (px, py) for a display rotated by `rotation`
    (clockwise) on a panel of w x h pixels."""
    def at(px, py):
        if rotation == 0:
            return px, py
        if rotation == 90:
            return py, w - 1 - px
        if rotation == 180:
            return w - 1 - px, h - 1 - py
        return h - 1 - py, px
    return at


class Scenes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_script(self, source, w, h, variant="sharp"):
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(PANEL.format(w=w, h=h, variant=variant, dir=self.dir))
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            f.write(HEADER + textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=60)
        self.assertEqual((p.returncode, p.stderr.decode()), (0, ""), p.stdout.decode())
        return p.stdout.decode()

    def log(self):
        with open(os.path.join(self.dir, "panel.log")) as f:
            return f.read().splitlines()

    def assert_image(self, w, h, pixel):
        ref = os.path.join(self.dir, "ref.ppm")
        write_ppm(ref, w, h, pixel)
        p = subprocess.run(["compare", "-metric", "AE", os.path.join(self.dir, "panel.ppm"), ref, "null:"],
                           capture_output=True, timeout=60)
        self.assertEqual(p.stderr.decode().strip(), "0", "pixels differ from the reference")

    def test_bitmap_in_every_rotation(self):
        # A random 1-bit pattern on a panel whose width is not a multiple of 16 pixels.
        w, h = 36, 20
        for rotation in (0, 90, 180, 270):
            with self.subTest(rotation=rotation):
                sw, sh = (w, h) if rotation % 180 == 0 else (h, w)
                rnd = random.Random(rotation + 1)
                bits = [[rnd.randrange(2) for _ in range(sw)] for _ in range(sh)]
                out = self.run_script("""
                    fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, %d, %d)
                    d = framebufferio.FramebufferDisplay(fb, rotation=%d, auto_refresh=False)
                    print(d.width, d.height, d.rotation)
                    bits = %r
                    bm = displayio.Bitmap(d.width, d.height, 2)
                    for y, row in enumerate(bits):
                        for x, v in enumerate(row):
                            bm[x, y] = v
                    pal = displayio.Palette(2)
                    pal[0] = 0x000000
                    pal[1] = 0xFFFFFF
                    g = displayio.Group()
                    g.append(displayio.TileGrid(bm, pixel_shader=pal))
                    d.root_group = g
                    print(d.refresh())
                    """ % (w, h, rotation, bits), w, h)
                self.assertEqual(out.split(), [str(sw), str(sh), str(rotation), "True"])
                at = rotate_to_panel(rotation, w, h)
                self.assert_image(w, h, lambda px, py: 0xFFFFFF if bits[at(px, py)[1]][at(px, py)[0]] else 0)
                # The trailer and final bytes stayed zero: the panel accepted every update.
                self.assertEqual(self.log(), ["update vcom=1 rows=%d" % h])

    def test_registry_keeps_the_scene_and_release_frees_the_slots(self):
        # The display and the framebuffer live in the display registry's slots: a collection
        # after the program dropped its own references keeps what the display shows, and
        # release_displays frees both slots for new objects.
        w, h = 16, 8
        out = self.run_script("""
            import gc
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, %d, %d)
            d = framebufferio.FramebufferDisplay(fb, auto_refresh=False)
            def scene():
                bm = displayio.Bitmap(16, 8, 2)
                for x in range(16):
                    bm[x, x %% 8] = 1
                pal = displayio.Palette(2)
                pal[0] = 0x000000
                pal[1] = 0xFFFFFF
                g = displayio.Group()
                g.append(displayio.TileGrid(bm, pixel_shader=pal))
                return g
            d.root_group = scene()
            junk = [bytearray(64) for _ in range(400)]
            del junk
            gc.collect()
            print(d.refresh())
            for make in (lambda: sharpdisplay.SharpMemoryFramebuffer(spi, board.D10, 8, 8),
                         lambda: framebufferio.FramebufferDisplay(fb)):
                try:
                    make()
                except RuntimeError as e:
                    print(e)
            displayio.release_displays()
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, %d, %d)
            d = framebufferio.FramebufferDisplay(fb, auto_refresh=False)
            print(d.width, d.height)
            """ % (w, h, w, h), w, h)
        self.assertEqual(out.splitlines(), [
            "True", "Too many display busses; forgot displayio.release_displays() ?", "Too many displays", "16 8"])
        self.assert_image(w, h, lambda x, y: 0xFFFFFF if y == x % 8 else 0)

    def test_colour_panel_shapes(self):
        # Eight palette colours in bands, a circle and a rectangle on top; the colour panel shows
        # each channel on at 128 and above.
        w, h = 30, 16
        colours = [0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x80FF7F, 0x7F7F80, 0xFFFFFF, 0x208090]
        self.run_script("""
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, %d, %d, jdi_display=True)
            d = framebufferio.FramebufferDisplay(fb, auto_refresh=False)
            colours = %r
            pal = displayio.Palette(8)
            for i, c in enumerate(colours):
                pal[i] = c
            bm = displayio.Bitmap(d.width, d.height, 8)
            for y in range(d.height):
                for x in range(d.width):
                    bm[x, y] = x // 4 %% 8
            g = displayio.Group()
            g.append(displayio.TileGrid(bm, pixel_shader=pal))
            one = displayio.Palette(1)
            one[0] = 0xFF00FF
            g.append(vectorio.Rectangle(pixel_shader=one, width=5, height=3, x=20, y=10))
            d.root_group = g
            d.refresh()
            """ % (w, h, colours), w, h, "jdi")

        def native(c):
            return (0xFF0000 if c >> 16 >= 128 else 0) | (0xFF00 if (c >> 8) & 255 >= 128 else 0) | (0xFF if c & 255 >= 128 else 0)

        def pixel(x, y):
            if 20 <= x < 25 and 10 <= y < 13:
                return 0xFF00FF
            return native(colours[x // 4 % 8])
        self.assert_image(w, h, pixel)

    def test_partial_updates_vcom_and_a_held_bus(self):
        w, h = 24, 12
        out = self.run_script("""
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, %d, %d)
            d = framebufferio.FramebufferDisplay(fb, auto_refresh=False)
            bm = displayio.Bitmap(d.width, d.height, 2)
            pal = displayio.Palette(2)
            pal[0] = 0xFFFFFF
            pal[1] = 0x000000
            g = displayio.Group()
            g.append(displayio.TileGrid(bm, pixel_shader=pal))
            d.root_group = g
            d.refresh()
            bm[3, 5] = 1
            bm[20, 7] = 1
            d.refresh()
            before = bytes(memoryview(fb))
            spi.try_lock()
            bm[0, 0] = 1
            d.refresh()   # the panel's bus is held: nothing is sent, VCOM stays
            print(before[0] == memoryview(fb)[0])
            spi.unlock()
            bm[1, 1] = 1
            d.refresh()   # every row, so the change made while the bus was held is not lost
            bm[2, 9] = 1
            d.refresh()
            d.refresh()   # nothing changed: no update at all
            """ % (w, h), w, h)
        self.assertEqual(out.split(), ["True"])
        # Rows 5-7 hold the area around both changed pixels.
        self.assertEqual(self.log(), ["update vcom=1 rows=12", "update vcom=0 rows=3", "update vcom=1 rows=12",
                                      "update vcom=0 rows=1"])
        black = {(3, 5), (20, 7), (0, 0), (1, 1), (2, 9)}
        self.assert_image(w, h, lambda x, y: 0 if (x, y) in black else 0xFFFFFF)

    def test_display_checks(self):
        out = self.run_script("""
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, 16, 8)
            for args in ((fb,), ):
                try:
                    framebufferio.FramebufferDisplay(fb, rotation=45)
                except ValueError as e:
                    print(e)
            try:
                framebufferio.FramebufferDisplay(bytearray(10))
            except TypeError as e:
                print("TypeError")
            d = framebufferio.FramebufferDisplay(fb, auto_refresh=False)
            print(d.framebuffer is fb, d.auto_refresh)
            try:
                framebufferio.FramebufferDisplay(fb)
            except RuntimeError as e:
                print(e)
            try:
                d.show(displayio.Group())
            except AttributeError as e:
                print(e)
            try:
                d.brightness
            except RuntimeError as e:
                print(e)
            try:
                d.fill_row(0, bytearray(64))
            except ValueError as e:
                print(e)
            d.rotation = 90
            print(d.width, d.height)
            """, 16, 8)
        self.assertEqual(out.splitlines(), [
            "Display rotation must be in 90 degree increments",
            "TypeError",
            "True False",
            "Too many displays",
            ".show(x) removed. Use .root_group = x",
            "Brightness not adjustable",
            "Display must have a 16 bit colorspace.",
            "8 16",
        ])


    def test_fill_row_takes_only_a_bytearray(self):
        out = self.run_script("""
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, 16, 8)
            d = framebufferio.FramebufferDisplay(fb, auto_refresh=False)
            for buf in (memoryview(bytearray(64)), bytearray(64)):
                try:
                    d.fill_row(0, buf)
                except ValueError as e:
                    print(e)
            """, 16, 8)
        self.assertEqual(out.splitlines(), ["Buffer is not a bytearray.", "Display must have a 16 bit colorspace."])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
