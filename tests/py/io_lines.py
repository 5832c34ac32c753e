# readlines on in-memory streams and writelines on files and in-memory streams, as on files.
import io
import os

name = "_io_lines_" + "".join("%02x" % b for b in os.urandom(4)) + ".txt"
s = io.StringIO("a\nb\n\nc")
print(s.readlines(), s.readlines())
s = io.StringIO(); s.writelines(["x\n", "y", "\u00e9"]); s.writelines(iter(())); print(repr(s.getvalue()))
b = io.BytesIO(b"1\n2\n"); print(b.readlines()); b.writelines([b"3", bytearray(b"4")]); print(b.getvalue())
with open(name, "w") as f:
    print(f.writelines(["one\n", "two\n"]), f.writelines(l for l in ["three\n"]))
with open(name) as f: print(f.readlines())
try:
    io.StringIO().writelines([1])
except TypeError: print("TypeError")
os.remove(name)
