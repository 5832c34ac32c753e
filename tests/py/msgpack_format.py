# MessagePack bytes for the values whose encoding this system shares with the reference
# encoder (CPython's msgpack package, which stands in for the module under CPython), and
# decoding of every header kind the reference writes.
import io
import sys
from collections import OrderedDict

if sys.implementation.name == "cpython":
    sys.path.append("/usr/lib/python3/dist-packages")
    import msgpack as ref

    ExtType = ref.ExtType

    def pack(obj, stream, default=None):
        stream.write(ref.packb(obj, use_single_float=True, default=default))

    def unpack(stream, ext_hook=None, use_list=True):
        return ref.unpackb(stream.read(), ext_hook=ext_hook or ref.ExtType, use_list=use_list,
                           strict_map_key=False)
else:
    from msgpack import ExtType, pack, unpack


def packed(v, **kw):
    s = io.BytesIO()
    pack(v, s, **kw)
    return s.getvalue()


def unpacked(data, **kw):
    return unpack(io.BytesIO(data), **kw)


def show(v):
    if isinstance(v, ExtType):
        return "ext(%d, %r)" % (v.code, v.data)
    if isinstance(v, (list, tuple)):
        inner = ", ".join(show(x) for x in v)
        return ("[%s]" if isinstance(v, list) else "(%s)") % inner
    if isinstance(v, dict):
        return "{" + ", ".join(show(k) + ": " + show(v[k]) for k in sorted(v, key=repr)) + "}"
    return repr(v)


values = [0, 1, 127, -1, -31, -33, -128, -129, -32768, -32769, -(2**30) + 1,
          None, True, False, 0.0, 1.5, -2.25, 1024.0, float("inf"),
          "", "a", "x" * 31, "x" * 32, "y" * 255, "y" * 256, "caf\u00e9 \u20ac",
          b"", b"\x01", bytes(range(256)), bytearray(b"ab"),
          [], [1, 2], list(range(15)), list(range(16)), (1, "t"), [[[]], [[1]]],
          {}, {"k": "v"}, OrderedDict((str(i), i) for i in range(15)),
          OrderedDict((str(i), i) for i in range(16)), {"nested": {"list": [None, {"x": -5}]}},
          ExtType(5, b"ab"), ExtType(0, b"x"), ExtType(1, b"abcd"), ExtType(2, b"8bytes!!"),
          ExtType(127, bytes(16)), ExtType(3, b""), ExtType(4, b"abc"), ExtType(9, bytes(300))]
for v in values:
    b = packed(v)
    print(show(v)[:48], len(b), b[:8].hex(), b[-4:].hex(), show(unpacked(b))[:48])


class Point:
    def __init__(self, x, y):
        self.x = x
        self.y = y


print(packed([Point(1, 2), Point(3, 4)], default=lambda p: [p.x, p.y]).hex())
print(packed({"p": Point(-40, 300)}, default=lambda p: ExtType(7, bytes([p.x & 255, p.y & 255]))).hex())

# Headers the reference writes and this system decodes: unsigned and 64-bit integers,
# doubles, every length width of str, bin, ext, array and map.
for hx in ["cc80", "ccff", "cd0100", "cdffff", "ce00010000", "ceffffffff", "cf0000000100000000",
           "cfffffffffffffffff", "d3ffffffffffffffff", "d38000000000000000", "d0e0", "e0",
           "cb3ff8000000000000", "cbc004000000000000", "ca3f800000",
           "d90568656c6c6f", "da0002686a", "db00000002686b", "c40101", "c5000161", "c60000000162",
           "c70305616263", "c8000106ff", "c900000001077a", "d47f01", "d5000102",
           "dc0002c0c3", "dd00000001c2", "de0001a16b01", "df00000001a16b02", "82a16101a16202",
           "9391019190c0"]:
    print(hx, show(unpacked(bytes.fromhex(hx))))

print(show(unpacked(bytes.fromhex("9291019190"), use_list=False)))
print(show(unpacked(bytes.fromhex("81a16b9201d40561"), use_list=False)))
print(show(unpacked(bytes.fromhex("92d40561c70203ffff"), ext_hook=lambda code, data: (code, data))))

# Several values one after another in one stream.
s = io.BytesIO()
for v in [1, "two", [3]]:
    pack(v, s)
print(s.getvalue().hex())
