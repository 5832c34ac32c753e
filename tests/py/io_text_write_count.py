# write() on text streams returns the characters written, binary streams the bytes;
# io.open is the built-in open.
import io
import os
import sys

name = "_io_twc_" + "".join("%02x" % b for b in os.urandom(4)) + ".txt"
texts = ["", "plain", "h\u00e9\u20ac", "\U0001f600x", "\u00e9" * 300]

with io.open(name, "w") as f:
    print(io.open is open, [f.write(t) for t in texts])
with open(name, "rb") as f:
    data = f.read()
print(len(data), data.decode() == "".join(texts))
with open(name, "wb") as f:
    print([f.write(t.encode()) for t in texts])
with open(name, "a") as f:
    print(f.write("\u20ac\n"), f.tell())
with open(name) as f:
    print(len(f.read()))
os.remove(name)

s = io.StringIO()
print([s.write(t) for t in texts], len(s.getvalue()))
s = io.StringIO("abc\u00e9")
s.seek(0, 2)
print(s.write("\u20ac"), s.getvalue())
b = io.BytesIO()
print([b.write(t.encode()) for t in texts])
n = sys.stdout.write("\u00e9\u20ac\n")
print(n)
