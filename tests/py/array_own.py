# Where this system's arrays deliberately differ: 4-byte 'l', raw-buffer + and extend (whole
# items only), step-1 slices, typecode 'e' holding half-precision floats, and its messages.
from array import array
print(len(bytes(array("l", [1]))), len(bytes(array("L", [1]))), array("h", [1]) + b"\x02\x00", array("e", [1.5, -2, 65504, 1e9]))
x = array("i"); x.extend(b"\x01\x00\x00\x00"); print(x)
ba = bytearray(b"abcdef"); m = memoryview(ba)
ba.extend(b"g" * 100)
print(bytes(m[0:3]), len(m))
big = bytearray(b"xy"); v = memoryview(big)[0:2]; big[0:2] = b""
for e in ["v[0]", "v[1] = 1", "bytes(v)"]:
    try:
        exec(e)
        print("ok", e)
    except Exception as exc:
        print(type(exc).__name__, exc)
for e in ["array('h', b'abc')", "array('i').extend(b'abcde')", "array('i', [1]) + b'abc'", "array('x')", "array('zz')",
          "array('i', [1])[5]", "bytearray('abc')", "bytearray(3, 4)", "array('B', [256])", "array('I', [-1])",
          "bytearray(b'a')[::2]", "memoryview(b'ab')[0] = 1", "memoryview(b'abc').cast('h')",
          "array('h', [1]) == array('i', [1])", "array('f', [1]) == array('f', [1])", "array('b', [1]) < array('b', [2])",
          "bytearray(b'ab')[0:1] = [1]", "memoryview(bytearray(b'ab'))[0:2] = b'a'", "1 in array('i', [1])"]:
    try:
        exec(e)
        print("ok", e)
    except Exception as exc:
        print(type(exc).__name__, exc)
print(array("B", [1, 2]) < array("B", [1, 3]), bytearray(b"b") > bytearray(b"a"), "x" in array("i", [1]))
