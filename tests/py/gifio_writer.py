# GifWriter's bytes for each colour space, with and without dithering, looping and delays.
# Under CPython a plain-Python model of the file layout computes the bytes that must come out.
import io
import struct

try:
    import displayio
    import gifio
except ImportError:
    gifio = None

RB = [0, 33, 8, 42, 50, 16, 58, 25, 12, 46, 4, 37, 63, 29, 54, 21]
G = [0, 16, 4, 20, 24, 8, 28, 12, 6, 22, 2, 18, 31, 14, 26, 10]


def model_index(p, x, y, swapped, dither):
    if swapped:
        p = ((p >> 8) | (p << 8)) & 0xFFFF
    if not dither:
        return (((p >> 14) & 3) << 5) | (((p >> 8) & 7) << 2) | ((p >> 3) & 3)
    c1 = max(0, ((p >> 8) & 0xF8) - RB[(x & 3) * 4 + (y & 3)])
    c2 = max(0, ((p >> 3) & 0xFC) - G[(x & 3) * 4 + ((y + 2) & 3)])
    c3 = max(0, ((p << 3) & 0xFF) - RB[((x + 2) & 3) * 4 + (y & 3)])
    return ((c1 >> 1) & 0x60) | ((c2 >> 3) & 0x1C) | (c3 >> 6)


def model(w, h, space, frames, loop=True, dither=False):
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF6, 0, 0))
    for i in range(128):
        if space == "L8":
            g = int((255 * i + 63.5) // 127)
            out += bytes((g, g, g))
        else:
            hi, mid, lo = (i >> 5) & 3, (i >> 2) & 7, i & 3
            a, g, c = int((255 * hi + 1.5) // 3), int((255 * mid + 3.5) // 7), int((255 * lo + 1.5) // 3)
            out += bytes((c, g, a) if space.startswith("BGR") else (a, g, c))
    if loop:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for data, delay in frames:
        hundredths = int(delay * 100)
        if hundredths:
            out += b"\x21\xf9\x04\x04" + struct.pack("<H", hundredths) + b"\x00\x00"
        out += b"\x2c" + struct.pack("<HHHH", 0, 0, w, h) + b"\x00\x07"
        if space == "L8":
            codes = [b >> 1 for b in data[: w * h]]
        else:
            px = struct.unpack("<%dH" % (w * h), bytes(data[: 2 * w * h]))
            codes = [model_index(p, i % w, i // w, space.endswith("SWAPPED"), dither) for i, p in enumerate(px)]
        for i in range(0, len(codes), 126):
            chunk = codes[i:i + 126]
            out += bytes((len(chunk) + 1, 0x80)) + bytes(chunk)
        out += b"\x01\x81\x00"
    out += b"\x3b"
    return bytes(out)


def write(w, h, space, frames, **kw):
    if gifio is None:
        return model(w, h, space, frames, **kw)
    f = io.BytesIO()
    with gifio.GifWriter(f, w, h, getattr(displayio.Colorspace, space), **kw) as g:
        for data, delay in frames:
            if delay == 0.1:
                g.add_frame(data)
            else:
                g.add_frame(data, delay)
    return f.getvalue()


def pattern(n, seed):
    out = bytearray()
    x = seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 11) & 0xFF)
    return out


def show(name, data):
    print(name, len(data))
    for i in range(0, len(data), 48):
        print(data[i:i + 48].hex())


show("rgb565 10x10", write(10, 10, "RGB565", [(pattern(200, 1), 0.1)]))
show("rgb565 127x1 no delay", write(127, 1, "RGB565", [(pattern(254, 2), 0)]))
show("bgr565 dithered", write(9, 5, "BGR565", [(pattern(90, 3), 0.25), (pattern(90, 4), 1.5)], dither=True))
show("rgb565 swapped", write(6, 4, "RGB565_SWAPPED", [(pattern(48, 5), 0.1)], loop=False))
show("bgr565 swapped dithered", write(5, 5, "BGR565_SWAPPED", [(pattern(50, 6), 655)], dither=True))
show("l8", write(12, 11, "L8", [(pattern(132, 7), 0.07), (pattern(200, 8), 0.1)]))
