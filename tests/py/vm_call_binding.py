# Argument binding through the call paths: plain functions, closures with many cells, bound
# methods, generator closures; defaults, captured parameters, keywords and wrong counts.


def make(a, b, c, d, e, f, g):
    def inner(x, y=100, z=1000):
        return a + b + c + d + e + f + g + x + y + z

    def inner_kw(x, *, k=5):
        return a * x + k

    def inner_star(*args, **kw):
        return (a, g, args, sorted(kw.items()))

    def inner_gen(n, step=1):
        for i in range(0, n, step):
            yield a + g + i

    return inner, inner_kw, inner_star, inner_gen


inner, inner_kw, inner_star, inner_gen = make(1, 2, 3, 4, 5, 6, 7)
print(inner(10), inner(10, 20), inner(10, 20, 30), inner(10, z=1), inner(x=1, y=2, z=3))
print(inner_kw(3), inner_kw(3, k=9))
print(inner_star(), inner_star(1, 2, q=3))
print(list(inner_gen(4)), list(inner_gen(6, 2)), list(inner_gen(n=3)))


# A parameter captured by an inner function lives in a cell, defaults included.
def captures(p, q=7):
    def get():
        return p, q

    p += 1
    return get


print(captures(1)(), captures(1, 2)(), captures(q=3, p=4)())


class C:
    def __init__(self, base):
        self.base = base

    def m(self, a, b=2, c=3):
        return self.base + a * 100 + b * 10 + c

    def star(self, *args, **kw):
        return self.base, args, sorted(kw.items())

    def gen(self, n):
        for i in range(n):
            yield self.base + i


o = C(1000)
bm = o.m
print(o.m(1), bm(1, 5), bm(1, 5, 6), bm(1, c=9), bm(a=4), C.m(o, 2))
print(o.star(), o.star(1, x=2), list(o.gen(3)))

# Wrong calls raise TypeError through every path.
for call in [lambda: inner(), lambda: inner(1, 2, 3, 4), lambda: inner(1, w=2),
             lambda: bm(), lambda: bm(1, 2, 3, 4), lambda: bm(1, a=1), lambda: inner_kw(1, 2),
             lambda: captures(), lambda: list(inner_gen()), lambda: C.m()]:
    try:
        call()
        print("no error")
    except TypeError:
        print("TypeError")


# Recursion through a closure and a bound method returns the right values (within the
# board's 2 KiB Python stack).
def counter():
    total = [0]

    def down(n, acc=0):
        if n == 0:
            total[0] += acc
            return acc
        return down(n - 1, acc + n)

    return down, total


down, total = counter()
print(down(25), down(10, 5), total)


class Walk:
    def go(self, n):
        return 0 if n == 0 else n + self.go(n - 1)


print(Walk().go(25))
