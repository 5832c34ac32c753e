#!/usr/bin/env python3
# LVGL binary fonts written by lv_font_conv, read by lvfontio.OnDiskFont through a FAT volume
# (made by mkfs.fat, filled by mtools) and drawn into the glyph cache by a terminal; every
# cached glyph is compared with the glyph images lv_font_conv renders itself (its dump format).
#
#   test_lvfont.py KELVANTIR

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = None
HERE = os.path.dirname(os.path.abspath(__file__))
LV_FONT_CONV = os.path.join(HERE, "..", "..", "tools", "node", "node_modules", ".bin", "lv_font_conv")
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")

# Loads the FAT image into a RAM disk and mounts it at /f.
PRELUDE = textwrap.dedent("""
    import storage, displayio, terminalio, lvfontio

    class RamDisk:
        def __init__(self, data):
            self.data = bytearray(data)
        def readblocks(self, n, buf):
            buf[:] = self.data[n * 512:n * 512 + len(buf)]
        def writeblocks(self, n, buf):
            self.data[n * 512:n * 512 + len(buf)] = buf
        def ioctl(self, op, arg):
            if op == 4:
                return len(self.data) // 512
            if op == 5:
                return 512
            return 0

    with open("disk.img", "rb") as f:
        storage.mount(storage.VfsFat(RamDisk(f.read())), "/f")

    def terminal(font, columns, rows):
        w, h = font.get_bounding_box()
        grid = displayio.TileGrid(font.bitmap, pixel_shader=displayio.Palette(16), width=columns,
                                  height=rows, tile_width=w, tile_height=h)
        return terminalio.Terminal(grid, font), grid

    def cell(font, slot):
        w, h = font.get_bounding_box()
        b = font.bitmap
        return ["".join("%x" % b[slot * w + x, y] for x in range(w)) for y in range(h)]
""")


def lv_font_conv(*args):
    subprocess.run([LV_FONT_CONV, *args], check=True, capture_output=True, timeout=120)


def gray_rows(png):
    out = subprocess.run(["convert", png, "-colorspace", "gray", "-depth", "8", "gray:-"], check=True,
                         capture_output=True, timeout=60).stdout
    width = int(subprocess.run(["identify", "-format", "%w", png], check=True, capture_output=True,
                               timeout=60).stdout)
    return [out[i:i + width] for i in range(0, len(out), width)]


def trim(rows, on):
    """(top, left, pattern) of the pixels for which on(value) holds; None when there are none."""
    pts = [(y, x) for y, r in enumerate(rows) for x, v in enumerate(r) if on(v)]
    if not pts:
        return None
    top = min(y for y, _ in pts)
    left = min(x for _, x in pts)
    bottom = max(y for y, _ in pts)
    right = max(x for _, x in pts)
    return top, left, tuple("".join("#" if on(rows[y][x]) else "." for x in range(left, right + 1))
                             for y in range(top, bottom + 1))


