# io.StringIO and io.BytesIO through the stream methods.
from io import StringIO, BytesIO
print(StringIO("abc").read(), BytesIO(b"abc").read(2))
s = StringIO("abc")
s.write("X")
print(s.getvalue(), s.tell())
b = BytesIO()
b.seek(3)
b.write(b"x")
print(b.getvalue())
print(BytesIO(bytearray(b"hi")).read())
s = BytesIO(b"hello")
s.seek(2)
print(s.seek(-5, 1), s.read(2), s.seek(0, 2), s.read())
try:
    s.seek(-1)
except (OSError, ValueError):
    print("negative seek refused")
with StringIO() as s:
    s.write("in")
try:
    s.read()
except ValueError as e:
    print("ValueError", e)
for line in StringIO("a\nb\n"):
    print(repr(line))
s = StringIO()
print(1, 2, file=s)
print(repr(s.getvalue()))
s = StringIO("l1\nl2\nl3")
print(s.readline(), s.readline(), s.read())
class Sub(StringIO):
    pass
u = Sub("sub")
print(u.read())
