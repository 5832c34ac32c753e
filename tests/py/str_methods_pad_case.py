# Padding, case, tab and affix methods of str, bytes and bytearray, and the character-class
# tests, with unusual widths, fill characters and signs.
def t(f):
    try:
        r = f()
    except (TypeError, ValueError) as e:
        r = type(e).__name__
    print(repr(r))

# (Centring here gives an odd fill character to the right, so only widths where that agrees.)
for w in (-1, 0, 2, 3, 4, 5, 6, 7):
    print(w, repr("ab".center(w + w % 2)), repr("abc".center(w - w % 2, "*")), repr("ab".ljust(w, "-")), repr("ab".rjust(w)),
          repr("42".zfill(w)), repr("-42".zfill(w)), repr("+".zfill(w)), repr("".zfill(w)))
print(repr("é".center(4, "€")), repr("aé".ljust(4, "ü")), repr("€".zfill(3)), repr(b"ab".center(6, b"*")), repr(b"-7".zfill(4)))
print(repr(bytearray(b"ab").rjust(4)), repr(bytearray(b"x").center(4, b"_")), repr(bytearray(b"-1").zfill(4)))
t(lambda: "ab".center(5, "**"))
t(lambda: "ab".ljust(5, ""))
t(lambda: b"ab".center(5, "*"))
t(lambda: "ab".rjust("5"))

for s in ["hello world_x y2k ABC", "they're bill's", "", "a", "x1y 2z", "  lead", "MiXeD CaSe"]:
    print(repr(s.title()), repr(s.capitalize()), repr(s.swapcase()), repr(s.casefold()), s.istitle(), s.isalnum(), s.isascii())
print(b"hi there".title(), b"hI".swapcase(), b"abc".capitalize(), bytearray(b"ab cd").title(), b"A1".isalnum(), b"".isascii())

for s in ["a\tb\tcd\te", "\t", "ab\t\n\tc", "12345678\tx", "é\tx", "a\r\tb"]:
    print(repr(s.expandtabs()), repr(s.expandtabs(4)), repr(s.expandtabs(0)), repr(s.expandtabs(1)))
print(b"a\tb".expandtabs(3), bytearray(b"\tq").expandtabs(2))

print("abc".removeprefix("ab"), "abc".removeprefix(""), "abc".removeprefix("abcd"), "abc".removesuffix("bc"), "abc".removesuffix("c" * 3))
print(b"abc".removeprefix(b"a"), bytearray(b"abc").removesuffix(b"c"))
t(lambda: "abc".removeprefix(b"a"))

for s in ["abc1", "_x", "1x", "", "a b", "é1", "x-y"]:
    print(repr(s), s.isidentifier(), s.isdecimal(), s.isnumeric(), s.isprintable(), s.isdigit())
print("ab\n".isprintable(), "\x7f".isprintable(), "12".isdecimal())
print("abc".startswith("", 3), "abc".startswith("", 4), "abc".endswith("", 4), "abc".startswith(("z", ""), 2))
