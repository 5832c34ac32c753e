# Files opened for appending: the position starts at the end and every write lands there.
import os

name = "_fs_append_" + "".join("%02x" % b for b in os.urandom(4)) + ".txt"
with open(name, "w") as f:
    f.write("0123456789")
with open(name, "a") as f:
    print(f.tell())
with open(name, "a+") as f:
    print(f.tell(), repr(f.read()), f.seek(0), f.read(3))
    f.write("END")
    print(f.tell(), f.seek(2), f.write("X"), f.tell())
with open(name, "ab") as f:
    f.seek(0)
    f.write(b"!")
print(open(name).read())
os.remove(name)
