# OnDiskBitmap over BMP files written by ImageMagick at 1, 4, 8, 16, 24 and 32 bits per pixel
# (40-, 124- and 12-byte headers, colour tables, bit fields): every pixel's colour through the
# pixel shader. The expected colours are what ImageMagick reads back (see _bmp/make.py).
import displayio
from _bmp_fixtures import DIR, NAMES

for name in NAMES:
    with open(DIR + name, "rb") as f:
        odb = displayio.OnDiskBitmap(f)
        shader = odb.pixel_shader
        f.seek(14)
        f.seek(24 if f.read(1) == b"\x0c" else 28)  # the 12-byte header keeps its depth earlier
        bpp = int.from_bytes(f.read(2), "little")
        print(name, odb.width, odb.height, bpp, type(shader).__name__)
        for y in range(odb.height):
            if isinstance(shader, displayio.Palette):
                row = [shader[odb[x, y]] for x in range(odb.width)]
            else:
                row = [odb[x, y] for x in range(odb.width)]
            print(" ".join("%06x" % c for c in row))
