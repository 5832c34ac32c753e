# displayio.Palette and displayio.ColorConverter: colour assignment rules, transparency, the
# Colorspace members, and convert() over every input colour space checked against a plain
# model of each 16-bit layout.
import array
import displayio

CS = displayio.Colorspace


def attempt(f):
    try:
        print(f())
    except Exception as e:
        print(type(e).__name__, e)


print(CS.RGB565, CS.L8, repr(CS.BGR555_SWAPPED), type(CS.RGB888).__name__)

p = displayio.Palette(4)
print(len(p), list(p), p.dither, displayio.Palette(2, dither=True).dither)
p[0] = (255, 0, 0)
p[1] = bytes((0x00, 0x80, 0xFF, 0x00))
p[2] = bytearray(b"\x01\x02\x03")
p[3] = 0x123456
print([hex(c) for c in p], hex(p[-1]), hex(p[-4]))
p[-1] = [4, 5, 6]
p[0] = array.array("b", [1, 2, 3])
print([hex(c) for c in p])
p.dither = True
print(p.dither)


def assign(v):
    def f():
        p[0] = v
    return f


for v in (-1, 0x1000000, 1 << 40, (256, 0, 0), (1, 2), b"\x01\x02\x03\x04\x05", array.array("H", [1, 2, 3]),
          1.5, None):
    attempt(assign(v))
attempt(lambda: p[4])
attempt(lambda: p[-5])

p.make_transparent(2)
print([p.is_transparent(i) for i in range(4)])
p.make_opaque(2)
print(p.is_transparent(2))
attempt(lambda: p.make_transparent(4))
attempt(lambda: p.make_opaque(-1))
attempt(lambda: p.is_transparent("0"))
attempt(lambda: displayio.Palette(0))
attempt(lambda: displayio.Palette(32768))
attempt(lambda: displayio.Palette(2, True))
print(len(displayio.Palette(1000)))


def delete():
    del p[0]


attempt(delete)


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def model(space, v):
    # The input value as 8-bit channels, from the colour space's layout of a 16-bit value.
    name = str(space).split(".")[-1]
    if name == "RGB888":
        return rgb565(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF)
    if name == "L8":
        return rgb565(v & 0xFF, v & 0xFF, v & 0xFF)
    v &= 0xFFFF
    if name.endswith("SWAPPED"):
        v = (v & 0xFF) << 8 | v >> 8
    if "565" in name:
        hi, g, lo = (v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3
    else:
        hi, g, lo = [(c << 3) | (c >> 2) for c in ((v >> 10) & 0x1F, (v >> 5) & 0x1F, v & 0x1F)]
    return rgb565(hi, g, lo) if name.startswith("RGB") else rgb565(lo, g, hi)


spaces = [CS.RGB888, CS.RGB565, CS.RGB555, CS.RGB565_SWAPPED, CS.RGB555_SWAPPED, CS.BGR565, CS.BGR555,
          CS.BGR565_SWAPPED, CS.BGR555_SWAPPED, CS.L8]
values = [0, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x7C00, 0x03E0, 0x8000, 0x1234, 0xABCD, 0x00FF, 0xFF00, 0x80,
          0xFFFFFF, 0x808080, 0x123456] + [(i * 40503) & 0xFFFFFF for i in range(200)]
for space in spaces:
    cc = displayio.ColorConverter(input_colorspace=space)
    bad = [hex(v) for v in values if cc.convert(v) != model(space, v)]
    print(space, "mismatches:", bad)

print(hex(displayio.ColorConverter(input_colorspace=CS.RGB565).convert(0xF800)),
      hex(displayio.ColorConverter(input_colorspace=CS.BGR565).convert(0xF800)),
      hex(displayio.ColorConverter().convert(0xFFFFFF)), hex(displayio.ColorConverter().convert(0x808080)),
      hex(displayio.ColorConverter(input_colorspace=CS.L8).convert(0x80)))

cc = displayio.ColorConverter(dither=True)
print(cc.dither)
cc.dither = False
print(cc.dither, hex(cc.convert(0x123456)))
cc.make_transparent(0x123456)
attempt(lambda: cc.make_transparent(0x123456))
cc.make_opaque(0)
cc.make_transparent(0x654321)
print("transparent colour replaced")
attempt(lambda: cc.convert("x"))
attempt(lambda: cc.convert(1.0))
attempt(lambda: displayio.ColorConverter(input_colorspace=1))
attempt(lambda: displayio.ColorConverter(CS.RGB565))
