# Formatted texts of every length around the size a formatter first builds in, so that
# the move of a growing text into the heap is crossed by a literal run, by a field and by
# a single character, for %, format(), f-strings, str() and bytes.
class Long:
    def __init__(self, n):
        self.n = n

    def __str__(self):
        return "<" + "s" * self.n + ">"

    def __repr__(self):
        return "R" * self.n


for n in range(80, 112, 3):
    t = "x" * n
    for s in ["%s" % t, "%s." % t, "%%%s%%" % t, "%d:%s" % (n, t), "%r" % Long(n), "%s" % Long(n), "%5s|" % t,
              "{}".format(t), "{}{{}}".format(t), "{:>{w}}".format(t, w=n + 3), "{!r:}".format(Long(n)),
              "{0}{0}".format(t[: n // 2]), f"{t}{n:05d}", str(Long(n)), "%c" % 8364 + t + "%c" % 97,
              "é" * (n // 2) + "%s" % t]:
        print(len(s), s[-6:], s[:3], s == s[:] and len(s.encode()))
    b = b"%s|%d" % (t.encode(), n)
    print(len(b), b[-5:], b"%s%c" % (t.encode(), 98) == t.encode() + b"b")

# Text built from the str() of containers and of many small pieces.
print(len(str(list(range(40)))), str(list(range(40)))[-12:], "%s" % (tuple(range(30)),))
print(len("-".join(["%03d" % i for i in range(50)])), "".join("{}".format(i) for i in range(60))[-10:])
