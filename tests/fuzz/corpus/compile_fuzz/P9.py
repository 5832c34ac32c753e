a, b = b, a
a, *b, c = t
del a.x, b[1], (c, d)
