# str.format and format specifications for ints and strings (floats: float_format.py).
def fmt(spec, v):
    return ("{:" + spec + "}").format(v)

specs = ["", "5", "<5", ">5", "^5", "*^7", "05", "+", " ", "+05", "=+6", "x", "X", "#x", "#o", "o", "b", "#b",
         "08b", ",", "_", "_x", "10,", "+,d", "d", "n", "-", "#06x", "<08", "^+9,", "_b"]
for spec in specs:
    print(repr(spec), [fmt(spec, v) for v in (0, 7, -255, 1234567, 65)])
print([fmt(s, v) for s in ("c", "3c", "<3c") for v in (65, 233, 8364)])
for spec in ["", "5", ">6", "^6", "<6", "*>4", ".2", "6.1", "s", "^7.3s"]:
    print(repr(spec), [fmt(spec, v) for v in ("", "ab", "héllo", "abcdefg")])
print("{} {} {}".format(1, "a", [2]), "{0}{1}{0}".format("x", "y"), "{a}-{b}".format(a=1, b=2), "{{}} {{{}}}".format(3))
print("{!r} {!s}".format("q", "w"), "{0!r:>6}".format("q"), "{:{}}".format("z", 4), "{:>{w}}".format(5, w=3))
print("{:,}".format(1234567), "{:_}".format(-10 ** 9), "{:,}".format(True), "{}".format(True), "{:d}".format(False), "{:5}".format(True))
print("{:010,}".format(-1234567), "{:07_x}".format(0xabcdef), "{:x}".format(2 ** 40))
for bad, arg in [("{", 3), ("}", 3), ("{0}{}", 3), ("{}{0}", 3), ("{:s}", 3), ("{!x}", 3), ("{:=5}", "x"),
                 ("{:+s}", "x"), ("{:+c}", 3), ("{5}", 3), ("{a}", 3), ("{:q}", 3), ("{0!r", 3), ("{}{}", 3)]:
    try:
        print("ok", repr(bad), bad.format(arg))
    except (ValueError, IndexError, KeyError) as e:
        print(type(e).__name__)

# zero fill with grouping: the zeros are grouped too, and a number never starts with a separator
for w in (5, 6, 7, 8, 9, 10):
    print(w, "{:0{}}".format(1234, str(w) + ","), "{:0{}}".format(-1234, str(w) + "_"), "{:+0{},}".format(12, w))
print("{:08,.1f}".format(1234.5), "{:010,.2f}".format(-1234.5))
# an explicitly right-aligned field takes zeros as a plain fill; "=" (or a leading 0) pads
# after the sign, grouping the zeros of floats as well as of integers
for f in ['>010,', '0>10,', '=010,', '<010,', '^010,', '>#010x', '<#010o', '=#010o', '>010_', '0>+10,']:
    print(repr(f), ('{:' + f + '}').format(1234), ('{:' + f + '}').format(-1234))
for w in (6, 9, 10, 11, 13):
    for v in (1234.5, -1234.5, 0.25, 12.0):
        print(w, "{:0{}}".format(v, str(w) + ",.1f"), "{:0{}}".format(v, str(w) + "_.2f"), "{:+0{},.0f}".format(v, w), "{:=0{},.1e}".format(v, w))
print("{:010,.1%}".format(123.456), "{:012,g}".format(1234.5), "{:>010,.1f}".format(-1234.5))
