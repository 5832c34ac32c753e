# bytes: construction, indexing, operators and the shared text methods.
print(bytes(), bytes(3), bytes([1, 2, 255]), bytes(b"ab"), bytes(bytearray(b"cd")), bytes("é", "utf-8"), bytes(range(3)))
b = b"hello world"
print(len(b), b[0], b[-1], b[1:4], b[-3:], b[:0], list(b[:3]), b"lo" in b, 111 in b, b"x" in b, b + b"!", b"" + b, b * 2, 0 * b)
print(b.find(b"o"), b.rfind(b"o"), b.index(b"w"), b.count(b"l"), b.split(), b.split(b"o"), b.rsplit(b" ", 1), b.replace(b"l", b"L", 2))
print(b.upper(), b.startswith(b"he"), b.endswith((b"x", b"ld")), b"  x ".strip(), b"a,b".partition(b","), b"-".join([b"a", bytearray(b"b")]))
print(b.decode(), b"caf\xc3\xa9".decode("utf-8"), b.hex(), b.isalpha(), b"123".isdigit(), b"ab" < b"b", b"ab" == b"ab", b"a" == "a")
print(b"\x00\x7f\x80'\"\\\t\n\r", b"it's", b'"', repr(b"x"), str(b"y"), hash(b"abc") == hash(b"abc"))
print(b == bytearray(b"hello world"), bytearray(b"x") == b"x", b"%d%s" % (1, b"z"), b"%c%c|%3c" % (b"z", 65, b"q"))
for i in [5, "x"]:
    try:
        b"a"[i]
    except (IndexError, TypeError) as e:
        print(type(e).__name__)
