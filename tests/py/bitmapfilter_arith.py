# The filters' integer arithmetic on small bitmaps of byte-swapped RGB565 colours. On the board
# the module does the work; under CPython a plain-Python model of the same formulas (with the
# board's single-precision floats where factors are rounded) computes what must come out.
import struct

try:
    import bitmapfilter
    import displayio
except ImportError:
    bitmapfilter = None


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def rnd(x):
    # Halves away from zero, as the board's conversion of a factor to fixed point does.
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def swap(v):
    return ((v & 0xFF) << 8) | (v >> 8)


def split(p):
    v = swap(p)
    return v >> 11, (v >> 5) & 63, v & 31


def pack(r, g, b):
    return swap((r << 11) | (g << 5) | b)


def lim(v, hi):
    return 0 if v < 0 else hi if v > hi else v


def luma(p):
    r, g, b = split(p)
    r8, g8, b8 = (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)
    return (38 * r8 + 75 * g8 + 15 * b8) >> 7


def pixels(w, h, seed):
    out = []
    x = seed
    for _ in range(w * h):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 8) & 0xFFFF)
    return out


# ---- the model ------------------------------------------------------------------------------

def ref_morph(px, w, h, weights, mul=None, add=0, threshold=False, offset=0, invert=False, mask=None):
    n = len(weights)
    k = int(round(n ** 0.5)) // 2
    s = sum(weights)
    if mul is None:
        mul = f32(1.0 / s) if s else 1.0
    m = rnd(f32(f32(mul) * 65536))
    a = rnd(f32(f32(add) * 4128768))
    out = []
    for y in range(h):
        for x in range(w):
            here = px[y * w + x]
            if mask and mask[y * w + x]:
                out.append(here)
                continue
            sr = sg = sb = 0
            i = 0
            for dy in range(-k, k + 1):
                yy = lim(y + dy, h - 1)
                for dx in range(-k, k + 1):
                    r, g, b = split(px[yy * w + lim(x + dx, w - 1)])
                    sr += weights[i] * r
                    sg += weights[i] * g
                    sb += weights[i] * b
                    i += 1
            v = pack(lim((a + m * sr) >> 16, 31), lim((2 * a + m * sg) >> 16, 63), lim((a + m * sb) >> 16, 31))
            if threshold:
                v = 0xFFFF if ((luma(v) - (offset & 255) < luma(here)) != invert) else 0
            out.append(v)
    return out


MIX_SCALE = [65536, 32768, 65536, 2031585, 131072, 65536, 131072, 4128705, 65536, 32768, 65536, 2031585]
MIX_SLOTS = {3: [0, 5, 10], 6: [0, 5, 10, 3, 7, 11], 9: [0, 1, 2, 4, 5, 6, 8, 9, 10], 12: list(range(12))}


def ref_mix(px, values, mask=None):
    f = [0] * 12
    for slot, v in zip(MIX_SLOTS[len(values)], values):
        f[slot] = rnd(f32(MIX_SCALE[slot] * f32(v)))
    out = []
    for i, p in enumerate(px):
        if mask and mask[i]:
            out.append(p)
            continue
        r, g, b = split(p)
        out.append(pack(lim((f[0] * r + f[1] * g + f[2] * b + f[3]) >> 16, 31),
                        lim((f[4] * r + f[5] * g + f[6] * b + f[7]) >> 16, 63),
                        lim((f[8] * r + f[9] * g + f[10] * b + f[11]) >> 16, 31)))
    return out


def sbyte(s):
    v = (s >> 7) & 0xFF
    return v - 256 if v > 127 else v


