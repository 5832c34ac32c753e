# printf-style % formatting of str and bytes (float conversions: float_format.py).
ints = (0, 7, -42, 255, 123456)
for conv in ["%d", "%i", "%u", "%5d", "%-5d|", "%05d", "%+d", "% d", "%x", "%X", "%#x", "%#X", "%o", "%#o",
             "%.3d", "%8.3d", "%-8.3x|", "%+05d", "%*d", "%-*d|"]:
    if "*" in conv:
        print(conv, [conv % (6, v) for v in ints])
    else:
        print(conv, [conv % v for v in ints])
for conv in ["%s", "%r", "%5s", "%-5s|", "%.2s", "%7.3s"]:
    print(conv, [conv % (v,) for v in ("a", "héllo", "€")])
print(["%c|%3c|%-3c|" % (v, v, v) for v in ("a", "€", 97, 8364)])
print("%s %r %s" % ([1], "x", None), "%c%c" % (104, "i"), "%%|" % (), "%(a)s-%(b)d" % {"a": "A", "b": 2})
print("%d %s" % (3.9, 2.5 > 1), "%s" % ((1, 2),), "%s" % {"k": 1}, "%x" % 2 ** 40)
print(b"%s-%d-%c-%5s|%-4s|" % (b"ab", 5, 65, b"x", b"y"), b"%%" % (), b"%x" % 255)
print("%5.2f|%-4d|%x" % (3.14159, 7, 255))
for bad, args in [("%s %s", ("a",)), ("%d", (1, 2)), ("%", ()), ("%(a", {"a": 1}), ("%(a)s", (1,)), ("%y", 1),
                  ("%c", "ab"), ("%c", 1.5), ("%d", "x")]:
    try:
        print("ok", bad % args)
    except (TypeError, ValueError, KeyError) as e:
        print(type(e).__name__)
