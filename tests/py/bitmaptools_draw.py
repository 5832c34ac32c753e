# bitmaptools drawing and copying: lines, fills, flood fill, circles, polygons, blits (also
# within one bitmap), rotozoom, arrayblit and readinto, and their argument errors.
import array
import bitmaptools
import displayio
import io


def show(b):
    for y in range(b.height):
        print("".join("%x" % b[x, y] for x in range(b.width)))
    print()


def attempt(f):
    try:
        f()
        print("ok")
    except Exception as e:
        print(type(e).__name__, e)


b = displayio.Bitmap(8, 5, 16)
bitmaptools.draw_line(b, 0, 0, 3, 1, 1)
bitmaptools.draw_line(b, 7, 4, 5, 0, 2)      # steep, drawn from the upper end
bitmaptools.draw_line(b, -5, 4, 20, 4, 3)    # horizontal, limited to the bitmap
bitmaptools.draw_line(b, 4, -9, 4, 2, 4)     # vertical
show(b)

b.fill(0)
bitmaptools.fill_region(b, 6, 4, 2, 1, 5)
bitmaptools.fill_region(b, -3, -3, 1, 1, 6)
bitmaptools.fill_region(b, 7, 0, 99, 99, 7)
show(b)

# Flood fill inside a drawn border, then of a uniform bitmap; a fill with the start colour.
b.fill(0)
bitmaptools.draw_polygon(b, array.array("b", [1, 6, 6, 1]), array.array("b", [0, 0, 4, 4]), 9)
bitmaptools.boundary_fill(b, 3, 2, 8)
show(b)
u = displayio.Bitmap(5, 3, 4)
bitmaptools.boundary_fill(u, 4, 2, 2)
bitmaptools.boundary_fill(u, 0, 0, 2)
bitmaptools.boundary_fill(u, 0, 0, 3, 1)  # nothing holds 1
show(u)

b.fill(0)
bitmaptools.draw_circle(b, 3, 2, 2, 1)
show(b)
b.fill(0)
bitmaptools.draw_polygon(b, array.array("h", [0, 7, 3]), array.array("h", [0, 1, 4]), 2, close=False)
show(b)

# blit: a source range with skips; a bitmap onto itself one column right (columns right to left)
# and one row down (rows bottom to top).
s = displayio.Bitmap(4, 2, 16)
for i in range(8):
    s[i] = i + 1
b.fill(0)
bitmaptools.blit(b, s, 1, 1)
bitmaptools.blit(b, s, 6, 3, x1=1, y1=0, x2=3, y2=1, skip_source_index=2)
show(b)
bitmaptools.blit(b, b, 2, 1, x1=1, y1=1, x2=5, y2=3)
show(b)
bitmaptools.blit(b, b, 0, 2, x1=0, y1=1, x2=8, y2=3, skip_dest_index=0)
show(b)

# rotozoom with the defaults centres the source; clipped with a skipped value; a scale of two.
b.fill(0)
src = displayio.Bitmap(3, 2, 16)
for i in range(6):
    src[i] = i + 1
bitmaptools.rotozoom(b, src)
show(b)
b.fill(0)
bitmaptools.rotozoom(b, src, ox=2, oy=1, skip_index=5, dest_clip0=(0, 0), dest_clip1=(3, 5))
show(b)
b.fill(0)
bitmaptools.rotozoom(b, src, scale=2.0, ox=4, oy=2)
show(b)

b.fill(0)
bitmaptools.arrayblit(b, array.array("H", [1, 2, 0xF3, 4, 5, 6]), x1=2, y1=1, x2=5, y2=3, skip_index=5)
show(b)

# readinto: bit 0 of the first byte is pixel 0 unless the pixels in an element are reversed.
r = displayio.Bitmap(8, 2, 2)
bitmaptools.readinto(r, io.BytesIO(b"\x01\x80"), 1)
show(r)
bitmaptools.readinto(r, io.BytesIO(b"\x01\x80"), 1, reverse_pixels_in_element=True, reverse_rows=True)
show(r)
r = displayio.Bitmap(3, 1, 65536)
bitmaptools.readinto(r, io.BytesIO(b"\x12\x34\x56\x78\x9a\xbc\x00\x00"), 16, element_size=2, swap_bytes_in_element=True)
print([hex(r[x]) for x in range(3)])
r = displayio.Bitmap(2, 1, 16)
bitmaptools.readinto(r, io.BytesIO(b"\x21"), 4)
print(r[0], r[1])
bitmaptools.readinto(r, io.BytesIO(b"\x21"), 4, reverse_pixels_in_element=True)
print(r[0], r[1])

small = displayio.Bitmap(4, 4, 2)
big = displayio.Bitmap(4, 4, 256)
attempt(lambda: bitmaptools.draw_line(small, 0, 0, 1, 1, 2))
attempt(lambda: bitmaptools.fill_region(small, 0, 0, 1, 1, 2))
attempt(lambda: bitmaptools.boundary_fill(small, 0, 0, 2))
attempt(lambda: bitmaptools.boundary_fill(small, 0, 0, 1, 5))
attempt(lambda: bitmaptools.boundary_fill(small, 4, 0, 1))
attempt(lambda: bitmaptools.draw_circle(small, 5, 0, 1, 1))
attempt(lambda: bitmaptools.draw_circle(small, 0, 0, -1, 1))
attempt(lambda: bitmaptools.blit(small, big, 0, 0))
attempt(lambda: bitmaptools.blit(big, small, 5, 0))
attempt(lambda: bitmaptools.blit(big, small, 0, 0, x1=3, x2=2))
attempt(lambda: bitmaptools.rotozoom(small, big))
attempt(lambda: bitmaptools.rotozoom(big, small, dest_clip0=[0, 0]))
attempt(lambda: bitmaptools.replace_color(small, 0, 2))
attempt(lambda: bitmaptools.draw_polygon(small, array.array("b", [0, 1]), array.array("h", [0, 1]), 1))
attempt(lambda: bitmaptools.draw_polygon(small, array.array("b", [0, 1]), array.array("b", [0]), 1))
attempt(lambda: bitmaptools.arrayblit(big, bytes(15)))
attempt(lambda: bitmaptools.readinto(big, io.BytesIO(bytes(3)), 8))
attempt(lambda: bitmaptools.readinto(big, io.BytesIO(bytes(16)), 8, element_size=3))
attempt(lambda: bitmaptools.readinto(big, io.BytesIO(bytes(16)), 12))
attempt(lambda: bitmaptools.readinto(big, io.BytesIO(bytes(16)), 24, element_size=2))
attempt(lambda: bitmaptools.fill_region(displayio.Palette(2), 0, 0, 1, 1, 0))
bitmaptools.replace_color(big, 0, 200)
print(big[0], big[15])
