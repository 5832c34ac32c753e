# Properties of a native base read and write the native object inside a Python subclass's
# instance; a read-only one refuses stores.
import displayio


class B(displayio.Bitmap):
    pass


b = B(4, 3, 2)
print(b.width, b.height, b.bits_per_value)
try:
    b.width = 5
except AttributeError as e:
    print("AttributeError", e)


class T(displayio.TileGrid):
    def where(self):
        return self.x, self.y


t = T(displayio.Bitmap(8, 8, 2), pixel_shader=displayio.Palette(4), x=3)
print(t.where())
t.x = 7
t.y = 2
t.flip_x = True
print(t.where(), t.flip_x, t.width, t.tile_width, t.hidden)
t.extra = "member"
print(t.extra)


# Methods and item access of native bases reach the native object too.
class P(displayio.Palette):
    pass


p = P(3)
p[0] = 0x123456
p.make_transparent(2)
print(len(p), p[0], p.is_transparent(2), p.dither)
b[1, 1] = 1
b.fill(0)
b[2, 0] = 1
print(b[1, 1], b[2, 0], b[2])
c = type("C", (displayio.ColorConverter,), {})()
print(c.dither, c.convert(0xFF0000))
