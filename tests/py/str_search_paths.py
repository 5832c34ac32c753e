# Substring search under find/rfind/index/count/split/replace/partition/in, for str, bytes
# and bytearray: needles whose first byte recurs in the text, matches at both ends, overlaps,
# needles longer than the text, empty needles, multi-byte characters and start/end bounds.
texts = ["", "a", "aaaa", "abababa", "xabcabcx", "abc", "\u20acx\u20ac\u20acy\u20ac", "na\u00efve na\u00efvet\u00e9"]
needles = ["", "a", "aa", "aba", "abc", "x", "cx", "\u20ac", "\u20ac\u20ac", "\u20acy", "\u00efve", "zzzzzzzzzzzz"]

for t in texts:
    for n in needles:
        row = [t.find(n), t.rfind(n), t.count(n), n in t, t.split(n) if n else None,
               t.rsplit(n) if n else None, t.rsplit(n, 1) if n else None, t.split(n, 1) if n else None,
               t.replace(n, "<>"), t.replace(n, "", 1), t.partition(n) if n else None,
               t.rpartition(n) if n else None, t.find(n, 1), t.rfind(n, 0, -1), t.count(n, 1, -1)]
        for name in ("index", "rindex"):
            try:
                row.append(getattr(t, name)(n))
            except ValueError as e:
                row.append(str(e))
        print(repr(t), repr(n), row)

for t in [b"", b"a\x00a\x00", b"abababa", b"\xff\xfe\xff"]:
    for n in [b"", b"a", b"aba", b"\x00a", b"\xff", b"\xfe\xff"]:
        ba = bytearray(t)
        print(t, n, t.find(n), t.rfind(n), t.count(n), n in t, t.replace(n, b"-"), ba.find(n), ba.rfind(n),
              ba.count(n), t.split(n) if n else None, t.rsplit(n) if n else None)
    print(t.find(0), t.rfind(255), t.count(97), 97 in t)

# Stripping white space, and characters of a given set, around multi-byte characters.
for t in ["", " ", " \t\n\r\x0b\x0c ", "  a b  ", "\u20ac  ", "  \u20ac", "\tx\u20ac\n", "abc"]:
    print(repr(t.strip()), repr(t.lstrip()), repr(t.rstrip()), repr(t.strip(" \u20ac")), repr(t.rstrip("\u20ac")))
print(b"  ab \n".strip(), bytearray(b"\t ab ").lstrip(), b"xxaxx".strip(b"x"))

# Case rewriting leaves bytes beyond ASCII as they are.
for t in ["", "hello World", "\u20ac-abc DEF_9", "mIxEd \u20ac CaSe", "a1b2"]:
    print(t.upper(), t.lower(), t.swapcase(), t.title(), t.capitalize(), len(t.upper()))
print(b"ab\xffCD".upper(), bytearray(b"ab\xffCD").lower(), b"ab cd".title())
