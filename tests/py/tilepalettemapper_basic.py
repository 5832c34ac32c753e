# tilepalettemapper.TilePaletteMapper: construction, binding to one grid, per-tile mappings and
# their checks.
import displayio
import tilepalettemapper


def setitem(obj, key, value):
    obj[key] = value


def attempt(f):
    try:
        r = f()
        print("ok" if r is None else r)
    except Exception as e:
        print(type(e).__name__, e)


pal = displayio.Palette(3)
m = tilepalettemapper.TilePaletteMapper(pal, 3)
print(m.width, m.height, m.pixel_shader is pal, m.tilegrid)
attempt(lambda: m[0])
attempt(lambda: tilepalettemapper.TilePaletteMapper(displayio.Bitmap(1, 1, 2), 3))
attempt(lambda: tilepalettemapper.TilePaletteMapper(pal))

bmp = displayio.Bitmap(4, 4, 4)
grid = displayio.TileGrid(bmp, pixel_shader=m, width=4, height=2)
print(m.width, m.height, m.tilegrid is grid, grid.pixel_shader is m)
print(m[5], m[1, 1], m[(3, 1)])
m[5] = [2, 0]
print(m[5], m[4])
m[0] = []
print(m[0])
attempt(lambda: m[(4, 0)])
attempt(lambda: m[0, 2])
attempt(lambda: m[0:2])
attempt(lambda: setitem(m, 1, [3]))
attempt(lambda: setitem(m, 1, [0, 1, 2, 0]))
attempt(lambda: setitem(m, 1, ["a"]))
attempt(lambda: setitem(m, 1, None))
print(m[1])
print(len(list(m)))

# A mapper serves one grid only.
attempt(lambda: displayio.TileGrid(bmp, pixel_shader=m))
other = displayio.TileGrid(bmp, pixel_shader=pal)
attempt(lambda: setattr(other, "pixel_shader", m))
print(other.pixel_shader is pal)
grid.pixel_shader = m
print(grid.pixel_shader is m, m.tilegrid is grid)

# Over a ColorConverter the mappings start at zero and take 24-bit colours.
cm = tilepalettemapper.TilePaletteMapper(displayio.ColorConverter(), 2)
displayio.TileGrid(bmp, pixel_shader=cm, width=2, height=1)
print(cm[1])
cm[1] = [0xFFFFFF, 0x123456]
print(cm[1])
attempt(lambda: setitem(cm, 0, [0x1000000]))
