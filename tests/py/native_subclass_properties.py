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
