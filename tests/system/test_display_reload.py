"""A display on the booted board: auto refresh in the background, the display and its bus
kept when the program ends (its SPI object copied out of the heap) with the supervisor's
terminal shown on it, console text mirrored there, rotation, and the release of both."""
import os
import shutil
import subprocess
import tempfile
import unittest

from test_settings import BINARY, Drive, FAST, MTOOLS_ENV  # takes the binary's path from the command line
from board import Board, INVITATION

LV_FONT_CONV = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "node",
                            "node_modules", ".bin", "lv_font_conv")
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

PROGRAM = """import board, displayio, fourwire, busdisplay, supervisor, time
displayio.release_displays()
spi = board.SPI()
bus = fourwire.FourWire(spi, command=board.D9, chip_select=board.D10)
d = busdisplay.BusDisplay(bus, bytes((0x29, 0)), width=160, height=80)
supervisor.runtime.display = d
g = displayio.Group()
bitmap = displayio.Bitmap(160, 80, 1)
palette = displayio.Palette(1)
palette[0] = 0xFF0000
g.append(displayio.TileGrid(bitmap, pixel_shader=palette))
d.root_group = g
time.sleep(0.3)
bus.send(0, b"")
print("SHOWN", d.auto_refresh, d.root_group is g)
input()
"""


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:  # magic, width, height, maximum; comments skipped
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return w, h, [tuple(pixels[i:i + 3]) for i in range(0, w * h * 3, 3)]


class Reload(unittest.TestCase):
    def boot(self, settings=FAST, files=()):
        workdir = tempfile.mkdtemp(prefix="kelvantir-display-")
        self.addCleanup(shutil.rmtree, workdir, True)
        image = os.path.join(workdir, "flash.bin")
        shutil.copy(Drive.fresh_image(), image)
        for name, text in (("settings.toml", settings), ("code.py", PROGRAM.encode())) + tuple(files):
            local = os.path.join(workdir, "upload")
            if "/" in name:
                subprocess.run(["mmd", "-i", image, "::/" + name.rsplit("/", 1)[0]], env=MTOOLS_ENV,
                               capture_output=True, timeout=60)
            with open(local, "wb") as f:
                f.write(text)
            subprocess.run(["mcopy", "-i", image, "-o", local, "::/" + name], env=MTOOLS_ENV, check=True,
                           capture_output=True, timeout=60)
        self.panel = os.path.join(workdir, "panel.ppm")
        config = os.path.join(workdir, "board.cfg")
        with open(config, "w") as f:
            f.write("panel_spi arduino_spi cs=P0_26 dc=P0_24 width=160 height=80 file=%s\n" % self.panel)
        board = Board(BINARY, workdir=workdir, extra_args=["--board-config", config])
        self.addCleanup(board.close)
        return board

    def at_prompt(self, settings=FAST, files=()):
        """A board whose program has shown its screen and ended, at the prompt."""
        board = self.boot(settings, files)
        board.expect(b"SHOWN True True\r\n")
        board.send(b"\r")
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        return board

    def snapshot(self, board, statement="supervisor.runtime.display.bus.send(0, b'')"):
        board.send(b"import supervisor, time; time.sleep(0.3); " + statement.encode() + b"\r")
        board.expect(b">>> ")
        return read_ppm(self.panel)

    def test_display_outlives_the_program(self):
        board = self.boot()
        board.expect(b"SHOWN True True\r\n")
        w, h, pixels = read_ppm(self.panel)
        # Auto refresh drew the program's red screen without a refresh() call.
        self.assertEqual((w, h, set(pixels)), (160, 80, {(255, 0, 0)}))
        board.send(b"\r")
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        w, h, pixels = self.snapshot(board)
        # The terminal group is back: no red, the logo in the top-left corner, and the console's
        # text in white in the scroll area below the status line.
        self.assertNotIn((255, 0, 0), pixels)
        self.assertNotEqual(pixels[6 * w + 6], (0, 0, 0))
        self.assertTrue(any(pixels[y * w + x] == (255, 255, 255) for y in range(20, 80) for x in range(160)))
        self.assertEqual(set(pixels[y * w + x] for y in range(20) for x in range(12, 16)), {(0, 0, 0)})

        board.send(b"d = supervisor.runtime.display; d.rotation = 90; print(d.width, d.height, d.rotation)\r")
        board.expect(b"80 160 90\r\n")
        board.expect(b">>> ")
        w, h, pixels = self.snapshot(board)
        # Panel unchanged; the logo now sits at the panel's top-right corner.
        self.assertEqual((w, h), (160, 80))
        self.assertNotEqual(pixels[6 * w + (w - 7)], (0, 0, 0))

        board.send(b"import displayio; displayio.release_displays(); print(supervisor.runtime.display)\r")
        board.expect(b"None\r\n")
        board.expect(b">>> ")
        # Both slots are free again: a new bus on the same pins can be made.
        board.send(b"import board, fourwire; b = fourwire.FourWire(board.SPI(), command=board.D9, "
                   b"chip_select=board.D10); print(type(b).__name__)\r")
        board.expect(b"FourWire\r\n")

    def test_terminal_scale_setting(self):
        # A 160-pixel display gets scale 1 (26 columns); the setting doubles it: the 12 x 12
        # logo then covers 24 x 24 pixels.
        for settings, logo_reaches in ((FAST, False), (FAST + b"KELVANTIR_TERMINAL_SCALE = 2\n", True)):
            with self.subTest(settings=settings):
                board = self.at_prompt(settings)
                w, h, pixels = self.snapshot(board)
                self.assertEqual(pixels[18 * w + 18] != (0, 0, 0), logo_reaches)

    @unittest.skipUnless(os.path.exists(LV_FONT_CONV), "lv_font_conv is not installed")
    def test_terminal_font_file(self):
        # A 16-pixel font from lv_font_conv at the default path replaces the 6 x 12 system font.
        path = os.path.join(tempfile.mkdtemp(prefix="kelvantir-font-"), "terminal.lvfontbin")
        self.addCleanup(shutil.rmtree, os.path.dirname(path), True)
        subprocess.run([LV_FONT_CONV, "--font", MONO, "--size", "16", "--bpp", "1", "--no-compress",
                        "-r", "0x20-0x7e", "--format", "bin", "-o", path], check=True, capture_output=True,
                       timeout=120)
        with open(path, "rb") as f:
            font = f.read()
        # The same console text in the two fonts: both drawn, and not alike.
        images = []
        for files in ((), (("fonts/terminal.lvfontbin", font),)):
            board = self.at_prompt(files=files)
            w, h, pixels = self.snapshot(board)
            self.assertIn((255, 255, 255), pixels)
            images.append(pixels)
        self.assertNotEqual(images[0], images[1])


if __name__ == "__main__":
    try:
        unittest.main(verbosity=2)
    finally:
        Drive.cleanup()