def ref_solarize(px, threshold=0.5, mask=None):
    t = rnd(f32(f32(threshold) * 256))
    out = []
    for i, p in enumerate(px):
        y = luma(p)
        if (mask and mask[i]) or y <= t:
            out.append(p)
            continue
        r, g, b = split(p)
        r8, g8, b8 = (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)
        u = sbyte(64 * b8 - 21 * r8 - 43 * g8)
        v = sbyte(64 * r8 - 10 * b8 - 54 * g8)
        yy = lim(2 * t - y, 255)
        rr = lim(yy + ((91881 * v) >> 16), 255)
        gg = lim(yy - ((22554 * u + 46802 * v) >> 16), 255)
        bb = lim(yy + ((116130 * u) >> 16), 255)
        out.append(swap(((rr & 0xF8) << 8) | ((gg & 0xFC) << 3) | (bb >> 3)))
    return out


def ref_false_color(px, colors, mask=None):
    c565 = [((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F) for c in colors]
    return [p if (mask and mask[i]) else swap(c565[luma(p)]) for i, p in enumerate(px)]


def table(f, top):
    return [lim(rnd(f32(top * f32(f(f32(i / top))))), top) for i in range(top + 1)]


def ref_lookup(px, fr, fg, fb, mask=None):
    tr, tg, tb = table(fr, 31), table(fg, 63), table(fb, 31)
    out = []
    for i, p in enumerate(px):
        r, g, b = split(p)
        out.append(p if (mask and mask[i]) else pack(tr[r], tg[g], tb[b]))
    return out


def ref_table(f):
    t = []
    step = f32(1 / 63)
    for i in range(64):
        for j in range(64):
            c = f32(f(f32(i * step), f32(j * step)))
            t.append(0 if c < 0 else 63 if c > 1 else rnd(f32(63 * c)))
    return t


def ref_blend(p1, p2, f, mask=None):
    t = ref_table(f)
    out = []
    for i in range(len(p1)):
        if mask and mask[i]:
            out.append(p1[i])
            continue
        r1, g1, b1 = split(p1[i])
        r2, g2, b2 = split(p2[i])
        w = lambda c: (c << 1) | (c & 1)
        out.append(pack(min(t[w(r1) * 64 + w(r2)] >> 1, 31), t[g1 * 64 + g2], min(t[w(b1) * 64 + w(b2)] >> 1, 31)))
    return out


# ---- the same on the board ------------------------------------------------------------------

def bitmap(w, h, values):
    b = displayio.Bitmap(w, h, 65536)
    for i, v in enumerate(values):
        b[i] = v
    return b


def values(b):
    return [b[i] for i in range(b.width * b.height)]


def mask_bitmap(w, h, m):
    b = displayio.Bitmap(w, h, 2)
    for i, v in enumerate(m):
        b[i] = v
    return b


def run_morph(px, w, h, weights, mask=None, **kw):
    if bitmapfilter is None:
        return ref_morph(px, w, h, weights, mask=mask, **kw)
    b = bitmap(w, h, px)
    r = bitmapfilter.morph(b, weights, mask=mask_bitmap(w, h, mask) if mask else None, **kw)
    assert r is b
    return values(b)


def run_mix(px, w, h, kind, vals, mask=None):
    if bitmapfilter is None:
        return ref_mix(px, vals, mask)
    b = bitmap(w, h, px)
    bitmapfilter.mix(b, getattr(bitmapfilter, kind)(*vals), mask=mask_bitmap(w, h, mask) if mask else None)
    return values(b)


def run_solarize(px, w, h, mask=None, **kw):
    if bitmapfilter is None:
        return ref_solarize(px, mask=mask, **kw)
    b = bitmap(w, h, px)
    bitmapfilter.solarize(b, mask=mask_bitmap(w, h, mask) if mask else None, **kw)
    return values(b)


def run_false_color(px, w, h, colors, mask=None):
    if bitmapfilter is None:
        return ref_false_color(px, colors, mask)
    b = bitmap(w, h, px)
    pal = displayio.Palette(256)
    for i, c in enumerate(colors):
        pal[i] = c
    bitmapfilter.false_color(b, pal, mask=mask_bitmap(w, h, mask) if mask else None)
    return values(b)


def run_lookup(px, w, h, fr, fg=None, fb=None, mask=None):
    if bitmapfilter is None:
        return ref_lookup(px, fr, fg or fr, fb or fr, mask)
    b = bitmap(w, h, px)
    bitmapfilter.lookup(b, (fr, fg, fb) if fg else fr, mask=mask_bitmap(w, h, mask) if mask else None)
    return values(b)


def run_blend(p1, p2, w, h, f, mask=None, as_table=False):
    if bitmapfilter is None:
        return ref_blend(p1, p2, f, mask)
    d = displayio.Bitmap(w, h, 65536)
    lookup = bitmapfilter.blend_precompute(f) if as_table else f
    r = bitmapfilter.blend(d, bitmap(w, h, p1), bitmap(w, h, p2), lookup,
                           mask=mask_bitmap(w, h, mask) if mask else None)
    assert r is d
    return values(d)


W, H = 7, 5
PX = pixels(W, H, 7)
PX2 = pixels(W, H, 99)
MASK = [(i * 7 + 3) % 5 == 0 for i in range(W * H)]
SOLID = [pack(20, 40, 10)] * (W * H)

print("morph")
print(run_morph(PX, W, H, [1] * 9))
print(run_morph(PX, W, H, [1]) == PX)
print(run_morph(PX, W, H, [0, -1, 0, -1, 5, -1, 0, -1, 0]))
print(run_morph(PX, W, H, [1, 2, 1, 2, 4, 2, 1, 2, 1], mul=0.125, add=0.25))
print(run_morph(PX, W, H, [1] * 25, mask=MASK))
print(run_morph(PX, W, H, [1] * 9, threshold=True, offset=3))
print(run_morph(PX, W, H, [1] * 9, threshold=True, offset=259, invert=True))
print(run_morph(PX[:6], 3, 2, [1] * 49))
print(run_morph(SOLID, W, H, [1] * 9) == SOLID)
print(run_morph(PX, W, H, [1, 0, -1, 2, 0, -2, 1, 0, -1]))

print("mix")
print(run_mix(PX, W, H, "ChannelScale", (1, 1, 1)) == PX)
swapped = run_mix(PX, W, H, "ChannelMixer", (0, 0, 1, 0, 1, 0, 1, 0, 0))
print(all(split(a) == (split(b)[2], split(b)[1], split(b)[0]) for a, b in zip(swapped, PX)))
print(run_mix(PX, W, H, "ChannelScale", (0.5, 1.25, 0.75)))
print(run_mix(PX, W, H, "ChannelScaleOffset", (0.5, 0.5, 0.5, 0.25, -0.125, 0.5), mask=MASK))
print(run_mix(PX, W, H, "ChannelMixer", (0.299, 0.587, 0.114, 0.299, 0.587, 0.114, 0.299, 0.587, 0.114)))
print(run_mix(PX, W, H, "ChannelMixerOffset", (1, 0, 0, 0.5, 0, 1, 0, -0.5, 0.25, 0.25, 0.25, 0)))

print("solarize")
print(run_solarize(PX, W, H))
print(run_solarize(PX, W, H, threshold=1.0) == PX)
print(run_solarize(PX, W, H, threshold=0.2, mask=MASK))

print("false_color")
ramp = [((255 - i) << 16) | (i << 8) | ((i * 7) & 255) for i in range(256)]
print(run_false_color(PX, W, H, ramp))
print(run_false_color(PX, W, H, ramp, mask=MASK))

print("lookup")
print(run_lookup(PX, W, H, lambda x: 1 - x))
print(run_lookup(PX, W, H, lambda x: x * x, lambda x: x ** 0.5, lambda x: 0.25))
print(run_lookup(PX, W, H, lambda x: 2 * x - 0.3, mask=MASK))

print("blend")
print(run_blend(PX, PX2, W, H, lambda a, b: a * b))
print(run_blend(PX, PX2, W, H, lambda a, b: 1 - (1 - a) * (1 - b), as_table=True))
print(run_blend(PX, PX2, W, H, lambda a, b: min(a, b), mask=MASK))
print(run_blend(PX, PX2, W, H, lambda a, b: a) == PX)
