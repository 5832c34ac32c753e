"""GIF files both ways: what ImageMagick reads from files that gifio.GifWriter wrote (frames, size,
delays, looping, every pixel's colour), and what gifio.OnDiskGif decodes from files that
ImageMagick wrote (compressed, interlaced, two-colour, animated with offsets and transparency),
compared pixel by pixel with ImageMagick's own decoding. GIF is lossless, so both directions are
exact: the writer's colours are its table's entries, and the player's are ImageMagick's colours
cut to RGB565 (or, through the palette, the 24-bit colours themselves)."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BINARY = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
HAVE_IM = shutil.which("convert") is not None and shutil.which("identify") is not None


def run_board(workdir, program):
    path = os.path.join(workdir, "prog.py")
    with open(path, "w") as f:
        f.write(program)
    p = subprocess.run([BINARY, "run", "prog.py"], cwd=workdir, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
    if p.returncode != 0:
        raise AssertionError("board program failed:\n" + p.stderr.decode(errors="replace"))
    return p.stdout.decode()


def im_frames(path, coalesce=True):
    """Each frame as (width, height, list of RGBA tuples), as ImageMagick decodes it."""
    geo = subprocess.run(["identify", "-format", "%w %h\n", path],
                         check=True, stdout=subprocess.PIPE).stdout.decode().split("\n")
    args = ["convert", path] + (["-coalesce"] if coalesce else []) + ["-depth", "8", "rgba:-"]
    raw = subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout
    frames = []
    off = 0
    for line in geo:
        if not line.strip():
            continue
        if coalesce:
            w, h = map(int, geo[0].split())
        else:
            w, h = map(int, line.split())
        n = w * h * 4
        data = raw[off:off + n]
        off += n
        frames.append((w, h, [tuple(data[i:i + 4]) for i in range(0, n, 4)]))
    return frames


def rgb565(r, g, b):
    return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)


def table_colour(index, space):
    if space == "L8":
        g = int((255 * index + 63.5) // 127)
        return (g, g, g)
    hi, mid, lo = (index >> 5) & 3, (index >> 2) & 7, index & 3
    a, g, c = int((255 * hi + 1.5) // 3), int((255 * mid + 3.5) // 7), int((255 * lo + 1.5) // 3)
    return (c, g, a) if space.startswith("BGR") else (a, g, c)


RB = [0, 33, 8, 42, 50, 16, 58, 25, 12, 46, 4, 37, 63, 29, 54, 21]
G = [0, 16, 4, 20, 24, 8, 28, 12, 6, 22, 2, 18, 31, 14, 26, 10]


def writer_index(p, x, y, dither):
    if not dither:
        return (((p >> 14) & 3) << 5) | (((p >> 8) & 7) << 2) | ((p >> 3) & 3)
    c1 = max(0, ((p >> 8) & 0xF8) - RB[(x & 3) * 4 + (y & 3)])
    c2 = max(0, ((p >> 3) & 0xFC) - G[(x & 3) * 4 + ((y + 2) & 3)])
    c3 = max(0, ((p << 3) & 0xFF) - RB[((x + 2) & 3) * 4 + (y & 3)])
    return ((c1 >> 1) & 0x60) | ((c2 >> 3) & 0x1C) | (c3 >> 6)


WRITER = """
import displayio, gifio
frames = {frames!r}
with gifio.GifWriter("out.gif", {w}, {h}, displayio.Colorspace.{space}, loop={loop}, dither={dither}) as g:
    for values, delay in frames:
        if {space!r} == "L8":
            g.add_frame(bytes(values), delay)
        else:
            b = displayio.Bitmap({w}, {h}, 65536)
            for i, v in enumerate(values):
                b[i] = v
            g.add_frame(b, delay)
