# readline(size) on text streams counts characters and never splits one; on binary
# streams it counts bytes.
import io
import os

text = "h\u00e9llo\n\u20ac\U0001f600x\n\nend"
name = "_io_rls_" + "".join("%02x" % b for b in os.urandom(4)) + ".txt"
with open(name, "w") as f:
    f.write(text)


def lines(f, size):
    out = []
    while True:
        line = f.readline(size)
        if not line:
            return out
        out.append(line)


for size in (-1, 0, 1, 2, 3, 5, 6, 7, 100):
    with open(name) as f:
        from_file = lines(f, size) if size else [f.readline(0), f.readline()]
    s = io.StringIO(text)
    from_mem = lines(s, size) if size else [s.readline(0), s.readline()]
    print(size, from_file == from_mem, from_file)

with open(name, "rb") as f:
    print(f.readline(2), f.readline(1), f.readline(1), f.readline())
b = io.BytesIO(text.encode())
print(b.readline(3), b.readline())
os.remove(name)
