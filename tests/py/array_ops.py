# array, bytearray and memoryview.
from array import array
a = array("i", [1, -2, 3])
a.append(4); a.extend([5, 6]); a.extend(array("i", [7])); print(a, len(a), a[0], a[-1], a[1:3], list(a))
a[0] = 100; a[1:3] = array("i", [9, 9, 9]); print(a, a + array("i", [0]), len(a * 2), a == array("i", a), a[0:0])
for tc in "bBhHiIqQ":
    x = array(tc, [0, 1, 2]); x[1] = 99; print(tc, x, len(bytes(x)), list(x))
print(array("H", b"\x01\x00\x02\x00"), array("b", b"\xff"), bytes(array("h", [-2, 258])), array("B"), array("f"))
print(array("Q", [2 ** 64 - 1])[0], array("q", [-2 ** 63])[0], array("I", [2 ** 32 - 1])[0], array("i", [-2 ** 31])[0])
ba = bytearray(b"abc")
ba.append(100); ba.extend(b"ef"); ba.extend([103]); ba[0] = 65; ba[1:3] = b"XYZ"; print(ba, len(ba), ba[1], ba[-1], ba[2:4])
print(bytearray(), bytearray(3), bytearray([1, 2]), bytearray("hé", "utf-8"), bytearray(b"x") + b"y", b"y" + bytearray(b"x"))
print(ba.upper(), ba.find(b"Z"), ba.split(b"Y"), ba.decode(), ba.hex(), bytearray.fromhex("41 42"), b"Y" in ba, 90 in ba)
ba2 = bytearray(b"12"); ba2 += b"34"; ba2 *= 2; print(ba2, ba2 == b"12341234", bytearray(b"a") < bytearray(b"b"))
m = memoryview(ba)
print(len(m), m[0], bytes(m[1:3]), m.hex(), bytes(m))
m[0] = 97; m[1:3] = b"xy"; print(ba)
mv = memoryview(b"abc"); print(mv[1], bytes(mv[1:]))
c = memoryview(array("h", [1, 2, 3])); print(c[2], list(c), len(c))
for e in ["array('h', b'abc')", "array('x')", "array('i', [1])[5]", "bytearray('abc')", "array('B', [256])",
          "array('b', [-129])", "array('I', [-1])", "bytearray(3, 4)"]:
    try:
        eval(e)
        print("ok", e)
    except (ValueError, IndexError, TypeError, OverflowError) as exc:
        print(type(exc).__name__)