print("ok")
"""


@unittest.skipUnless(BINARY and HAVE_IM, "needs the board binary and ImageMagick")
class WrittenByGifWriter(unittest.TestCase):
    def check(self, w, h, space, delays, loop=True, dither=False, seed=1):
        rnd = random.Random(seed)
        top = 256 if space == "L8" else 65536
        frames = [([rnd.randrange(top) for _ in range(w * h)], d) for d in delays]
        with tempfile.TemporaryDirectory() as d:
            # The board writes out.gif into its drive folder (the temporary directory).
            prog = WRITER.format(frames=frames, w=w, h=h, space=space, loop=loop, dither=dither)
            self.assertEqual(run_board(d, prog).strip(), "ok")
            path = os.path.join(d, "out.gif")
            info = subprocess.run(["identify", "-format", "%w %h %T\n", path], check=True,
                                  stdout=subprocess.PIPE).stdout.decode().split()
            self.assertEqual(len(info), 3 * len(delays))
            for k, delay in enumerate(delays):
                self.assertEqual(info[3 * k:3 * k + 3], [str(w), str(h), str(int(delay * 100))])
            verbose = subprocess.run(["identify", "-verbose", path + "[0]"], check=True,
                                     stdout=subprocess.PIPE).stdout.decode()
            if loop:
                self.assertIn("Iterations: 0", verbose)
            else:
                self.assertNotIn("Iterations:", verbose)
            decoded = im_frames(path, coalesce=False)
            self.assertEqual(len(decoded), len(delays))
            for (values, _), (fw, fh, pixels) in zip(frames, decoded):
                self.assertEqual((fw, fh), (w, h))
                for i, v in enumerate(values):
                    if space == "L8":
                        index = v >> 1
                    else:
                        p = ((v >> 8) | (v << 8)) & 0xFFFF if space.endswith("SWAPPED") else v
                        index = writer_index(p, i % w, i // w, dither)
                    self.assertEqual(pixels[i][:3], table_colour(index, space), "pixel %d" % i)

    def test_rgb565_frames_and_delays(self):
        # A frame without delay has no control extension (ImageMagick then reports 0 for it).
        self.check(23, 17, "RGB565", [0, 0.1, 0.25])

    def test_one_frame_of_several_sub_blocks(self):
        self.check(127, 3, "RGB565", [0.5], loop=False)

    def test_bgr565_swapped_dithered(self):
        self.check(19, 11, "BGR565_SWAPPED", [1.0, 0.04], dither=True, seed=2)

    def test_rgb565_dithered(self):
        self.check(16, 16, "RGB565", [0.1], dither=True, seed=3)

    def test_l8_grays(self):
        self.check(31, 9, "L8", [0.1, 0.2], seed=4)


PLAYER = """
import gifio
with gifio.OnDiskGif({name!r}, use_palette={use_palette}) as g:
    print(g.width, g.height, g.frame_count, round(g.duration * 1000), round(g.min_delay * 1000), round(g.max_delay * 1000))
    for k in range(g.frame_count):
        delay = g.next_frame()
        b = g.bitmap
        print("frame", round(delay * 1000))
        if g.palette is None:
            for y in range(g.height):
                print(" ".join("%04x" % b[x, y] for x in range(g.width)))
        else:
            p = g.palette
            for y in range(g.height):
                print(" ".join("%06x" % p[b[x, y]] for x in range(g.width)))
