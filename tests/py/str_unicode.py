# str is indexed by code point: indexing, slicing, length, search positions and repr.
s = "héllo wörld €"
print(len(s), len(s.encode()), s[1], s[-1], s[-2], s[1:4], s[-5:], s[:-3], s[100:], s[-100:2])
print(s.find("ö"), s.rfind("l"), s.index("€"), s.find("l", 3), s.count("l", 2, 9), s.find("o", -6))
print([c for c in "aé€😀"], list("xy"), len("😀"), "😀"[0], "aé€😀"[::1])
print("é" in s, s.startswith("hé"), s.endswith("€", 0, 13))
for t in ["it's", 'say "hi"', "both ' and \"", "\x7f\x00\x1f", "tab\tnl\ncr\r", "é\u00a0\u00ad", "\\", "\u2028x\u200f", "\U0001ffff"]:
    print(repr(t))
for i in [3, -4, "x"]:
    try:
        "abc"[i]
    except (IndexError, TypeError) as e:
        print(type(e).__name__)
print("x😀y".split("😀"), " é ".strip(), "ééé".strip("é"), "aéb".replace("", "-"), "€".join("ab"))
