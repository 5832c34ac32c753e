"""busdisplay.BusDisplay over fourwire.FourWire on the simulated MIPI-DCS panel: scenes shown at
every rotation compared pixel for pixel (ImageMagick's compare -metric AE) with images this
script computes itself, partial refreshes counted in pixels, the init sequence and address
windows read from the panel's command log, frame pacing, the ninth-bit framing and the
messages of the Python layer."""
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)

# D10 (P0_26) selects the panel, D9 (P0_24) is its data/command pin.
PANEL = "panel_spi arduino_spi cs=P0_26 {dc} width={w} height={h} file={dir}/panel.ppm log={dir}/panel.log\n"
HEADER = """
import board, displayio, fourwire, busdisplay, time
displayio.release_displays()
spi = board.SPI()
INIT = bytes((0x01, 0x80, 0x05, 0x3A, 0x01, 0x55, 0x29, 0x00))
def snapshot():
    bus.send(0, b"")  # NOP: the panel writes its image
"""


def rgb565(c):
    """The colour as the panel shows it after the trip through 16 bits."""
    r, g, b = (c >> 16) & 255, (c >> 8) & 255, c & 255
    return ((r >> 3) * 255 // 31) << 16 | ((g >> 2) * 255 // 63) << 8 | (b >> 3) * 255 // 31


def panel_position(width, height, rotation, lx, ly):
    """Where logical pixel (lx, ly) of a width x height logical display lands on the panel."""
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
            c = rgb565(colour(lx, ly))
            pixels[(py * pw + px) * 3:(py * pw + px) * 3 + 3] = bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (pw, ph))
        f.write(pixels)


def pixels_written(path):
    with open(path, "rb") as f:
        head = f.read(64).decode("latin-1")
    return int(re.search(r"# pixels_written (\d+)", head).group(1))


# The scene: a 6x4 two-colour bitmap at (2, 3) in a group of scale 2 at (1, 1), over a
# background grid of one colour, and a vectorio rectangle on top.
SCENE = """
W, H = {w}, {h}
bg_bitmap = displayio.Bitmap(W, H, 1)
bg_palette = displayio.Palette(1)
bg_palette[0] = 0x102030
root = displayio.Group()
root.append(displayio.TileGrid(bg_bitmap, pixel_shader=bg_palette))
bitmap = displayio.Bitmap(6, 4, 3)
palette = displayio.Palette(3)
palette[0] = 0xFF0000
palette[1] = 0x00FF00
palette[2] = 0x8040C0
for x in range(6):
    bitmap[x, 1] = 1
bitmap[5, 3] = 2
inner = displayio.Group(scale=2, x=1, y=1)
inner.append(displayio.TileGrid(bitmap, pixel_shader=palette, x=2, y=3))
root.append(inner)
import vectorio
rect_palette = displayio.Palette(1)
rect_palette[0] = 0xFFFFFF
root.append(vectorio.Rectangle(pixel_shader=rect_palette, width=3, height=2, x=W - 4, y=H - 3))
"""


def scene_colour(w, h, changed=False):
    def colour(x, y):
        if w - 4 <= x < w - 1 and h - 3 <= y < h - 1:
            return 0xFFFFFF
        # The bitmap's pixel (bx, by) covers 2x2 pixels from 1 + 2 * (2 + bx), 1 + 2 * (3 + by).
        bx, by = (x - 1) // 2 - 2, (y - 1) // 2 - 3
        if x >= 1 and y >= 1 and 0 <= bx < 6 and 0 <= by < 4:
            if changed and (bx, by) == (0, 0):
                return 0x8040C0
            if by == 1:
                return 0x00FF00
            if (bx, by) == (5, 3):
                return 0x8040C0
            return 0xFF0000
        return 0x102030
    return colour


