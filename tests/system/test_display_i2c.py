"""i2cdisplaybus.I2CDisplayBus and a one-bit BusDisplay on the simulated page-addressed I2C
panel: a scene compared pixel for pixel with an image computed here, the control-byte framing
of commands and data (read back by a register device), strips of whole pages, and the errors."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)

CONFIG = "panel_i2c flexcomm2_lpi2c2 address=0x3c width=128 height=64 file={dir}/oled.ppm\n"
# Horizontal addressing, display on.
DISPLAY = """
import board, displayio, i2cdisplaybus, busdisplay
displayio.release_displays()
i2c = board.I2C()
bus = i2cdisplaybus.I2CDisplayBus(i2c, device_address=0x3C)
d = busdisplay.BusDisplay(bus, bytes((0xAE, 0, 0x20, 1, 0x00, 0xAF, 0)), width=128, height=64,
    color_depth=1, grayscale=True, pixels_in_byte_share_row=False, set_column_command=0x21,
    set_row_command=0x22, data_as_commands=True, single_byte_bounds=True, brightness_command=0x81,
    auto_refresh=False)
"""


class I2CPanel(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_board(self, source, config=CONFIG):
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(config.format(dir=self.dir))
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            f.write(textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=120)
        return p.stdout.decode(), p.stderr.decode()

    def test_scene_in_pages(self):
        out, err = self.run_board(DISPLAY + """
g = displayio.Group()
b = displayio.Bitmap(128, 64, 2)
p = displayio.Palette(2)
p[0] = 0x000000
p[1] = 0xFFFFFF
for x in range(10, 50):
    b[x, 5] = 1
for y in range(0, 64):
    b[100, y] = 1
b[127, 63] = 1
g.append(displayio.TileGrid(b, pixel_shader=p))
d.root_group = g
print(d.refresh())
""")
        self.assertEqual((out, err), ("True\n", ""))
        lit = {(x, 5) for x in range(10, 50)} | {(100, y) for y in range(64)} | {(127, 63)}
        expected = os.path.join(self.dir, "expected.pbm")
        with open(expected, "w") as f:
            f.write("P1\n128 64\n")
            for y in range(64):
                f.write(" ".join("0" if (x, y) in lit else "1" for x in range(128)) + "\n")
        actual = os.path.join(self.dir, "oled.ppm")
        with open(actual, "rb") as f:
            # Two strips of 32 rows, 512 bytes each: the whole panel once.
            self.assertIn(b"# pixels_written 8192\n", f.read(64))
        p = subprocess.run(["compare", "-metric", "AE", actual, expected, os.path.join(self.dir, "diff.png")],
                           capture_output=True, timeout=60)
        self.assertEqual(p.stderr.decode().strip().split(" ")[0], "0")

    def test_framing_of_commands_and_data(self):
        # A register device in the panel's place keeps what it is written: the first byte of a
        # write is its register address, the rest is stored from there on.
        config = "i2c_regs flexcomm2_lpi2c2 address=0x3c size=256\n"
        out, err = self.run_board("""
            import board, displayio, i2cdisplaybus
            i2c = board.I2C()
            bus = i2cdisplaybus.I2CDisplayBus(i2c, device_address=0x3C)
            bus.send(0x81, b"\\x7f")
            while not i2c.try_lock():
                pass
            out = bytearray(4)
            i2c.writeto_then_readfrom(0x3C, b"\\x80", out)
            print(out.hex())
            i2c.unlock()
            """, config)
        # The write was 0x80 0x81 0x80 0x7F, each command byte after its control byte.
        self.assertEqual((out, err), ("81807f00\n", ""))

    def test_errors(self):
        out, err = self.run_board("""
            import board, displayio, i2cdisplaybus
            def attempt(f):
                try:
                    print(f())
                except Exception as e:
                    print(type(e).__name__, e)
            i2c = board.I2C()
            attempt(lambda: i2cdisplaybus.I2CDisplayBus(i2c, device_address=0x3D))
            bus = i2cdisplaybus.I2CDisplayBus(i2c, device_address=0x3C)
            attempt(bus.reset)
            attempt(lambda: bus.send(-1, b""))
            attempt(lambda: i2cdisplaybus.I2CDisplayBus(i2c, device_address=0x3C))
            attempt(lambda: i2cdisplaybus.I2CDisplayBus(board.SPI(), device_address=0x3C))
            """)
        self.assertEqual(err, "")
        self.assertEqual(out, textwrap.dedent("""\
            ValueError Unable to find I2C Display at 3d
            RuntimeError No reset pin
            ValueError command must be 0-255
            RuntimeError Too many display busses; forgot displayio.release_displays() ?
            TypeError i2c_bus must be of type I2C, not SPI
            """))


if __name__ == "__main__":
    unittest.main(verbosity=2)
