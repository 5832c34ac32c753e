# struct: record sizes, packing and unpacking in every byte order, compared with CPython.
import struct

STANDARD = "bBhHiIlLqQefd"

# Sizes of each type in the standard modes, and native alignment (the native "l" differs
# between machines, so it is left out there).
print([struct.calcsize(m + t) for m in "<>!=" for t in STANDARD + "x"])
for fmt in ["@bi", "@ib", "@b2h", "@bq", "@bd", "@be", "@hbi", "@3b2i", "bhbi", "<bi",
            "3s", "0s", "s", "10x", "4s2x3b", "", "<", "@"]:
    print(repr(fmt), struct.calcsize(fmt))

# The edges of each integer range in both byte orders, and back.
EDGES = [("b", -128, 127), ("B", 0, 255), ("h", -32768, 32767), ("H", 0, 65535),
         ("i", -2**31, 2**31 - 1), ("I", 0, 2**32 - 1), ("l", -2**31, 2**31 - 1),
         ("L", 0, 2**32 - 1), ("q", -2**63, 2**63 - 1), ("Q", 0, 2**64 - 1)]
for t, lo, hi in EDGES:
    for m in "<>":
        for v in (lo, hi, 0, 1, -1 if lo < 0 else 2):
            b = struct.pack(m + t, v)
            print(m + t, v, b.hex(), struct.unpack(m + t, b)[0] == v)

# Floats that single precision holds exactly.
for t in "efd":
    for m in "<>":
        for v in (0.0, 1.0, -2.5, 0.5, 1024.0, float("inf"), -float("inf")):
            b = struct.pack(m + t, v)
            print(m + t, v, b.hex(), struct.unpack(m + t, b)[0])
print(struct.pack("<e", 65504.0).hex(), struct.pack("<e", 2.0 ** -14).hex(), struct.pack("<f", 3).hex())

# Several values, strings and padding.
rec = struct.pack("<hBx3s2xq", -2, 200, b"abcdef", 2**40)
print(rec, struct.unpack("<hBx3s2xq", rec))
print(struct.pack(">2h3s", 1, 2, b"ab"), struct.pack("5s", b"ab"), struct.pack("0s", b"ab"))
print(struct.pack("2x"), struct.pack("3B", 1, 2, 3), struct.unpack("3B", b"\x01\x02\x03"))
print(struct.pack("@bi", 1, 2), struct.unpack("@bi", bytes(range(8))))
print(struct.pack("!I", 0xDEADBEEF), struct.unpack("!I", b"\xde\xad\xbe\xef"))
print(struct.unpack("<4sb", bytearray(b"wxyz\xff")), struct.unpack("<H", memoryview(b"\x01\x02")))

# Records inside bigger buffers, at positive and negative offsets.
buf = bytearray(12)
struct.pack_into("@bi", buf, 1, 1, 2)
print(buf)
struct.pack_into("<h", buf, -2, 0x1234)
struct.pack_into(">h", buf, 0, -2)
print(buf, struct.unpack_from("<h", buf, -2), struct.unpack_from(">h", buf))
print(struct.unpack_from("<h", b"\x00\x01\x02", offset=-2), struct.unpack_from("<h", b"\x00\x01\x02", 1))
print(struct.unpack_from("<bb", buffer=b"\x01\x02\x03"), struct.unpack_from("<b", b"\x05", offset=0))
