# OnDiskGif on files made here by a plain LZW encoder: compressed codes (with strings that
# repeat the code being defined), a code table that fills up with and without a clear code,
# interlaced rows, frames placed partly outside the canvas, transparency, local colour tables,
# and damaged data (an impossible code, a file cut short).
import array
import os
import struct

import gifio

# A name of its own: the suite runs this folder's scripts under several binaries at once.
NAME = "_gifio_decode_" + "".join("%02x" % b for b in os.urandom(4)) + ".gif"


def lzw(indexes, min_size, clear_when_full=True):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0
    width = min_size + 1

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    # Strings are keyed by (code of all but the last index, last index).
    table = {}
    nxt = end + 1
    put(clear)
    s = -1
    for p in indexes:
        if s < 0:
            s = p
            continue
        key = (s << 8) | p
        if key in table:
            s = table[key]
            continue
        put(s)
        if nxt < 4096:
            table[key] = nxt
            nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
        elif clear_when_full:
            put(clear)
            table = {}
            nxt = end + 1
            width = min_size + 1
        s = p
    if s >= 0:
        put(s)
    put(end)
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def palette(n, seed):
    return bytes((i * seed + k * 77) & 0xFF for i in range(n) for k in range(3))


def gif(width, height, frames, global_bits=7):
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF0 | (global_bits - 1), 0, 0))
    data += palette(1 << global_bits, 5)
    for f in frames:
        if "delay" in f or "transparent" in f:
            t = f.get("transparent")
            data += b"\x21\xf9\x04" + bytes([1 if t is not None else 0]) + struct.pack("<H", f.get("delay", 0))
            data += bytes([t or 0, 0])
        x, y, w, h = f["rect"]
        flags = 0x40 if f.get("interlace") else 0
        local = f.get("local")
        if local:
            flags |= 0x80 | (local - 1)
        data += b"\x2c" + struct.pack("<HHHHB", x, y, w, h, flags)
        if local:
            data += palette(1 << local, 11)
        rows = [f["pixels"][r * w:(r + 1) * w] for r in range(h)]
        if f.get("interlace"):
            order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
            rows = [rows[r] for r in order]
        # Indexes in an array rather than a list: half the memory, as a board program would.
        flat = array.array("H")
        for row in rows:
            for p in row:
                flat.append(p)
        data += f.get("data") or lzw(flat, f.get("min_size", global_bits), f.get("clear_when_full", True))
    return bytes(data + b"\x3b")


def pixels(n, top, seed, runs=1):
    x = seed
    out = array.array("H")
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        for _ in range(runs):
            out.append((x >> 16) % top)
    return out[:n]


def play(data, use_palette=True, frames=None):
    with open(NAME, "wb") as f:
        f.write(data)
    g = gifio.OnDiskGif(NAME, use_palette=use_palette)
    shots = []
    for _ in range(frames or g.frame_count):
        delay = g.next_frame()
        b = g.bitmap
        shot = array.array("H")
        for y in range(g.height):
            for x in range(g.width):
                shot.append(b[x, y])
        shots.append((delay, shot))
    return g, shots


# Runs of one index make strings that repeat the code being defined; few colours keep codes short.
px = pixels(30 * 20, 4, 1, runs=5)
g, shots = play(gif(30, 20, [{"rect": (0, 0, 30, 20), "pixels": px, "min_size": 2}], global_bits=2))
print("runs", g.frame_count, shots[0][1] == px)

# 256 colours of noise fill the 4096-entry table: with a clear code, or kept full without one.
g = shots = None
px = pixels(80 * 64, 256, 2)
for clear in (True, False):
    g, shots = play(gif(80, 64, [{"rect": (0, 0, 80, 64), "pixels": px, "min_size": 8, "clear_when_full": clear}],
                        global_bits=8))
    print("full table", clear, shots[0][1] == px)
    g = shots = None

# Interlaced rows, for heights that end in each pass.
for h in (1, 2, 3, 5, 9, 17):
    px = pixels(7 * h, 128, h)
    g, shots = play(gif(7, h, [{"rect": (0, 0, 7, h), "pixels": px, "interlace": True}]))
    print("interlaced", h, shots[0][1] == px)

# A frame partly outside the canvas is clipped; transparency keeps what was there (16-bit mode).
base = pixels(10 * 6, 128, 3)
over = pixels(6 * 4, 128, 4)
over[0] = over[5] = 9
g, shots = play(gif(10, 6, [{"rect": (0, 0, 10, 6), "pixels": base, "delay": 4},
                            {"rect": (7, 4, 6, 4), "pixels": over, "delay": 250, "transparent": 9, "local": 7}]),
                use_palette=False)
first, second = shots[0][1], shots[1][1]
inside = [(x, y) for y in range(6) for x in range(10) if 7 <= x and 4 <= y]
print("delays", [d for d, _ in shots], g.duration, g.min_delay, g.max_delay)
print("outside the frame kept", all(second[y * 10 + x] == first[y * 10 + x]
                                    for y in range(6) for x in range(10) if (x, y) not in inside))
print("transparent kept", second[4 * 10 + 7] == first[4 * 10 + 7])
print("frame drawn", [hex(second[y * 10 + x]) for (x, y) in inside])

# An impossible code ends the frame where it stands: earlier pixels are drawn, later ones not.
def raw_codes(codes, min_size):
    acc = nbits = 0
    out = bytearray()
    for c in codes:
        acc |= c << nbits
        nbits += min_size + 1
    out = acc.to_bytes((nbits + 7) // 8, "little")
    return bytes([min_size, len(out)]) + out + b"\x00"


bad = raw_codes([4, 3, 7], 2)  # clear, a pixel, then a code the table cannot have yet
g, shots = play(gif(4, 2, [{"rect": (0, 0, 4, 2), "pixels": [1, 2, 3, 1, 2, 3, 1, 2], "min_size": 2},
                           {"rect": (0, 0, 4, 2), "pixels": [], "data": bad}], global_bits=2))
print("bad code", shots[0][1], shots[1][1])

# A file cut inside its second frame: the frames before it still play, and playing goes round.
data = gif(8, 4, [{"rect": (0, 0, 8, 4), "pixels": pixels(32, 128, 5), "delay": 10},
                  {"rect": (0, 0, 8, 4), "pixels": pixels(32, 128, 6), "delay": 20}])
g, shots = play(data[:-20], frames=4)
print("cut", g.frame_count, [d for d, _ in shots], shots[0][1] == shots[2][1])

for damaged in (b"GIF89a", b"GIF89a" + bytes(7), b"GIF87a\x05\x00\x05\x00\x00\x00\x00\x3b", b"PNG89a" + bytes(20)):
    with open(NAME, "wb") as f:
        f.write(damaged)
    try:
        gifio.OnDiskGif(NAME)
        print("opened")
    except ValueError as e:
        print("ValueError", e)
os.remove(NAME)
