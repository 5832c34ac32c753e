# join over iterables other than lists and tuples, of lengths around the number of items
# collected before a list is needed, with bad items and failing iterators at either side.
for n in (0, 1, 31, 32, 33, 64, 100):
    words = ("w%d" % i for i in range(n))
    s = "-".join(words)
    print(n, len(s), s[:12], s[-8:], b",".join(bytes([65 + i % 26]) for i in range(n))[-5:])
    print(len("".join(map(str, range(n)))), "".join(iter(["ab"] * n)).count("ab"), ":".join(set(["x"] * n)))

for bad_at in (0, 5, 31, 32, 40):
    try:
        " ".join("a" if i != bad_at else i for i in range(50))
    except TypeError as e:
        print(bad_at, type(e).__name__)


def failing(k):
    for i in range(k):
        yield str(i)
    raise KeyError(k)


for k in (3, 32, 33, 40):
    try:
        ",".join(failing(k))
    except KeyError as e:
        print("KeyError", e)

# A long line built with += and joins of growing sizes keep their text.
line = ""
for i in range(300):
    line += "%d," % i
    if len(line) > 150:
        print(len(line), line[:6], line[-6:], " ".join(x for x in line.split(",") if x)[-9:])
        line = line[75:]
