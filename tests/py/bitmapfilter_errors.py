# Argument checks of the filters: every one is raised before a pixel changes.
import bitmapfilter
import displayio

b = displayio.Bitmap(4, 3, 65536)
for i in range(12):
    b[i] = i * 4099
before = [b[i] for i in range(12)]
other = displayio.Bitmap(5, 3, 65536)
deep8 = displayio.Bitmap(4, 3, 256)


def boom(*args):
    raise OSError("from the lookup")


cases = [
    ("morph 4", lambda: bitmapfilter.morph(b, [1] * 4)),
    ("morph 16", lambda: bitmapfilter.morph(b, [1] * 16)),
    ("morph empty", lambda: bitmapfilter.morph(b, [])),
    ("morph not a sequence", lambda: bitmapfilter.morph(b, 9)),
    ("morph 8-bit", lambda: bitmapfilter.morph(deep8, [1])),
    ("morph not a bitmap", lambda: bitmapfilter.morph(5, [1])),
    ("morph bad mask", lambda: bitmapfilter.morph(b, [1], mask=3)),
    ("mix tuple", lambda: bitmapfilter.mix(b, (1, 1, 1))),
    ("mix bad field", lambda: bitmapfilter.mix(b, bitmapfilter.ChannelScale(1, "x", 1))),
    ("solarize 8-bit", lambda: bitmapfilter.solarize(deep8)),
    ("false_color 16", lambda: bitmapfilter.false_color(b, displayio.Palette(16))),
    ("false_color not a palette", lambda: bitmapfilter.false_color(b, [0] * 256)),
    ("lookup 2", lambda: bitmapfilter.lookup(b, (abs, abs))),
    ("lookup raises", lambda: bitmapfilter.lookup(b, boom)),
    ("precompute short", lambda: bitmapfilter.blend_precompute(abs, bytearray(10))),
    ("precompute bytes", lambda: bitmapfilter.blend_precompute(abs, bytes(4096))),
    ("blend widths", lambda: bitmapfilter.blend(b, b, other, bytes(4096))),
    ("blend depths", lambda: bitmapfilter.blend(b, b, deep8, bytes(4096))),
    ("blend all 8-bit", lambda: bitmapfilter.blend(deep8, deep8, deep8, bytes(4096))),
    ("blend lookup int", lambda: bitmapfilter.blend(b, b, b, 3)),
    ("blend lookup short", lambda: bitmapfilter.blend(b, b, b, bytes(100))),
    ("blend raises", lambda: bitmapfilter.blend(b, b, b, boom)),
    ("blend bad src2", lambda: bitmapfilter.blend(b, b, None, bytes(4096))),
]
for name, f in cases:
    try:
        f()
        print(name, "no error")
    except Exception as e:
        print(name, type(e).__name__, e)
print("unchanged", [b[i] for i in range(12)] == before)

# Results are the first bitmap; keywords work everywhere.
print(bitmapfilter.morph(bitmap=b, weights=(1,)) is b)
print(bitmapfilter.mix(weights=bitmapfilter.ChannelScale(r=1, g=1, b=1), bitmap=b) is b)
print([b[i] for i in range(12)] == before)
w = bitmapfilter.ChannelMixerOffset(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)
print(w)
print(w.g_add, w.bb, w[0], w == (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0))
try:
    bitmapfilter.ChannelScale(1, 2)
except TypeError as e:
    print("TypeError", e)
try:
    bitmapfilter.ChannelScale(1, 2, q=3)
except TypeError as e:
    print("TypeError", e)

# A mask of any depth: a 1-bit mask set everywhere keeps every pixel.
m = displayio.Bitmap(4, 3, 2)
m.fill(1)
bitmapfilter.solarize(b, threshold=0, mask=m)
bitmapfilter.morph(b, [1] * 9, add=0.5, mask=m)
print("masked", [b[i] for i in range(12)] == before)
t = bitmapfilter.blend_precompute(lambda a, c: 2.0)
print(len(t), min(t), max(t))
t2 = bytearray(4096)
print(bitmapfilter.blend_precompute(lambda a, c: -1, t2) is t2, max(t2))