"""


def make(path, *args):
    subprocess.run(["convert"] + list(args) + [path], check=True)


@unittest.skipUnless(BINARY and HAVE_IM, "needs the board binary and ImageMagick")
class ReadByOnDiskGif(unittest.TestCase):
    def play(self, d, name, use_palette=False):
        out = run_board(d, PLAYER.format(name=name, use_palette=use_palette)).split("\n")
        head = list(map(int, out[0].split()))
        frames, delays = [], []
        i = 1
        while i < len(out) and out[i].startswith("frame"):
            delays.append(int(out[i].split()[1]))
            rows = out[i + 1:i + 1 + head[1]]
            frames.append([int(v, 16) for row in rows for v in row.split()])
            i += 1 + head[1]
        return head, delays, frames

    def compare(self, name, *convert_args, use_palette=False, delays_cs=None):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, name)
            make(path, *convert_args)
            expect = im_frames(path)
            head, delays, frames = self.play(d, name, use_palette)
            w, h = expect[0][0], expect[0][1]
            self.assertEqual(head[:3], [w, h, len(expect)])
            if delays_cs is not None:
                self.assertEqual(delays, [10 * c for c in delays_cs])
                self.assertEqual(head[3:], [10 * sum(delays_cs), 10 * min(delays_cs), 10 * max(delays_cs)])
            for k, ((_, _, pixels), got) in enumerate(zip(expect, frames)):
                for i, (r, g, b, a) in enumerate(pixels):
                    if a != 255:
                        continue  # transparent in ImageMagick's view: nothing was drawn there
                    want = (r << 16) | (g << 8) | b if use_palette else rgb565(r, g, b)
                    self.assertEqual(got[i], want, "frame %d pixel (%d, %d)" % (k, i % w, i // w))

    def test_compressed_256_colours(self):
        self.compare("grad.gif", "-size", "37x23", "gradient:red-blue", "-swirl", "90", "-colors", "200")

    def test_palette_colours_exact(self):
        self.compare("grad.gif", "-seed", "1", "-size", "29x17", "plasma:fractal", "-colors", "256",
                     use_palette=True)

    def test_two_colours(self):
        self.compare("check.gif", "-size", "13x7", "pattern:checkerboard", "-colors", "2")

    def test_interlaced(self):
        self.compare("rose.gif", "rose:", "-resize", "50x37!", "-colors", "64", "-interlace", "GIF")

    def test_full_width_picture(self):
        self.compare("big.gif", "rose:", "-resize", "320x200!", "-colors", "256")

    def test_animation_with_offsets_and_transparency(self):
        self.compare("anim.gif", "-size", "20x10", "xc:red",
                     "(", "-size", "5x4", "xc:blue", "-set", "page", "+3+2", ")",
                     "(", "-size", "8x8", "xc:none", "-fill", "yellow", "-draw", "rectangle 2,2 5,5",
                     "-set", "page", "+11+1", ")",
                     "(", "-size", "6x3", "xc:lime", "-set", "page", "+10+5", ")",
                     "-set", "dispose", "none", "-set", "delay", "7", "-loop", "0", delays_cs=[7, 7, 7, 7])

    def test_disposal_to_background(self):
        self.compare("disp.gif", "-dispose", "none", "-delay", "5", "-size", "12x8", "xc:navy",
                     "-dispose", "background", "-delay", "12",
                     "(", "-size", "4x4", "xc:orange", "-set", "page", "+2+2", ")",
                     "-dispose", "none", "-delay", "30",
                     "(", "-size", "3x3", "xc:white", "-set", "page", "+8+4", ")",
                     "-loop", "0", delays_cs=[5, 12, 30])

    def test_too_wide_and_not_a_gif(self):
        with tempfile.TemporaryDirectory() as d:
            make(os.path.join(d, "wide.gif"), "-size", "400x10", "xc:gray")
            with open(os.path.join(d, "text.gif"), "w") as f:
                f.write("not a gif at all")
            prog = """
import gifio, io
for name in ("wide.gif", "text.gif"):
    try:
        gifio.OnDiskGif(name)
    except ValueError as e:
        print(e)
for f in (io.BytesIO(b"GIF89a"), 5, open("text.gif")):
    try:
        gifio.OnDiskGif(f)
    except TypeError as e:
        print(e)
"""
            self.assertEqual(run_board(d, prog).split("\n")[:5], [
                "width must be <= 320", "Invalid file", "file must be a file opened in byte mode",
                "file must be a file opened in byte mode", "file must be a file opened in byte mode"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
