"""sharpdisplay.SharpMemoryFramebuffer on the Arduino SPI bus with the simulated memory LCD
attached: the buffer's line-update layout for both panel kinds, its read-only view, the single
display-bus slot, argument checks, and a panel that hears nothing until the first update."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)

# The panel's chip select is D9 (P0_24).
PANEL = "sharp_panel arduino_spi cs=P0_24 width={w} height={h} variant={variant} image={dir}/panel.ppm log={dir}/panel.log\n"


def reverse_bits(b):
    return int("{:08b}".format(b)[::-1], 2)


class Framebuffer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_script(self, source, w=400, h=240, variant="sharp"):
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(PANEL.format(w=w, h=h, variant=variant, dir=self.dir))
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            f.write("import board, sharpdisplay\nspi = board.SPI()\n" + textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=60)
        self.assertEqual((p.returncode, p.stderr.decode()), (0, ""), p.stdout.decode())
        return p.stdout.decode()

    def test_buffer_layout(self):
        # The whole buffer is printed and checked against the layout built here byte by byte.
        for w, h, jdi in ((400, 240, False), (176, 176, True), (13, 3, False), (5, 2, True)):
            with self.subTest(w=w, h=h, jdi=jdi):
                out = self.run_script("""
                    fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, %d, %d, jdi_display=%s)
                    print(bytes(memoryview(fb)).hex())
                    """ % (w, h, jdi), w, h, "jdi" if jdi else "sharp")
                stride = ((w + 1) // 2 if jdi else (w + 7) // 8) + 2
                expected = bytearray(stride * h + 2)
                expected[0] = 0x90 if jdi else 0x80
                for y in range(h):
                    expected[1 + y * stride] = (y + 1) if jdi else reverse_bits(y + 1)
                self.assertEqual(bytes.fromhex(out.strip()), bytes(expected))
        # Nothing reaches the panel before the first update.
        with open(os.path.join(self.dir, "panel.log")) as f:
            self.assertEqual(f.read(), "")

    def test_view_slot_and_arguments(self):
        out = self.run_script("""
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, 400, 240)
            m = memoryview(fb)
            print(len(m), hex(m[1]), hex(m[1 + 2 * 52]))
            try:
                import struct
                struct.pack_into("B", fb, 0, 1)
            except TypeError:
                print("not writable")
            try:
                sharpdisplay.SharpMemoryFramebuffer(spi, board.D8, 10, 10)
            except RuntimeError as e:
                print(e)
            fb.deinit()
            try:
                fb.deinit()
            except AttributeError:
                print("gone")
            fb = sharpdisplay.SharpMemoryFramebuffer(spi, board.D9, 10, 10)
            print(len(memoryview(fb)))
            fb.deinit()
            for args in ((spi, board.D9, 0, 10), (spi, board.D9, 10, 256), (spi, board.D9, 10, 10, 0)):
                try:
                    sharpdisplay.SharpMemoryFramebuffer(*args)
                except ValueError as e:
                    print(e)
            for args in ((board.D9, board.D9, 10, 10), (spi, 5, 10, 10)):
                try:
                    sharpdisplay.SharpMemoryFramebuffer(*args)
                except (TypeError, ValueError) as e:
                    print(type(e).__name__)
            """)
        self.assertEqual(out.splitlines(), [
            "12482 0x80 0xc0",
            "not writable",
            "Too many display busses; forgot displayio.release_displays() ?",
            "gone",
            "42",
            "width must be 1-32767",
            "height must be 1-255",
            "baudrate must be 1-2147483647",
            "TypeError",
            "TypeError",
        ])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
