"""JPEG files written by ImageMagick (chroma subsampling 4:4:4, 4:2:2 and 4:2:0, several
qualities, grayscale, odd sizes, restart intervals) decoded by jpegio.JpegDecoder at every scale
and compared with ImageMagick's own decoding, cut to RGB565.

Tolerance: two decoders of the same file differ by the rounding of their inverse DCTs and colour
conversions, about one level of 255 per sample. After cutting to RGB565 such a difference shows
as 0 or one step of the 5- or 6-bit channel (8 or 4 levels), and where the IDCT and the colour
conversion both round the other way, two steps (16). So every channel of every pixel must be
within 16 levels, and the mean difference must stay below 1.5 levels (a wrong coefficient, table
or block position gives errors of tens of levels over whole blocks). ImageMagick is asked for
plain chroma replication (no "fancy" upsampling), as this decoder does. Reduced images are
compared with ImageMagick's box-filtered reduction of its full decode, at sizes that are whole
multiples of the reduction; the decoder averages YCbCr before the colour conversion, ImageMagick
RGB after it, which allows one more step (24) at the reduced scales."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
HAVE_IM = shutil.which("convert") is not None


def run_board(workdir, program):
    with open(os.path.join(workdir, "prog.py"), "w") as f:
        f.write(program)
    p = subprocess.run([BINARY, "run", "prog.py"], cwd=workdir, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
    if p.returncode != 0:
        raise AssertionError("board program failed:\n" + p.stderr.decode(errors="replace"))
    return p.stdout.decode()


DECODE = """
import displayio, jpegio
d = jpegio.JpegDecoder()
for scale in {scales!r}:
    w, h = d.open({source})
    sw, sh = (w + (1 << scale) - 1) >> scale, (h + (1 << scale) - 1) >> scale
    b = displayio.Bitmap(sw, sh, 65536)
    d.decode(b, scale)
    print("image", w, h, scale)
    for y in range(sh):
        print(" ".join("%04x" % b[x, y] for x in range(sw)))
"""


def parse_images(out):
    lines = out.split("\n")
    images = {}
    i = 0
    while i < len(lines):
        if lines[i].startswith("image"):
            _, w, h, scale = lines[i].split()
            w, h, scale = int(w), int(h), int(scale)
            sh = (h + (1 << scale) - 1) >> scale
            rows = lines[i + 1:i + 1 + sh]
            images[scale] = (w, h, [int(v, 16) for row in rows for v in row.split()])
            i += 1 + sh
        else:
            i += 1
    return images


def reference(path, w, h):
    args = ["convert", "-define", "jpeg:fancy-upsampling=off", path]
    if (w, h) is not None:
        args += ["-scale", "%dx%d!" % (w, h)]
    raw = subprocess.run(args + ["-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def channels(v):
    return ((v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3)


@unittest.skipUnless(BINARY and HAVE_IM, "needs the board binary and ImageMagick")
class DecodedByJpegDecoder(unittest.TestCase):
    def compare(self, name, convert_args, scales=(0,), source=None):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, name)
            subprocess.run(["convert"] + convert_args + [path], check=True)
            out = run_board(d, DECODE.format(scales=list(scales), source=source or repr(name)))
            images = parse_images(out)
            self.assertEqual(sorted(images), sorted(scales))
            for scale, (w, h, got) in images.items():
                sw, sh = (w + (1 << scale) - 1) >> scale, (h + (1 << scale) - 1) >> scale
                ref = reference(path, sw, sh)
                self.assertEqual(len(got), len(ref))
                errors = []
                for v, (r, g, b) in zip(got, ref):
                    mine = channels(v)
                    errors += [abs(mine[0] - (r & 0xF8)), abs(mine[1] - (g & 0xFC)), abs(mine[2] - (b & 0xF8))]
                mean = sum(errors) / len(errors)
                limit = 16 if scale == 0 else 24
                self.assertLessEqual(max(errors), limit, "%s scale %d: max error" % (name, scale))
                self.assertLess(mean, 1.5, "%s scale %d: mean error %.2f" % (name, scale, mean))

    def test_subsampling_and_quality(self):
        for factor, quality in (("1x1", 95), ("2x1", 75), ("2x2", 50), ("2x2", 90)):
            with self.subTest(factor=factor, quality=quality):
                self.compare("rose.jpg", ["rose:", "-resize", "64x48!", "-quality", str(quality),
                                          "-sampling-factor", factor], scales=(0, 1, 2, 3))

    def test_odd_sizes(self):
        for factor, size in (("1x1", "37x23"), ("2x1", "21x13"), ("2x2", "45x31"), ("2x2", "1x1")):
            with self.subTest(factor=factor, size=size):
                self.compare("odd.jpg", ["logo:", "-resize", size + "!", "-quality", "85",
                                         "-sampling-factor", factor])

    def test_grayscale(self):
        self.compare("gray.jpg", ["rose:", "-resize", "40x32!", "-colorspace", "Gray", "-quality", "80"],
                     scales=(0, 1, 2, 3))

    def test_restart_intervals(self):
        for interval in (1, 3):
            with self.subTest(interval=interval):
                self.compare("rst.jpg", ["logo:", "-resize", "96x64!", "-quality", "80", "-sampling-factor",
                                         "2x2", "-define", "jpeg:restart-interval=%d" % interval],
                             scales=(0, 2))

    def test_larger_picture_from_a_stream_and_a_buffer(self):
        args = ["logo:", "-resize", "320x240!", "-quality", "92", "-sampling-factor", "2x1"]
        self.compare("big.jpg", args, scales=(0, 1))
        self.compare("big.jpg", args, scales=(3,), source='open("big.jpg", "rb").read()')
        self.compare("big.jpg", args, scales=(2,), source='open("big.jpg", "rb")')

    def test_refused_files(self):
        with tempfile.TemporaryDirectory() as d:
            subprocess.run(["convert", "rose:", "-interlace", "JPEG", os.path.join(d, "prog.jpg")], check=True)
            subprocess.run(["convert", "rose:", "-colorspace", "CMYK", os.path.join(d, "cmyk.jpg")], check=True)
            with open(os.path.join(d, "rose.jpg"), "wb") as f:
                f.write(subprocess.run(["convert", "rose:", "jpg:-"], check=True, stdout=subprocess.PIPE).stdout)
            prog = """
import displayio, jpegio
d = jpegio.JpegDecoder()
data = open("rose.jpg", "rb").read()
for name, src in (("progressive", "prog.jpg"), ("cmyk", "cmyk.jpg"), ("headers cut", data[:100]),
                  ("not a jpeg", b"GIF89a" + bytes(40)), ("empty", b"")):
    try:
        d.open(src)
        print(name, "opened")
    except RuntimeError as e:
        print(name, e)
    try:
        d.decode(displayio.Bitmap(4, 4, 65536))
    except RuntimeError as e:
        print(" ", e)
print(d.open(data[:len(data) // 2]))
try:
    d.decode(displayio.Bitmap(70, 46, 65536))
except RuntimeError as e:
    print("data cut", e)
"""
            out = run_board(d, prog).split("\n")
            self.assertEqual(out[:12], [
                "progressive Unsupported JPEG (may be progressive)", "  decode() without open()",
                "cmyk Right format but not supported", "  decode() without open()",
                "headers cut Device error or wrong termination of input stream", "  decode() without open()",
                "not a jpeg Data format error (may be broken data)", "  decode() without open()",
                "empty Device error or wrong termination of input stream", "  decode() without open()",
                "(70, 46)", "data cut Device error or wrong termination of input stream"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
