# This system's own MessagePack choices: signed integer forms only, single-precision floats,
# no encoding for integers beyond the small-int range, the hook rules, ExtType and the errors.
import io
import msgpack
from msgpack import ExtType


def packed(v, **kw):
    s = io.BytesIO()
    msgpack.pack(v, s, **kw)
    return s.getvalue().hex()


def unpacked(hx, **kw):
    return msgpack.unpack(io.BytesIO(bytes.fromhex(hx)), **kw)


def attempt(fn, *args, **kw):
    try:
        print(fn(*args, **kw))
    except Exception as e:
        print(type(e).__name__, e)


for v in [-32, -31, 128, 255, 256, 32767, 32768, 65536, 2**30 - 1, 0.1, 1e30, -0.0]:
    print(v, packed(v))
for v in [2**30, 2**40, -(2**31), 1 + 2j, {1, 2}, object()]:
    attempt(packed, v)

# unpack keeps doubles in single precision and ext codes as signed bytes, without a range check.
for hx in ["cb3fb999999999999a", "d4ff01", "d5800102", "c1", "92c1", "", "9201", "d101", "a3ab",
           "a2fffe", "ddffffffff", "c6ffffffff78", "dbffffffff61", "c8ffff01"]:
    attempt(unpacked, hx)
attempt(unpacked, "9291019190", use_list=False)


class Thing:
    def label(self, obj):
        return "thing"


def outer():
    tag = "closure"

    def f(obj):
        return tag
    return f


attempt(packed, Thing())
attempt(packed, Thing(), default=lambda o: "lambda")
attempt(packed, Thing(), default=Thing().label)
attempt(packed, Thing(), default=outer())
# What default returns is packed without default.
attempt(packed, Thing(), default=lambda o: Thing())
attempt(packed, [1, Thing()], default=lambda o: [o.__class__.__name__])
for hook in [str, len, 5, Thing]:
    attempt(packed, Thing(), default=hook)
    attempt(unpacked, "01", ext_hook=hook)
attempt(unpacked, "d40561", ext_hook=lambda code, data: [code, data])
attempt(unpacked, "01", ext_hook=None)

e = ExtType(5, b"ab")
print(e, e.code, e.data, e == ExtType(5, b"ab"), e == ExtType(6, b"ab"), e == (5, b"ab"))
e.code = 0
e.data = bytearray(b"xyz")
print(e, packed(e))
attempt(setattr, e, "code", 128)
attempt(setattr, e, "code", -1)
print(e.code)
for args in [(128, b""), (-1, b""), (0,), ("1", b"")]:
    attempt(ExtType, *args)
attempt(packed, ExtType(1, 5))

attempt(msgpack.pack, 1, 5)
attempt(msgpack.unpack, b"\x01")
attempt(msgpack.pack, 1)
attempt(msgpack.unpack, io.BytesIO(b"\x01"), 2)