class Panel(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_board(self, source, w=32, h=24, dc="dc=P0_24", extra=""):
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(PANEL.format(dc=dc, w=w, h=h, dir=self.dir) + extra)
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            # A tuple is pieces of different indentation.
            pieces = source if isinstance(source, tuple) else (source,)
            f.write(HEADER + "".join(textwrap.dedent(piece) for piece in pieces))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=120)
        return p.stdout.decode(), p.stderr.decode()

    def check(self, source, expected, **kw):
        out, err = self.run_board(source, **kw)
        self.assertEqual(err, "")
        self.assertEqual(out, textwrap.dedent(expected).lstrip("\n"))

    def assert_image(self, actual, width, height, rotation, colour):
        expected = os.path.join(self.dir, "expected.ppm")
        write_ppm(expected, width, height, rotation, colour)
        p = subprocess.run(["compare", "-metric", "AE", actual, expected, os.path.join(self.dir, "diff.png")],
                           capture_output=True, timeout=60)
        self.assertEqual(p.stderr.decode().strip().split(" ")[0], "0", "pixels differ at rotation %d" % rotation)

    def log(self):
        with open(os.path.join(self.dir, "panel.log")) as f:
            return [line.split() for line in f.read().splitlines()]

    def test_scene_at_every_rotation(self):
        # Logical size 24 x 20: the panel is 24 x 20 at 0 and 180 and 20 x 24 at 90 and 270.
        for rotation in (0, 90, 180, 270):
            with self.subTest(rotation=rotation):
                pw, ph = (20, 24) if rotation in (90, 270) else (24, 20)
                out, err = self.run_board(("""
                    bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
                    d = busdisplay.BusDisplay(bus, INIT, width=24, height=20, rotation={r}, auto_refresh=False)
                    print(d.width, d.height, d.rotation)
                    """.format(r=rotation), SCENE.format(w=24, h=20), """
                    d.root_group = root
                    print(d.refresh())
                    snapshot()
                    """), w=pw, h=ph)
                self.assertEqual((out, err), ("24 20 %d\nTrue\n" % rotation, ""))
                self.assert_image(os.path.join(self.dir, "panel.ppm"), 24, 20, rotation, scene_colour(24, 20))

    def test_negative_rotation_is_the_quarter_turn_back(self):
        # -90 at construction is 270: the same property value and the same picture.
        out, err = self.run_board(("""
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            d = busdisplay.BusDisplay(bus, INIT, width=24, height=20, rotation=-90, auto_refresh=False)
            print(d.width, d.height, d.rotation)
            """, SCENE.format(w=24, h=20), """
            d.root_group = root
            print(d.refresh())
            snapshot()
            """), w=20, h=24)
        self.assertEqual((out, err), ("24 20 270\nTrue\n", ""))
        self.assert_image(os.path.join(self.dir, "panel.ppm"), 24, 20, 270, scene_colour(24, 20))

    def test_partial_refresh_sends_only_the_change(self):
        out, err = self.run_board(("""
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            d = busdisplay.BusDisplay(bus, INIT, width=32, height=24, auto_refresh=False)
            """, SCENE.format(w=32, h=24), """
            d.root_group = root
            d.refresh()
            snapshot()
            import os
            os.rename("panel.ppm", "full.ppm")
            bitmap[0, 0] = 2
            d.refresh()
            snapshot()
            print(d.refresh())
            snapshot()
            """))
        self.assertEqual((out, err), ("True\n", ""))
        full = pixels_written(os.path.join(self.dir, "full.ppm"))
        self.assertEqual(full, 32 * 24)
        # One bitmap pixel at scale 2 is 2 x 2 panel pixels; a refresh without changes sends none.
        self.assertEqual(pixels_written(os.path.join(self.dir, "panel.ppm")) - full, 4)
        self.assert_image(os.path.join(self.dir, "panel.ppm"), 32, 24, 0, scene_colour(32, 24, changed=True))

    def test_nine_bit_framing_without_a_data_command_pin(self):
        out, err = self.run_board(("""
            bus = fourwire.FourWire(spi, chip_select=board.D10)
            d = busdisplay.BusDisplay(bus, INIT, width=24, height=20, auto_refresh=False)
            """, SCENE.format(w=24, h=20), """
            d.root_group = root
            d.refresh()
            snapshot()
            """), w=24, h=20, dc="")
        self.assertEqual((out, err), ("", ""))
        self.assert_image(os.path.join(self.dir, "panel.ppm"), 24, 20, 0, scene_colour(24, 20))

    def test_nine_bit_bytes_on_the_wire(self):
        # A plain SPI device records the raw bytes, one line per selection.
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write("spi_device arduino_spi cs=P0_26 log=%s/raw.log\n" % self.dir)
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            f.write(textwrap.dedent("""
                import board, displayio, fourwire
                bus = fourwire.FourWire(board.SPI(), chip_select=board.D10)
                bus.send(0x2C, b"\\xff\\x00\\xaa")
                """))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=60)
        self.assertEqual(p.stderr, b"")
        with open(os.path.join(self.dir, "raw.log")) as f:
            # Command 0x2C: bit 0 then the byte, padded (0x16 0x00); the data 0xFF 0x00 0xAA
            # with a 1 before each byte: 0xFF 0xC0 0x35 0x40. Each send ends with a toggle.
            self.assertEqual(f.read().split(), ["1600", "ffc03540"])

    def test_init_sequence_and_address_window(self):
        out, err = self.run_board("""
            init = bytes((0x01, 0x80, 0x96,  0x11, 0x80, 0xFF,  0x3A, 0x01, 0x55,  0x36, 0x01, 0x00,
                          0xB1, 0x83, 1, 2, 3, 0x00,  0x29, 0x00))
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            d = busdisplay.BusDisplay(bus, init, width=20, height=10, colstart=2, rowstart=300,
                                      auto_refresh=False)
            d.refresh()
            """, w=20, h=10)
        self.assertEqual((out, err), ("", ""))
        log = self.log()
        commands = [(entry[1], entry[2]) for entry in log]
        self.assertEqual(commands[:6], [("cmd=01", "data="), ("cmd=11", "data="), ("cmd=3a", "data=55"),
                                        ("cmd=36", "data=00"), ("cmd=b1", "data=010203"), ("cmd=29", "data=")])
        times = [int(entry[0][2:]) for entry in log]
        # 150 ms after 0x01, 500 ms (255) after 0x11, 10 ms after an entry without a delay,
        # none (an explicit 0) after 0xB1. The log's stamps are whole milliseconds, so two of
        # them may lie one less apart than the delay between the sends.
        for i, least in ((0, 150), (1, 500), (2, 10), (3, 10)):
            self.assertGreaterEqual(times[i + 1] - times[i], least - 1, commands[i])
        # The window is offset by colstart and rowstart, two bytes each, end inclusive.
        self.assertEqual(commands[6:9], [("cmd=2a", "data=00020015"), ("cmd=2b", "data=012c0135"),
                                         ("cmd=2c", "n=400")])

    def test_single_byte_bounds_and_a_truncated_init_sequence(self):
        out, err = self.run_board("""
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            # The last entry claims three data bytes and has one: it is not sent.
            d = busdisplay.BusDisplay(bus, bytes((0x29, 0x00, 0xB1, 0x03, 0x07)), width=20, height=10,
                                      single_byte_bounds=True, auto_refresh=False)
            d.refresh()
            """, w=20, h=10)
        self.assertEqual((out, err), ("", ""))
        self.assertEqual([(e[1], e[2]) for e in self.log()],
                         [("cmd=29", "data="), ("cmd=2a", "data=0013"), ("cmd=2b", "data=0009"), ("cmd=2c", "n=400")])

    def test_strips_of_a_full_refresh(self):
        # (panel, display arguments, expected memory writes and row windows)
        cases = [
            # 240 x 320 at 16 bits: one row of 480 bytes per strip.
            ((240, 320), "width=240, height=320", ["n=480"] * 320, None),
            # One bit, pixels sharing a column, page addressing: a strip per 8 rows, rows as pages.
            ((16, 32), "width=16, height=32, color_depth=1, pixels_in_byte_share_row=False, SH1107_addressing=True",
             ["n=16"] * 4, ["data=b0", "data=b1", "data=b2", "data=b3"]),
        ]
        for (pw, ph), arguments, writes, rows in cases:
            with self.subTest(arguments=arguments):
                out, err = self.run_board("""
                    bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
                    d = busdisplay.BusDisplay(bus, b"", {a}, auto_refresh=False)
                    d.refresh()
                    """.format(a=arguments), w=pw, h=ph)
                self.assertEqual((out, err), ("", ""))
                log = self.log()
                self.assertEqual([e[2] for e in log if e[1] == "cmd=2c"], writes)
                if rows is not None:
                    self.assertEqual([e[2] for e in log if e[1] == "cmd=2b"], rows)
                    self.assertEqual({e[2] for e in log if e[1] == "cmd=2a"}, {"data=1000"})

    def test_frame_pacing(self):
        self.check("""
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            d = busdisplay.BusDisplay(bus, INIT, width=8, height=8, auto_refresh=False)
            print(d.refresh(target_frames_per_second=60))   # the first manual refresh is not paced
            t0 = time.monotonic()
            print(d.refresh(target_frames_per_second=60))   # early: waits for its frame
            print(time.monotonic() - t0 >= 0.005)
            time.sleep(0.05)
            print(d.refresh(target_frames_per_second=60))   # late: the frame is dropped
            time.sleep(0.2)
            try:
                d.refresh(target_frames_per_second=60, minimum_frames_per_second=10)
            except RuntimeError as e:
                print(e)
            print(d.refresh(), d.refresh(minimum_frames_per_second=1000))  # no target: no pacing
            d.auto_refresh = True
            print(d.refresh(target_frames_per_second=60))
            """, """
            True
            True
            True
            False
            Below minimum frame rate
            True True
            True
            """, w=8, h=8)

    def test_properties_and_messages(self):
        self.check("""
            def attempt(f):
                try:
                    print(f())
                except Exception as e:
                    print(type(e).__name__, e)
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            attempt(lambda: fourwire.FourWire(spi, command=board.D9))
            attempt(lambda: busdisplay.BusDisplay(bus, INIT, width=8, height=8, rotation=45))
            attempt(lambda: busdisplay.BusDisplay(bus, INIT, width=8, height=8, SH1107_addressing=True))
            attempt(lambda: busdisplay.BusDisplay(bus, INIT, width=8, height=8, brightness=2))
            d = busdisplay.BusDisplay(bus, INIT, width=32, height=24, auto_refresh=False)
            attempt(lambda: busdisplay.BusDisplay(bus, INIT, width=8, height=8))
            print(d.width, d.height, d.bus is bus, type(d).__name__, busdisplay.__name__)
            d.rotation = 90
            print(d.width, d.height, d.rotation)
            d.rotation = 180
            print(d.width, d.height, d.rotation)
            attempt(lambda: d.brightness)
            def set_brightness():
                d.brightness = 0.5
            attempt(set_brightness)
            attempt(lambda: d.show(displayio.Group()))
            g = displayio.Group()
            outer = displayio.Group()
            outer.append(g)
            def set_root():
                d.root_group = g
            attempt(set_root)
            d.root_group = None
            print(d.root_group)
            attempt(bus.reset)
            attempt(lambda: bus.send(256, b""))
            buf = bytearray(64)
            print(d.fill_row(0, buf) is buf)
            attempt(lambda: d.fill_row(0, bytearray(10)))
            displayio.release_displays()
            attempt(lambda: fourwire.FourWire(spi, command=3))
            displayio.release_displays()
            attempt(lambda: busdisplay.BusDisplay(spi, INIT, width=8, height=8))
            """, """
            RuntimeError Too many display busses; forgot displayio.release_displays() ?
            ValueError Display rotation must be in 90 degree increments
            ValueError color_depth must be 1 when SH1107_addressing is True
            ValueError brightness must be 0-1
            RuntimeError Too many displays
            32 24 True BusDisplay displayio
            24 32 90
            32 24 180
            RuntimeError Brightness not adjustable
            RuntimeError Brightness not adjustable
            AttributeError .show(x) removed. Use .root_group = x
            ValueError Group already used
            None
            RuntimeError No reset pin
            ValueError command must be 0-255
            True
            ValueError Buffer too small
            TypeError 'int' object does not support 'DigitalInOut'
            ValueError Unsupported display bus type
            """)

    def test_brightness_by_command(self):
        out, err = self.run_board("""
            bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
            d = busdisplay.BusDisplay(bus, b"", width=8, height=8, brightness_command=0x51, brightness=0.5,
                                      auto_refresh=False)
            d.brightness = 1
            print(d.brightness)
            """, w=8, h=8)
        self.assertEqual((out, err), ("1.0\n", ""))
        self.assertEqual([(e[1], e[2]) for e in self.log()], [("cmd=51", "data=7f"), ("cmd=51", "data=ff")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
