# In-memory streams where this system differs: an integer argument is a capacity, and a
# closed stream refuses seek and tell instead of touching the released buffer.
from io import BytesIO, StringIO
print(BytesIO(10).getvalue(), StringIO(4).getvalue() == "")
s = StringIO("abc")
s.close()
for op in (lambda: s.seek(0, 2), lambda: s.tell(), lambda: s.getvalue(), lambda: s.write("x")):
    try:
        op()
    except ValueError as e:
        print("ValueError", e)
s.close()
print("closed twice")
try:
    BytesIO(b"ab").seek(-1)
except OSError as e:
    print("OSError", e.errno)
