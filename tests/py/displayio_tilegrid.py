# displayio.TileGrid: construction and its checks, properties, tile access by index and (x, y),
# contains(), and the bitmap and pixel_shader setters.
import displayio


def setitem(obj, key, value):
    obj[key] = value


def attempt(f):
    try:
        r = f()
        print("ok" if r is None else r)
    except Exception as e:
        print(type(e).__name__, e)


pal = displayio.Palette(4)
bmp = displayio.Bitmap(32, 16, 2)

t = displayio.TileGrid(bmp, pixel_shader=pal)
print(t.width, t.height, t.tile_width, t.tile_height, t.x, t.y, t.hidden, t.flip_x, t.flip_y, t.transpose_xy)
print(t.bitmap is bmp, t.pixel_shader is pal, t[0])

t = displayio.TileGrid(bmp, pixel_shader=pal, width=4, height=3, tile_width=16, tile_height=16, default_tile=1,
                       x=-3, y=9)
print(t.width, t.height, t.tile_width, t.tile_height, t.x, t.y, t[0], t[3, 2])
t[5] = 0
print(t[1, 1], t[5], t[4 * 3 - 1])
for name in ("x", "y", "hidden", "flip_x", "flip_y", "transpose_xy"):
    setattr(t, name, 1 if name in "xy" else True)
    print(name, getattr(t, name))

attempt(lambda: setitem(t, 0, 2))
attempt(lambda: setitem(t, 0, -1))
attempt(lambda: t[4, 0])
attempt(lambda: t[0, 3])
attempt(lambda: t[12])
attempt(lambda: t[-1])
attempt(lambda: t[0:2])
attempt(lambda: setitem(t, (4, 0), 0))
attempt(lambda: t[0, 1, 2])

# contains: the grid's own pixels, z ignored; the tuple must have three items.
print(t.x, t.y, t.contains((1, 1, 0)), t.contains((64, 48, 5)), t.contains((0, 1, 0)), t.contains((65, 48, 0)),
      t.contains((64, 49, 0)))
attempt(lambda: t.contains((1, 9)))

# Construction errors.
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=pal, tile_width=5))
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=pal, tile_height=5))
attempt(lambda: displayio.TileGrid(pal, pixel_shader=pal))
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=None))
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=bmp))
attempt(lambda: displayio.TileGrid(bmp))
attempt(lambda: displayio.TileGrid(displayio.Bitmap(0, 4, 2), pixel_shader=pal))
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=pal, width=0))
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=pal, height=-1))
cc = displayio.ColorConverter()
print(displayio.TileGrid(bmp, pixel_shader=cc).pixel_shader is cc)

# Setters of bitmap and pixel_shader.
def set_attr(name, value):
    setattr(t, name, value)
other = displayio.Bitmap(32, 16, 4)
set_attr("bitmap", other)
print(t.bitmap is other)
attempt(lambda: set_attr("bitmap", displayio.Bitmap(16, 16, 2)))
attempt(lambda: set_attr("bitmap", 5))
set_attr("pixel_shader", cc)
print(t.pixel_shader is cc)
attempt(lambda: set_attr("pixel_shader", None))
attempt(lambda: set_attr("width", 3))

# Two-byte tile indices for bitmaps of 256 tiles and more.
wide = displayio.Bitmap(512, 1, 2)
w = displayio.TileGrid(wide, pixel_shader=pal, width=3, height=1, tile_width=1, tile_height=1)
w[1] = 300
w[2] = 511
print(w[0], w[1], w[2])
attempt(lambda: setitem(w, 0, 512))
