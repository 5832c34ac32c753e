# struct behaviour of this system: its messages, buffer-size errors, half-precision rounding,
# zero counts without alignment, "=" as standard little-endian, and the native "l" of 4 bytes.
import struct

def attempt(fn, *args, **kw):
    try:
        print(fn(*args, **kw))
    except Exception as e:
        print(type(e).__name__, e)

for fmt in ["@b0i", "@l", "@bl", "=bi", "=s", "b i", "3", "2z", "<?", "@P", "\x01",
            "99999999999999999999b", "300000000q", "1073741823x", "bad"]:
    attempt(struct.calcsize, fmt)
attempt(struct.calcsize, 5)

for args in [("<h", 40000), ("<h", -32769), ("<H", -1), ("<B", 256), ("<I", 2**31), ("<i", 2**31),
             ("<Q", -1), ("<q", 2**63), ("<I", 2**32), ("<hh", 1), ("<h", 1, 2), ("<h",),
             ("2x3s", b"a"), ("<f", "x"), ("<b", 1.5), ("s", 5), ("=h", 1), ("<e", 65520.0),
             ("<e", -1e6), ("<e", 1e-8), ("<e", 2.0 ** -24), ("<e", float("nan")), ("<d", 0.1)]:
    attempt(struct.pack, *args)

for args in [("<h", b"abc"), ("<h", b"a"), ("<e", b"\x01\x00"), ("<e", b"\x00\x7c"), ("<e", b"\x00\x3c"),
             ("<2h", b"\x01\x00\x02\x00", 5), ("<h", 5), ("<h", "ab"), ("@b0i", b"\x07")]:
    attempt(struct.unpack, *args)

for kw in [dict(offset=-2), dict(offset=-3), dict(offset=-4), dict(offset=2), dict(offset=3), dict(offset=4),
           dict(offset="x")]:
    attempt(struct.unpack_from, "<h", b"\x00\x01\x02", **kw)
attempt(struct.unpack_from, format="<bb", buffer=b"\x01\x02\x03", offset=1)
attempt(struct.unpack_from, "<b")
attempt(struct.unpack_from, "1000000000b", b"\x00")

buf = bytearray(4)
for off in [-5, -4, 2, 3, 4, 5]:
    attempt(struct.pack_into, "<h", buf, off, 0x1234)
print(buf)
attempt(struct.pack_into, "<h", b"ab", 0, 1)
attempt(struct.pack_into, "<h", buf, "0", 1)
# Value errors leave what was written before them; size errors write nothing.
buf = bytearray(4)
attempt(struct.pack_into, "<bbb", buf, 0, 1, 2)
attempt(struct.pack_into, "<bb", buf, 0, 7, 300)
attempt(struct.pack_into, "<5b", buf, 0, 9, 9, 9, 9, 9)
print(buf)
buf = bytearray(12)
struct.pack_into("@bi", buf, 1, 1, 2)
print(buf)
