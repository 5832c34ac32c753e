# Inputs of the zlib suite: the original bytes of every stream in _zlib_data/, made by a small
# deterministic generator that gives the same bytes under CPython and on the board, and the
# list of streams with the wbits that opens each container.

WORDS = (b"the quick brown fox jumps over lazy dog board flash drive reload prompt "
         b"console pixel audio sample buffer stream block window header").split()


def lcg(seed):
    x = seed
    while True:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        yield x >> 8


def text(n, seed):
    g = lcg(seed)
    out = bytearray()
    while len(out) < n:
        out += WORDS[next(g) % len(WORDS)]
        out += b"\n" if next(g) % 11 == 0 else b" "
    return bytes(out[:n])


def noise(n, seed):
    g = lcg(seed)
    return bytes(next(g) & 0xFF for _ in range(n))


def mixed(n, seed):
    # Runs, text and noise in turn: every block type and long back references.
    g = lcg(seed)
    out = bytearray()
    while len(out) < n:
        k = next(g) % 3
        if k == 0:
            out += bytes([next(g) & 0xFF]) * (next(g) % 700)
        elif k == 1:
            out += text(next(g) % 900, next(g))
        else:
            out += noise(next(g) % 300, next(g))
    return bytes(out[:n])


# In a fixed order (a dict's order is not something to lean on here).
NAMES = ("empty", "one", "text", "noise", "mixed", "runs")
ORIGINALS = {
    "empty": lambda: b"",
    "one": lambda: b"A",
    "text": lambda: text(12000, 1),
    "noise": lambda: noise(3000, 2),
    "mixed": lambda: mixed(16000, 3),
    "runs": lambda: b"\x00" * 40000 + b"\xff" * 300,
}

# Level 0 (stored blocks) only where the original is small enough to keep in the tree.
LEVELS = {"empty": (0, 1, 6, 9), "one": (0, 1, 6, 9), "text": (0, 1, 6, 9), "noise": (0, 1, 6, 9),
          "mixed": (1, 6, 9), "runs": (1, 6, 9)}

# (stream file, original, wbits): zlib streams open with 0 to 15, gzip with 16 and above,
# raw DEFLATE below 0.
STREAMS = []
for _name in NAMES:
    for _level in LEVELS[_name]:
        STREAMS.append(("%s.%d.z" % (_name, _level), _name, 15))
        STREAMS.append(("%s.%d.raw" % (_name, _level), _name, -15))
    STREAMS.append(("%s.fixed.raw" % _name, _name, -15))
    STREAMS.append(("%s.rle.z" % _name, _name, 15))
    STREAMS.append(("%s.py.gz" % _name, _name, 31))
    for _level in (1, 6, 9):
        STREAMS.append(("%s.tool%d.gz" % (_name, _level), _name, 31))
STREAMS.append(("text.small_window.z", "text", 15))
STREAMS.append(("mixed.headers.gz", "mixed", 31))


def stream(name):
    with open("_zlib_data/" + name, "rb") as f:
        return f.read()
