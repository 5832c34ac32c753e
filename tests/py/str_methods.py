# str methods that agree with CPython: searching, splitting, stripping, replacing, joining.
s = "hello world, hello there"
for args in [("hello",), ("hello", 1), ("hello", 1, 20), ("xyz",), ("",), ("", 30), ("o", -5), ("o", 0, -100)]:
    print("find", args, s.find(*args), s.rfind(*args), s.count(*args))
for args in [("hello",), ("there",), ("hello", 5)]:
    print("index", args, s.index(*args), s.rindex(*args))
for f in (s.index, s.rindex):
    try:
        f("nope")
    except ValueError:
        print("ValueError")

cases = ["", "a", "  a  b  ", "a,b,,c", "\t x\ny \r", "a b c d"]
for c in cases:
    print(repr(c), c.split(), c.split(" "), c.split(","), c.split(None, 1), c.split(" ", 2), c.rsplit(" ", 1), c.rsplit(","))
print("a,b".split(",", 0), "a,b,c".rsplit(",", 1), "a b".split(maxsplit=1), "axbxc".split(sep="x"))
for c in ["", "a\nb", "a\r\nb\rc\n", "\n\n", "x\n"]:
    print(repr(c), c.splitlines(), c.splitlines(True))

for c in ["  x  ", "xxhixx", "", "   ", "\t\nab\n"]:
    print(repr(c.strip()), repr(c.lstrip()), repr(c.rstrip()), repr(c.strip("x")), repr(c.lstrip("xh")), repr(c.rstrip(" x")))

for args in [("l", "L"), ("l", "L", 2), ("l", "L", 0), ("l", "L", -1), ("", "-"), ("", "-", 2), ("hello", ""), ("zz", "y")]:
    print("replace", args, "hello".replace(*args))

for sep in [",", "ll", "x", "o"]:
    print(sep, "hello,world".partition(sep), "hello,world".rpartition(sep))

print(", ".join(["a", "b", "c"]), "".join([]), "-".join("abc"), "+".join(("x",)), "/".join(x for x in ["p", "q"]))
for p in ["he", ("x", "he"), "lo", ("lo", "x"), ""]:
    print(p, "hello".startswith(p), "hello".endswith(p), "hello".startswith(p, 1), "hello".endswith(p, 0, 4))

for c in ["abc", "ABC", "aBc", "123", "", " \t", "a1", "A1!", "hello world"]:
    print(repr(c), c.upper(), c.lower(), c.isspace(), c.isalpha(), c.isdigit(), c.isupper(), c.islower())

print("ab" * 3, 3 * "ab", "ab" * 0, "ab" * -2, "x" + "y", "" + "z")
print("ell" in "hello", "" in "abc", "z" in "abc", "abc" < "abd", "abc" < "ab", "b" > "abc", "a" <= "a", "ab" >= "b")
print(str(), str(12), str("x"), str(b"ab", "utf-8"), str(bytearray(b"cd"), "utf-8"), "héllo".encode())
for bad in ['"a".find(1)', '"a" + 1', '1 in "a"', '"a".startswith(1)', '",".join([1])', '"a".split("")', '"a".partition("")']:
    try:
        eval(bad)
    except (TypeError, ValueError) as e:
        print(type(e).__name__)
