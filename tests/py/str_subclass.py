# Instances of Python subclasses of str and bytes in the native methods, subscripts and
# operators, where they behave as the str or bytes inside them.
class S(str):
    def shout(self):
        return self.upper() + "!"

s = S("hi")
print(repr(s.upper()), s[0], s[0:1], s[-1], s.find("i"), s.split("i"), s.replace("h", "j"), s.startswith("h"), "x" + s, s.encode())
print(s + "x", s * 2, len(s), "h" in s, s == "hi", "hi" == s, "hi" < S("hj"), "-".join([s, s]), s.join(["1", "2"]))
print(repr(s.center(6)), type(s.strip()).__name__, s.partition("h"), s.count("h"), s.index("i"), s.endswith(("x", "i")))
print(str(s), repr(s), "%s|%r" % (s, s), "{}|{!r}".format(s, s), f"{s:>4}", hash(s) == hash("hi"), {s: 1}["hi"])
print(int(S("12")) + 1, float(S("1.5")), sorted([S("b"), "a"]), S(" a b ").split(), list(S("ab")), bytes(s, "utf-8"))
print(s.shout(), isinstance(s, str), type(s + "").__name__, type(s[:]).__name__, S("é")[0], len(S("aé")))
print("ab".find(S("b")), "a-b".split(S("-")), "xhix".strip(S("x")), "hi".replace(S("h"), S("H")), S("ab") in "cabd")

class B(bytes):
    pass

b = B(b"hi")
print(b.upper(), b[0], b[0:1], b[-1], b.find(b"i"), b.split(b"i"), b.replace(b"h", b"j"), b.startswith(b"h"), b"x" + b)
print(b.decode(), len(b), b + b"!", list(b), b.hex(), b == b"hi", b"hi" == b, b"-".join([b, b]), b.join([b"1", b"2"]))
print(str(b, "utf-8"), bytes(b), repr(b), b"i" in b, 104 in b, b.count(b"h"), b.partition(b"i"), type(b.strip()).__name__)