class LvFont(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name
        os.mkdir(os.path.join(self.dir, "f"))

    def make_disk(self, *files):
        image = os.path.join(self.dir, "disk.img")
        subprocess.run(["mkfs.fat", "-C", image, "256"], check=True, capture_output=True, timeout=60)
        subprocess.run(["mcopy", "-i", image, *files, "::/"], check=True, capture_output=True, timeout=60,
                       env=MTOOLS_ENV)

    def run_board(self, body):
        path = os.path.join(self.dir, "main.py")
        with open(path, "w") as f:
            f.write(PRELUDE + textwrap.dedent(body))
        p = subprocess.run([BINARY, "run", "--heap", "1M", "main.py"], cwd=self.dir, capture_output=True,
                           timeout=120)
        out = p.stdout.decode().replace("\r\n", "\n")
        self.assertEqual(p.returncode, 0, out + p.stderr.decode())
        return out

    def font(self, name, bpp, size=12, ranges=("0x20-0x7e",), dump=False):
        path = os.path.join(self.dir, name)
        common = ["--font", MONO, "--size", str(size), "--bpp", str(bpp), "--no-compress"]
        for r in ranges:
            common += ["-r", r]
        lv_font_conv(*common, "--format", "bin", "-o", path)
        if dump:
            lv_font_conv(*common, "--format", "dump", "-o", os.path.join(self.dir, name + ".dump"))
        return path

    def cached_glyphs(self, name, text):
        """{character: rows of the cache cell as hex digits} after the terminal wrote text."""
        out = self.run_board("""
            font = lvfontio.OnDiskFont("/f/%s", max_glyphs=200)
            print("box", font.get_bounding_box(), font.bitmap.width, font.bitmap.height, font.bitmap.bits_per_value)
            t, grid = terminal(font, %d, 2)
            text = %r
            t.write(text)
            for x, ch in enumerate(text):
                print(repr(ch), "|".join(cell(font, grid[x, 0])))
        """ % (name, len(text), text))
        lines = out.splitlines()
        glyphs = {}
        for line in lines[1:]:
            ch, rows = line.rsplit(" ", 1)
            glyphs[eval(ch)] = rows.split("|")
        return lines[0], glyphs

    def test_every_ascii_glyph_matches_the_converters_rendering(self):
        path = self.font("mono12.bin", 1, dump=True)
        self.make_disk(path)
        text = "".join(chr(c) for c in range(0x21, 0x7F))
        box, glyphs = self.cached_glyphs("mono12.bin", text)
        with open(os.path.join(self.dir, "mono12.bin.dump", "font_info.json")) as f:
            info = json.load(f)
        advance = round(info["glyphs"][0]["advanceWidth"])
        # 94 glyphs and the space fill 95 slots of the cell width; one bit per pixel is stored
        # as 2-bit values.
        self.assertEqual(box, "box (%d, 12) %d 12 2" % (advance, 95 * advance))
        bbox = {g["code"]: g["bbox"] for g in info["glyphs"]}
        # Each image is as wide as the glyph's box (x, y from the baseline, width, height, as
        # the converter reports it) and holds its ink rows within a taller frame: in the cell
        # the top ink row lands at ascent - (y + height) and the image's first column at x;
        # whatever falls outside the 12-row cell is cut off.
        for ch in text:
            png = gray_rows(os.path.join(self.dir, "mono12.bin.dump", "%x.png" % ord(ch)))
            ink_rows = [y for y, r in enumerate(png) if min(r) < 128]
            ink = ["".join("#" if v < 128 else "." for v in r) for r in png[ink_rows[0]:ink_rows[-1] + 1]]
            box_ = bbox[ord(ch)]
            top, left = info["ascent"] - (box_["y"] + box_["height"]), box_["x"]
            want = ["".join("1" if 0 <= y - top < len(ink) and 0 <= x - left < len(ink[0])
                            and ink[y - top][x - left] == "#" else "0" for x in range(advance))
                    for y in range(12)]
            self.assertEqual(glyphs[ch], want, "glyph %r" % ch)

    def test_four_bit_glyphs_keep_their_shading(self):
        path = self.font("mono4.bin", 4, size=16, ranges=("0x41-0x5a",), dump=True)
        self.make_disk(path)
        text = "AKQWZ"
        box, glyphs = self.cached_glyphs("mono4.bin", text)
        self.assertTrue(box.endswith(" 16 16"), box)  # 16 bits per value
        for ch in text:
            png = gray_rows(os.path.join(self.dir, "mono4.bin.dump", "%x.png" % ord(ch)))
            want = trim(png, lambda v: v < 255)
            got = trim(glyphs[ch], lambda v: v != "0")
            self.assertEqual(got[2], want[2], "glyph %r" % ch)
            levels = set("".join(glyphs[ch])) - {"0"}
            self.assertIn("f", levels, ch)
            self.assertGreater(len(levels), 3, ch)  # anti-aliased edges, not just on/off

    def test_cache_size_eviction_and_errors(self):
        small = self.font("digits.bin", 1, ranges=("0x20", "0x30-0x39"))
        with open(os.path.join(self.dir, "junk.bin"), "wb") as f:
            f.write(b"\x10\x00\x00\x00junk" + bytes(8))
        truncated = os.path.join(self.dir, "cut.bin")
        with open(small, "rb") as f, open(truncated, "wb") as g:
            g.write(f.read()[:200])
        self.make_disk(small, os.path.join(self.dir, "junk.bin"), truncated)
        out = self.run_board("""
            for n in (100, 4):
                font = lvfontio.OnDiskFont("/f/digits.bin", max_glyphs=n)
                w, h = font.get_bounding_box()
                print(n, font.bitmap.width // w)
            for bad in ("/f/none.bin", "/nowhere/x.bin", "/f/junk.bin", "/f/cut.bin"):
                try:
                    lvfontio.OnDiskFont(bad)
                except ValueError as e:
                    print(bad, "ValueError", e)
            try:
                lvfontio.OnDiskFont("/f/digits.bin", max_glyphs=0)
            except ValueError as e:
                print("ValueError", e)

            # Four slots, found from the code point modulo 4: the space (32) takes slot 0 and
            # stays shown; idle glyphs are evicted, shown ones never.
            font = lvfontio.OnDiskFont("/f/digits.bin", max_glyphs=4)
            t, grid = terminal(font, 4, 2)
            for text in ("12", "\\x1b[2J34", "\\r1", "56", "7"):
                t.write(text)
                print("slots", [grid[x, 0] for x in range(4)], t.cursor_x)
        """)
        # The font holds the space and the 10 digits.
        self.assertEqual(out.splitlines()[:2], ["100 11", "4 4"])
        self.assertIn("/f/none.bin ValueError File not found", out)
        self.assertIn("/nowhere/x.bin ValueError File not found", out)
        self.assertIn("/f/junk.bin ValueError Invalid file", out)
        self.assertIn("/f/cut.bin ValueError Invalid file", out)
        self.assertIn("ValueError max_glyphs must be 1-65535", out)
        self.assertEqual([l for l in out.splitlines() if l.startswith("slots")], [
            "slots [1, 2, 0, 0] 2",  # '1' → slot 1, '2' → slot 2
            "slots [3, 1, 0, 0] 2",  # cleared: both idle; '3' → slot 3, '4' evicts '1' from slot 1
            "slots [2, 1, 0, 0] 1",  # '1' evicts the idle '2'
            "slots [2, 1, 3, 0] 3",  # '5' evicts '4' (released under the cursor), '6' evicts '3'
            "slots [2, 1, 3, 0] 3",  # every slot shown: '7' has none and the cursor stays
        ])


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    if not os.path.exists(LV_FONT_CONV) or shutil.which("convert") is None:
        sys.exit("lv_font_conv or ImageMagick missing: run tools/bootstrap")
    unittest.main()
