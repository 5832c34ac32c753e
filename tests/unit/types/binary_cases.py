#!/usr/bin/env python3
# Byte-order cases for the binary-value tests, from CPython's struct module: one line per
# value, "mode type kind value hex" with kind i (integer) or f (float).
import struct

INTS = {
    "b": [0, 1, -1, 127, -128, 100],
    "B": [0, 1, 255, 128, 77],
    "h": [0, -1, 32767, -32768, 258, -2],
    "H": [0, 65535, 258, 40000],
    "i": [0, -1, 2 ** 31 - 1, -2 ** 31, 2 ** 30, -(2 ** 30) - 1, 123456789],
    "I": [0, 2 ** 32 - 1, 2 ** 31, 2 ** 30, 305419896],
    "l": [0, -1, 2 ** 31 - 1, -2 ** 31],
    "L": [0, 2 ** 32 - 1, 7],
    "q": [0, -1, 1, 2 ** 63 - 1, -2 ** 63, 2 ** 40 + 3, -(2 ** 33), 2 ** 30],
    "Q": [0, 1, 2 ** 64 - 1, 2 ** 63, 2 ** 40 + 3, 2 ** 30 - 1],
}
# Floats that single precision (less its two lowest bits) holds exactly.
FLOATS = {"f": [0.0, 1.5, -2.25, 2.0 ** 40, 3.0517578125e-05], "d": [0.0, -0.25, 1.5, -2.0 ** 100, 6.103515625e-05],
          "e": [0.0, 1.0, -2.0, 65504.0, 0.5, 2.0 ** -24, 2.0 ** -14, 1.5]}

for mode in "<>":
    for t, vals in INTS.items():
        for v in vals:
            print(mode, t, "i", v, struct.pack(mode + t, v).hex())
    for t, vals in FLOATS.items():
        for v in vals:
            print(mode, t, "f", repr(v), struct.pack(mode + t, v).hex())
