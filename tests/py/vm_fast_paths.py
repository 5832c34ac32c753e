# The interpreter's shortcuts must give what the general operations give: list and tuple
# items at small-int indices, float arithmetic with floats and ints, branches on every kind
# of value, for loops over native and Python iterators, attributes held by instances,
# calls with plain positional parameters, str indexing across ASCII and multi-byte text.

lst = [10, 20, 30]
tup = (1, 2, 3)
print(lst[0], lst[-1], lst[-3], tup[1], tup[-1], lst[True])
for bad in (3, -4):
    for seq in (lst, tup):
        try:
            seq[bad]
        except IndexError:
            print("IndexError", type(seq).__name__, bad)
lst[-1] = 99
lst[0] += 1
del lst[1]
print(lst)
try:
    tup[0] = 5
except TypeError:
    print("TypeError tuple store")


class L(list):
    def __getitem__(self, i):
        return ("sub", i)


print(L([1, 2])[0], [1, 2, 3][1:], (4, 5, 6)[1:], {0: "d"}[0], "abc"[1])

a, b, i = 1.5, 0.25, 3
print(a + b, a - b, a * b, a / b, a + i, i + a, i * b, i / b, a // b, a % 1, a ** 2)
print(a < b, a > i, i >= a, a == 1.5, a != 1.5, 3 == 3.0, 2 < 2.5, -0.0 == 0.0)
for x, y in ((1.0, 0.0), (1.0, 0), (1, 0.0)):
    try:
        x / y
    except ZeroDivisionError:
        print("ZeroDivisionError", type(x).__name__, type(y).__name__)
acc = 0.0
for k in range(10):
    acc += 0.5
    acc -= 0.25
print(acc, True + 0.5, 0.5 * False)

for v in (0, 1, -1, 0.0, 2.5, "", "x", [], [0], None, True, False, (), 1 << 40):
    print(repr(v), "yes" if v else "no", bool(v) and 1, bool(v) or 2, not v)


def gen():
    yield 1
    yield 2


class Countdown:
    def __init__(self, n):
        self.n = n

    def __iter__(self):
        return self

    def __next__(self):
        if self.n == 0:
            raise StopIteration
        self.n -= 1
        return self.n


for it in (range(3), range(5, 0, -2), [7, 8], (9,), "hé", b"ab", gen(), Countdown(3), {1: 2}, iter([4, 5])):
    print([x for x in it])
total = 0
for k in range(1000):
    if k % 3 == 0:
        continue
    if k > 900:
        break
    total += k
print(total)


class P:
    kind = "class"

    def __init__(self):
        self.x = 1

    def method(self):
        return "method"


p = P()
print(p.x, p.kind, p.method(), p.__class__.__name__)
p.kind = "own"
p.method = lambda: "replaced"
print(p.kind, p.method(), P.kind)
del p.kind
print(p.kind)


def f0():
    return "f0"


def f2(a, b):
    return a - b


def fdef(a, b=5):
    return a * b


def fstar(*a):
    return a


def fcell(a):
    return lambda: a


print(f0(), f2(5, 3), f2(b=1, a=2), fdef(2), fdef(2, 3), fstar(), fstar(1, 2), fcell(7)())
for bad in ((), (1,), (1, 2, 3)):
    try:
        f2(*bad)
    except TypeError:
        print("TypeError", len(bad))

s = "abcdefghijklmnopq" + "é€" + "xyz0123456789"
print(s[0], s[3], s[4], s[16], s[17], s[18], s[19], s[-1], s[-13], len(s))
print(s[5:9], s[15:21], s[-5:], "".join(s[i] for i in range(0, len(s), 7)))
try:
    s[len(s)]
except IndexError:
    print("IndexError str")
