#!/usr/bin/env python3
# Float-formatting cases: random single-precision values formatted by CPython with correct
# rounding of their exact value. One line per case: "hexbits fmt prec text". Only cases
# with at most 9 significant digits are listed (beyond that this system writes zeros).
import random
import struct

random.seed(7)
out = []
while len(out) < 3000:
    r = random.random()
    if r < 0.4:
        bits = random.getrandbits(32)
    else:
        f = random.choice([random.uniform(-1000, 1000), random.uniform(-1, 1), 10 ** random.uniform(-12, 12)])
        bits = struct.unpack("<I", struct.pack("<f", f))[0]
    if (bits >> 23) & 0xFF == 0xFF:
        continue
    f = struct.unpack("<f", struct.pack("<I", bits))[0]
    fmt = random.choice("efgEG")
    prec = random.randint(0, 8)
    text = ("%." + str(prec) + fmt) % f
    if fmt == "f":
        digits = len(text.lstrip("-").replace(".", "").lstrip("0"))
        if abs(f) >= 1e20 or digits > 9:
            continue
    out.append("%08x %s %d %s" % (bits, fmt, prec, text))
print("\n".join(out))
