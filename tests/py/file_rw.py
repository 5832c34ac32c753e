# open() and file objects on the script's folder: modes, reads, writes, seeks, lines.
import os

name = "_file_rw_" + "".join("%02x" % b for b in os.urandom(4)) + ".txt"

with open(name, "w") as f:
    print(f.write("first line\nsecond\n"), f.write(""), f.write("third"))
print(f.read if False else "closed by with")

with open(name) as f:
    print(repr(f.readline()), repr(f.read(3)), repr(f.read()), repr(f.read()))
with open(name) as f:
    print(f.readlines())
with open(name) as f:
    print([line for line in f])

with open(name, "a") as f:
    f.write("\nappended")
print(open(name).read().split("\n"))

with open(name, "rb") as f:
    print(f.read(5), f.tell(), f.seek(-3, 2), f.read(), f.seek(1), f.read(4), f.seek(2, 1), f.read(2))
    buf = bytearray(4)
    f.seek(0)
    print(f.readinto(buf), buf)

with open(name, "r+b") as f:
    f.seek(6)
    f.write(b"LINE")
    f.seek(0)
    print(f.read(12))

with open(name, "wb") as f:
    print(f.write(bytes(range(256)) * 4))
with open(name, "rb") as f:
    data = f.read()
    print(len(data), data[255], data[256], data[-1])

# "x" refuses an existing file; "w" truncates.
try:
    open(name, "x")
except OSError as e:
    print("x", e.errno)
open(name, "w").close()
print(os.stat(name)[6], open(name).read() == "")

for mode in ("rw", "rr", "r++", "bt", "z", "", "wb+"):
    try:
        open(name, mode).close()
        print(mode, "ok")
    except ValueError:
        print(mode, "ValueError")

try:
    open(name + ".missing")
except OSError as e:
    print("missing", e.errno)

os.remove(name)
print(name in os.listdir())
