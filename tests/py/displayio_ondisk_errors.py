# OnDiskBitmap on damaged and hand-made BMP files: every header error, short colour tables,
# pixel data cut short (reads as 0), and the edge cases of the header fields.
import displayio
import io
import os
import struct

name = "_odb_" + "".join("%02x" % b for b in os.urandom(4)) + ".bmp"


def bmp(width, height, bpp, pixels=b"", header_size=40, compression=0, colors=0, table=b"", extra=b"",
        offset=None, size_field=None):
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bpp, compression, len(pixels), 2835, 2835,
                       colors, 0)
    info = (info + bytes(124))[:header_size]
    if offset is None:
        offset = 14 + header_size + len(extra) + len(table)
    return b"BM" + struct.pack("<IHHI", 0, 0, 0, offset) + info + extra + table + pixels


def attempt(label, data):
    with open(name, "wb") as f:
        f.write(data)
    try:
        odb = displayio.OnDiskBitmap(name)
        shader = odb.pixel_shader
        row = [odb[x, 0] for x in range(odb.width)] if odb.height else []
        if isinstance(shader, displayio.Palette):
            print(label, odb.width, odb.height, "palette", len(shader), [hex(c) for c in shader], row)
        else:
            print(label, odb.width, odb.height, "converter", [hex(v) for v in row])
    except Exception as e:
        print(label, type(e).__name__, e)


good = bmp(2, 1, 24, b"\x01\x02\x03\x04\x05\x06\x00\x00")
attempt("ok", good)
for cut in (0, 2, 25, 30, 53):
    attempt("cut%d" % cut, good[:cut])
attempt("not BM", b"XY" + good[2:])
attempt("header 20", bmp(2, 1, 24, bytes(8), header_size=20))
attempt("header 64", bmp(2, 1, 24, bytes(8), header_size=64))
attempt("RLE4", bmp(2, 1, 4, bytes(4), compression=2, table=bytes(64)))
attempt("JPEG", bmp(2, 1, 24, bytes(8), compression=4))
for depth in (0, 3, 5, 64):
    attempt("depth%d" % depth, bmp(2, 1, depth, bytes(16), table=bytes(1024)))

# Colour tables: short, declared count, one colour, more colours than the depth can address.
table = b"".join(bytes((i, 2 * i, 3 * i, 0x55)) for i in range(16))
attempt("short table", bmp(2, 1, 4, bytes(4), table=table[:20]))
attempt("three colours", bmp(4, 1, 4, b"\x01\x23\x00\x00", colors=3, table=table[:12]))
attempt("one colour", bmp(8, 1, 1, b"\xa5\x00\x00\x00", colors=1))
attempt("too many", bmp(2, 1, 1, b"\x40\x00\x00\x00", colors=60000, table=table[:8]))
# 2 bits per pixel, most significant first.
attempt("2-bit", bmp(5, 1, 2, b"\x1b\x80\x00\x00", table=table[:16]))

# 16 bits: 5-5-5 without bit fields (0x7fff is 0xf8f8f8), 5-6-5 masks after a 40-byte header.
attempt("555", bmp(3, 1, 16, struct.pack("<HHHH", 0x7FFF, 0x7C00, 0x001F, 0)))
masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
attempt("565", bmp(3, 1, 16, struct.pack("<HHHH", 0xFFFF, 0x07E0, 0xF81F, 0), compression=3, extra=masks))
attempt("565 no masks", bmp(3, 1, 16, b"", compression=3)[:54])
# 32 bits: the top byte is dropped with bit fields and kept without.
px32 = struct.pack("<II", 0xAA123456, 0x00ABCDEF)
attempt("32 fields", bmp(2, 1, 32, px32, compression=3, header_size=124))
attempt("32 plain", bmp(2, 1, 32, px32))

# Rows are bottom-up with padded strides; a top-down file (negative height) reads the other way.
rows = b"\x01\x00\x00\x02\x00\x00\x03\x00\x00\x00\x00\x00" + b"\x04\x00\x00\x05\x00\x00\x06\x00\x00\x00\x00\x00"
attempt("bottom-up", bmp(3, 2, 24, rows))
attempt("top-down", bmp(3, -2, 24, rows))
# Pixel data cut short, or an offset beyond the end: those pixels read as 0.
attempt("short pixels", bmp(3, 1, 24, b"\x01\x02\x03\x04"))
attempt("far offset", bmp(3, 1, 24, bytes(12), offset=0x7FFFFFF0))
attempt("wide", bmp(70000, 1, 24, b""))

try:
    displayio.OnDiskBitmap(io.StringIO("BM"))
except TypeError as e:
    print("TypeError", e)
try:
    displayio.OnDiskBitmap(12)
except TypeError as e:
    print("TypeError", e)
with open(name, "wb") as f:
    f.write(good)
try:
    displayio.OnDiskBitmap(open(name))
except TypeError as e:
    print("TypeError", e)
# An open binary file stays in use; once it is closed, pixels read as 0.
f = open(name, "rb")
odb = displayio.OnDiskBitmap(f)
print(hex(odb[0, 0]), hex(odb[1, 0]))
f.close()
print(odb[0, 0], odb[1, 0])
try:
    odb[2, 0]
except IndexError as e:
    print("IndexError", e)
os.remove(name)
