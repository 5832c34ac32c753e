# bitmaptools.alphablend and bitmaptools.dither: identical sources blend to themselves, factor
# and mask arithmetic on L8 and RGB565 pixels, mid-grey dithers to an even mix, argument errors.
import bitmaptools
import displayio

CS = displayio.Colorspace


def attempt(f):
    try:
        f()
        print("ok")
    except Exception as e:
        print(type(e).__name__, e)


a = displayio.Bitmap(4, 2, 256)
b = displayio.Bitmap(4, 2, 256)
d = displayio.Bitmap(4, 2, 256)
for i in range(8):
    a[i] = i * 36
    b[i] = 255 - i * 36
bitmaptools.alphablend(d, a, a, CS.L8)
print([d[i] for i in range(8)])
bitmaptools.alphablend(d, a, b, CS.L8, 0.25, 0.75)
print([d[i] for i in range(8)])
bitmaptools.alphablend(d, a, b, CS.L8, 1.0, 1.0, blendmode=bitmaptools.BlendMode.Screen)
print([d[i] for i in range(8)])
# Skipped values and a mask: where the mask is 0 only source 1 (scaled by its factor) is used.
mask = displayio.Bitmap(4, 2, 256)
for i in range(8):
    mask[i] = (0, 255, 128, 0)[i % 4]
d.fill(7)
bitmaptools.alphablend(d, a, b, CS.L8, 0.5, 0.5, skip_source1_index=0, skip_source2_index=183, mask=mask)
print([d[i] for i in range(8)])

r1 = displayio.Bitmap(3, 1, 65536)
r2 = displayio.Bitmap(3, 1, 65536)
rd = displayio.Bitmap(3, 1, 65536)
r1[0], r1[1], r1[2] = 0xF800, 0x07E0, 0xFFFF
r2[0], r2[1], r2[2] = 0x001F, 0x07E0, 0x0000
bitmaptools.alphablend(rd, r1, r1, CS.RGB565)
print([hex(rd[x]) for x in range(3)])
bitmaptools.alphablend(rd, r1, r2, CS.RGB565)
print([hex(rd[x]) for x in range(3)])
bitmaptools.alphablend(rd, r1, r2, CS.RGB565, skip_source2_index=0x07E0)
print([hex(rd[x]) for x in range(3)])
s1 = displayio.Bitmap(1, 1, 65536)
s2 = displayio.Bitmap(1, 1, 65536)
sd = displayio.Bitmap(1, 1, 65536)
s1[0], s2[0] = 0x00F8, 0x1F00  # red and blue with their bytes exchanged
bitmaptools.alphablend(sd, s1, s2, CS.RGB565_SWAPPED)
print(hex(sd[0]))

# Dithering a uniform mid-grey gives an even mix; black and white stay as they are.
for algorithm in (bitmaptools.DitherAlgorithm.Atkinson, bitmaptools.DitherAlgorithm.FloydStenberg):
    grey = displayio.Bitmap(16, 16, 256)
    out = displayio.Bitmap(16, 16, 2)
    grey.fill(128)
    bitmaptools.dither(out, grey, CS.L8, algorithm)
    ones = sum(out[i] for i in range(256))
    print(algorithm, 112 <= ones <= 144)
    grey.fill(255)
    bitmaptools.dither(out, grey, CS.L8, algorithm)
    print(sum(out[i] for i in range(256)))
    grey.fill(0)
    bitmaptools.dither(out, grey, CS.L8, algorithm)
    print(sum(out[i] for i in range(256)))
rgb = displayio.Bitmap(8, 8, 65536)
rgb.fill(0xFFFF)
out16 = displayio.Bitmap(8, 8, 65536)
bitmaptools.dither(out16, rgb, CS.BGR565_SWAPPED)
print(set(out16[i] for i in range(64)))

l8 = displayio.Bitmap(4, 2, 256)
w16 = displayio.Bitmap(4, 2, 65536)
one = displayio.Bitmap(4, 2, 2)
attempt(lambda: bitmaptools.alphablend(d, a, displayio.Bitmap(4, 3, 256), CS.L8))
attempt(lambda: bitmaptools.alphablend(w16, w16, w16, CS.L8))
attempt(lambda: bitmaptools.alphablend(d, a, b, CS.BGR565))
attempt(lambda: bitmaptools.alphablend(d, a, b, CS.RGB888))
attempt(lambda: bitmaptools.alphablend(d, a, b, CS.L8, mask=displayio.Bitmap(3, 2, 256)))
attempt(lambda: bitmaptools.alphablend(d, a, b, CS.L8, mask=displayio.Bitmap(4, 2, 2)))
attempt(lambda: bitmaptools.alphablend(d, a, b, CS.L8, 1.5))
attempt(lambda: bitmaptools.dither(one, displayio.Bitmap(4, 3, 256), CS.L8))
attempt(lambda: bitmaptools.dither(l8, l8, CS.L8))
attempt(lambda: bitmaptools.dither(one, w16, CS.L8))
attempt(lambda: bitmaptools.dither(one, l8, CS.RGB565))
attempt(lambda: bitmaptools.dither(one, l8, CS.RGB555))
