"""epaperdisplay.EPaperDisplay over fourwire.FourWire with the simulated e-paper panel attached:
scenes on one- and two-plane panels compared by ImageMagick with references computed here, the
start/refresh/stop sequences the panel hears, busy handling with and without a busy pin, the
minimum interval and its messages, sequence formats and rotation."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)

# D/C is D8 (P0_27), chip select D10 (P0_26), busy D9 (P0_24).
PANEL = ("panel_epaper arduino_spi cs=P0_26 dc=P0_27 {busy} width={w} height={h} black=0x24 {colour} {window} "
         "refresh=0x20 refresh_ms={refresh_ms} image={dir}/epd.ppm log={dir}/epd.log\n")
HEADER = """
import board, displayio, fourwire, epaperdisplay, time
displayio.release_displays()
spi = board.SPI()
bus = fourwire.FourWire(spi, command=board.D8, chip_select=board.D10, baudrate=1000000)
START = b"\\x12\\x80\\x0a\\x01\\x01\\x00"   # reset with 10 ms delay; one data byte
STOP = b"\\x10\\x01\\x01"
def wait(d):
    while d.busy:
        pass
def scene(w, h, colours, band):
    pal = displayio.Palette(len(colours))
    for i, c in enumerate(colours):
        pal[i] = c
    bm = displayio.Bitmap(w, h, len(colours))
    for y in range(h):
        for x in range(w):
            bm[x, y] = (x // band) % len(colours)
    g = displayio.Group()
    g.append(displayio.TileGrid(bm, pixel_shader=pal))
    return g, bm
"""
WHITE, BLACK, RED = 0xFFFFFF, 0x000000, 0xFF0000


def write_ppm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                c = pixel(x, y)
                f.write(bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)))


class EPaper(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_script(self, source, w=32, h=16, busy=True, colour=True, refresh_ms=300, window=""):
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(PANEL.format(w=w, h=h, dir=self.dir, refresh_ms=refresh_ms,
                                 busy="busy=P0_24" if busy else "", colour="colour=0x26" if colour else "",
                                 window=window))
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            f.write(HEADER + textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=60)
        self.assertEqual((p.returncode, p.stderr.decode()), (0, ""), p.stdout.decode())
        return p.stdout.decode()

    def log(self):
        with open(os.path.join(self.dir, "epd.log")) as f:
            return f.read().split()

    def assert_image(self, w, h, pixel):
        ref = os.path.join(self.dir, "ref.ppm")
        write_ppm(ref, w, h, pixel)
        p = subprocess.run(["compare", "-metric", "AE", os.path.join(self.dir, "epd.ppm"), ref, "null:"],
                           capture_output=True, timeout=60)
        self.assertEqual(p.stderr.decode().strip(), "0", "pixels differ from the reference")

    def test_tricolour_refresh_with_busy_pin(self):
        out = self.run_script("""
            d = epaperdisplay.EPaperDisplay(bus, START, STOP, width=32, height=16, ram_width=32, ram_height=16,
                write_black_ram_command=0x24, write_color_ram_command=0x26, highlight_color=0xFF0000,
                refresh_display_command=0x20, busy_pin=board.D9, seconds_per_frame=2)
            g, bm = scene(32, 16, [0xFFFFFF, 0x000000, 0xFF0000, 0xC0C0C0], 4)
            d.root_group = g
            print(d.time_to_refresh, d.busy)
            d.refresh()
            print(d.busy)
            t = d.time_to_refresh
            print(2.0 < t <= 2.1)
            for _ in range(2):
                try:
                    d.refresh()
                except RuntimeError as e:
                    print(e)
            wait(d)
            print(d.busy)
            time.sleep(1)
            print(0.1 < d.time_to_refresh < t - 0.9)
            try:
                d.refresh()
            except RuntimeError as e:
                print(e)
            try:
                d.show(g)
            except AttributeError as e:
                print(e)
            print(d.width, d.height, d.rotation, d.bus is bus)
            """)
        self.assertEqual(out.splitlines(), [
            "0.0 False", "True", "True", "Refresh too soon", "Refresh too soon", "False", "True",
            "Refresh too soon", ".show(x) removed. Use .root_group = x", "32 16 0 True"])
        # Start sequence, the two planes of the whole panel, the refresh, and the stop sequence
        # only once the panel has finished.
        self.assertEqual(self.log(), ["cmd=12", "cmd=01", "data", "n=1", "cmd=24", "data", "n=64", "cmd=26",
                                      "data", "n=64", "cmd=20", "refresh", "shown", "cmd=10", "data", "n=1"])
        band = [WHITE, BLACK, RED, WHITE]  # light grey: luma above 128, no hue
        self.assert_image(32, 16, lambda x, y: band[(x // 4) % 4])

    def test_one_plane_without_busy_pin(self):
        # No busy pin: the update counts as done once refresh_time has passed. Bits inverted.
        out = self.run_script("""
            d = epaperdisplay.EPaperDisplay(bus, START, STOP, width=24, height=8, ram_width=24, ram_height=8,
                write_black_ram_command=0x24, black_bits_inverted=True, refresh_display_command=0x20,
                refresh_time=0.5, seconds_per_frame=0)
            g, bm = scene(24, 8, [0xFFFFFF, 0x000000], 3)
            d.root_group = g
            d.refresh()
            print(d.busy)
            wait(d)
            print(d.busy)
            time.sleep(0.6)   # let the panel itself finish too
            """, w=24, h=8, busy=False, colour=False, refresh_ms=200)
        self.assertEqual(out.split(), ["True", "False"])
        self.assertEqual(self.log()[4:7], ["cmd=24", "data", "n=24"])
        # Inverted bits: the panel shows the complement of the scene.
        self.assert_image(24, 8, lambda x, y: BLACK if (x // 3) % 2 == 0 else WHITE)

    def test_partial_update_through_the_address_window(self):
        # With window commands only the changed bytes are written; without them (other tests)
        # every refresh rewrites the whole plane.
        self.run_script("""
            d = epaperdisplay.EPaperDisplay(bus, START, STOP, width=32, height=16, ram_width=32, ram_height=16,
                set_column_window_command=0x44, set_row_window_command=0x45,
                write_black_ram_command=0x24, refresh_display_command=0x20, busy_pin=board.D9,
                seconds_per_frame=0)
            g, bm = scene(32, 16, [0xFFFFFF, 0x000000], 5)
            d.root_group = g
            d.refresh()
            wait(d)
            bm[10, 5] = 1
            bm[12, 6] = 0
            d.refresh()
            wait(d)
            """, colour=False, window="col=0x44 row=0x45")
        log = self.log()
        second = log[log.index("shown") + 1:]
        # Columns 8-15 are byte 1; rows 5-6.
        self.assertEqual(second[:16], ["cmd=10", "data", "n=1", "cmd=12", "cmd=01", "data", "n=1",
                                       "cmd=44", "data", "n=2", "cmd=45", "data", "n=2", "cmd=24", "data", "n=2"])

        def pixel(x, y):
            if (x, y) in ((10, 5), (12, 6)):
                return WHITE if (x, y) == (12, 6) else BLACK
            return BLACK if (x // 5) % 2 else WHITE
        self.assert_image(32, 16, pixel)

    def test_sequence_formats_and_rotation(self):
        out = self.run_script("""
            # Two-byte lengths: command, flags, length, data; the refresh given as a whole sequence.
            start = bytes([0x12, 0x80, 0, 5, 0x01, 0x00, 2, 0xAB, 0xCD])
            refresh = bytes([0x22, 0x00, 1, 0xF7, 0x20, 0x00, 0])
            d = epaperdisplay.EPaperDisplay(bus, start, STOP, width=16, height=32, ram_width=32, ram_height=16,
                rotation=90, write_black_ram_command=0x24, refresh_display_command=refresh, busy_pin=board.D9,
                two_byte_sequence_length=True, seconds_per_frame=0)
            print(d.width, d.height, d.rotation)
            pal = displayio.Palette(2)
            pal[0] = 0xFFFFFF
            pal[1] = 0x000000
            bm = displayio.Bitmap(16, 32, 2)
            for y in range(32):
                for x in range(16):
                    bm[x, y] = 1 if (x < 4 and y < 8) or y == 31 else 0
            g = displayio.Group()
            g.append(displayio.TileGrid(bm, pixel_shader=pal))
            d.root_group = g
            d.refresh()
            wait(d)
            for bad in (1.5, 300):
                try:
                    epaperdisplay.EPaperDisplay(bus, START, STOP, width=8, height=8, ram_width=8, ram_height=8,
                        write_black_ram_command=0x24, refresh_display_command=bad)
                except (ValueError, RuntimeError) as e:
                    print(e)
            try:
                epaperdisplay.EPaperDisplay(bus, START, STOP, width=8, height=8, ram_width=8, ram_height=8,
                    write_black_ram_command=0x24, refresh_display_command=0x20, rotation=45)
            except ValueError as e:
                print(e)
            """, w=32, h=16, colour=False)
        lines = out.splitlines()
        self.assertEqual(lines[0], "16 32 90")
        # Both bad refresh commands are refused before the display slot is looked at.
        self.assertEqual(lines[1:], ["Invalid refresh_display_command", "refresh_display_command must be 0-255",
                                     "Display rotation must be in 90 degree increments"])
        log = self.log()
        self.assertEqual(log[:6], ["cmd=12", "cmd=01", "data", "n=2", "cmd=24", "data"])
        self.assertEqual(log[log.index("cmd=22"):log.index("cmd=22") + 4], ["cmd=22", "data", "n=1", "cmd=20"])

        # Rotated by 90 degrees clockwise: scene (sx, sy) shows at panel (31 - sy, sx).
        def pixel(px, py):
            sx, sy = py, 31 - px
            return BLACK if (sx < 4 and sy < 8) or sy == 31 else WHITE
        self.assert_image(32, 16, pixel)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
