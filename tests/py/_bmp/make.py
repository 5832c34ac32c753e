#!/usr/bin/env python3
# Writes the BMP fixtures of displayio_ondisk.py with ImageMagick, and that test's expected
# output from what ImageMagick itself reads back out of each file (`convert FILE txt:-`).
#
#   python3 make.py      (run from anywhere; needs ImageMagick's convert)

import os
import re
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 7, 3  # odd width: rows need padding at every depth

# 21 distinct colours, so that the 8-bit palette file cannot be written with fewer bits.
COLORS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255), (10, 20, 30),
          (200, 100, 50), (255, 255, 255), (0, 0, 0), (128, 128, 128), (64, 32, 16), (1, 2, 3), (250, 128, 3),
          (90, 200, 60), (33, 66, 99), (240, 16, 128), (17, 17, 17), (222, 173, 190), (8, 248, 8), (100, 0, 200)]

# (file, ImageMagick options, how the test reads it): "palette" files show palette[value],
# "direct" ones the raw 0xRRGGBB value, "555"/"565" the value expanded from 16 bits.
FILES = [
    ("p1.bmp", ["-colors", "2", "-type", "Palette", "BMP3:"], "palette"),
    ("p4.bmp", ["-colors", "16", "-type", "Palette", "BMP3:"], "palette"),
    ("p8.bmp", ["-type", "Palette", "BMP3:"], "palette"),
    ("p4core.bmp", ["-colors", "16", "-type", "Palette", "BMP2:"], "palette"),
    ("d555.bmp", ["-define", "bmp:subtype=RGB555", "BMP:"], "555"),
    ("d565.bmp", ["-define", "bmp:subtype=RGB565", "BMP:"], "565"),
    ("d24.bmp", ["-type", "TrueColor", "BMP3:"], "direct"),
    ("d32.bmp", ["-alpha", "on", "BMP:"], "direct"),
]


def imagemagick_pixels(path):
    out = subprocess.run(["convert", path, "-depth", "8", "txt:-"], check=True, capture_output=True, text=True).stdout
    pixels = {}
    for line in out.splitlines()[1:]:
        m = re.match(r"(\d+),(\d+):.*#([0-9A-Fa-f]{6})", line)
        pixels[int(m.group(1)), int(m.group(2))] = int(m.group(3), 16)
    return pixels


def reduced(rgb, bits):
    # What a 16-bit pixel keeps of each channel, as the top bits of an 8-bit channel.
    out = 0
    for shift, n in zip((16, 8, 0), bits):
        v = (rgb >> shift) & 0xFF
        c = round(v * ((1 << n) - 1) / 255)
        out |= (c << (8 - n)) << shift
    return out


def main():
    ppm = os.path.join(HERE, "_in.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (W, H) + bytes(c for p in COLORS for c in p))
    lines = []
    try:
        for name, opts, kind in FILES:
            path = os.path.join(HERE, name)
            subprocess.run(["convert", ppm, "-compress", "None"] + opts[:-1] + [opts[-1] + path], check=True)
            px = imagemagick_pixels(path)
            with open(path, "rb") as f:
                data = f.read()
            header = struct.unpack_from("<I", data, 14)[0]
            bpp = struct.unpack_from("<H", data, 24 if header == 12 else 28)[0]
            lines.append("%s %d %d %d %s" % (name, W, H, bpp, "Palette" if kind == "palette" else "ColorConverter"))
            for y in range(H):
                row = [px[x, y] for x in range(W)]
                if kind == "555":
                    row = [reduced(c, (5, 5, 5)) for c in row]
                elif kind == "565":
                    row = [reduced(c, (5, 6, 5)) for c in row]
                lines.append(" ".join("%06x" % c for c in row))
        # ImageMagick's own run-length encoding of the 8-bit file, which OnDiskBitmap refuses.
        subprocess.run(["convert", ppm, "-type", "Palette", "-compress", "RLE", "BMP3:" + os.path.join(HERE, "rle8.bmp")],
                       check=True)
    finally:
        os.remove(ppm)
    with open(os.path.join(HERE, "..", "displayio_ondisk_files.exp"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
