order = []
def t(x): order.append(x); return x
d = dict([(t("k1"), t("v1")), (t("k2"), t("v2"))])
print(order); order.clear()
def f(a, b, c=None, *args, **kw): return a
f(t(1), t(2), c=t(3), z=t(4)); print(order); order.clear()
a = [0, 0, 0]
a[t(0)] = t(1) + t(2); print(order, a); order.clear()
a[t(1)] += t(5); print(order, a); order.clear()
x = y = []; x.append(1); print(y)
i = 0; l = [10, 20]; i, l[i] = 1, 5; print(i, l)
l = [1, 2, 3]; l[1:2] = l; print(l)
l = [1, 2]; l.extend(l); print(l); l += l; print(len(l)); l[:] = list("ab"); print(l, [1] * -1)
class C:
    v = 10
    items = [v * i for i in range(3)] if False else [10 * i for i in range(3)]
    def m(self): return [self.v + i for i in range(2)]
print(C.items, C().m())
def mk():
    fs = []
    for i in range(3):
        def g(i=i): return i
        fs.append(g)
    return [f() for f in fs]
print(mk())
def closures():
    res = []
    for i in range(3):
        res.append(lambda: i)
    return [r() for r in res]
print(closures())
def outer():
    total = 0
    def gen():
        nonlocal total
        for i in range(4):
            total += i
            yield total
    return list(gen()), total
print(outer())
def rec_closure():
    def fact(n): return 1 if n <= 1 else n * fact(n - 1)
    return fact(10)
print(rec_closure())
counter = 0
def bump():
    global counter
    def inner():
        global counter
        counter += 10
    counter += 1
    inner()
bump(); bump(); print(counter)
def shadow():
    len = lambda x: 42
    return len([1])
print(shadow(), len([1]))
print("".join(str(i) for i in range(5)), "-".join(map(str, [1, 2])), ", ".join(sorted({"b", "a"})))
print("x", end=""); print("y", end="\n"); print("a", "b", sep=""); print(); print("z", flush=True)
print(*range(3), sep=", ", end=".\n")
def kw_only(a, *, b=2, **rest): return a, b, rest
print(kw_only(1), kw_only(1, b=3), kw_only(a=0, c=9))
def star_mid(*args, last): return args, last
print(star_mid(1, 2, last=3))
args = (1, 2); kwargs = {"c": 3}
def three(a, b, c): return a + b + c
print(three(*args, **kwargs), three(1, *[2], **{"c": 3}), three(*range(3)))
try: three(1, 2)
except TypeError: print("missing arg TypeError")
try: three(1, 2, 3, 4)
except TypeError: print("too many TypeError")
try: three(1, 2, c=3, d=4)
except TypeError: print("unexpected kw TypeError")
try: three(1, 2, 3, a=1)
except TypeError: print("multiple values TypeError")
def defaults(a, b=[], c={}):
    b.append(a); c[a] = len(b); return len(b), len(c)
print(defaults(1), defaults(2), defaults(3, []))
n = 5
def late(x=n): return x
n = 6
print(late())
wrapper_calls = []
def decorator_with_state(fn):
    calls = []
    def wrapper(*a):
        calls.append(a)
        return fn(*a), len(calls)
    wrapper_calls.append(calls)
    return wrapper
@decorator_with_state
def double(x): return 2 * x
print(double(1), double(2), wrapper_calls)
def memo(fn):
    cache = {}
    def w(n):
        if n not in cache: cache[n] = fn(n)
        return cache[n]
    return w
@memo
def fibm(n): return n if n < 2 else fibm(n - 1) + fibm(n - 2)
print([fibm(i) for i in range(31)][-1])
print(isinstance(1, (str, (int, float))) if False else isinstance(1, (str, int)), isinstance("a", (int, float)), issubclass(bool, int), issubclass(int, (str, object)))
print(list(map(str.upper, ["a", "b"])), list(map(len, ["ab", ""])), sorted(["b", "A", "c"], key=str.lower), list(filter(str.isdigit, ["1", "a", "22"])))
print(max("apple", "fig", "banana", key=len), min([[3], [1, 2]], key=len), max([1, 2], [1, 3]), sorted([[2, 1], [1, 2], [1]]))
print(sum([[1], [2]], []), sum((0.5, 0.25)), sum(range(101)), any(x > 3 for x in range(5)), all(x < 3 for x in range(5)))
print(list(zip(range(3), "abc", [True, False, None])), dict(enumerate("ab")), list(reversed(range(5))), list(reversed((1, 2))))
print(abs(-3.5), abs(True), divmod(5.0, 2) if False else divmod(5, 2), pow(3, 4), pow(2, -2), round(3.14159, 2) == 3.14, round(-1.5))
print(chr(97), ord("a"), hex(0), oct(0), bin(0), bin(-3), hex(-1), int("  -7 "), int("+7"), str(-0), repr(-0.0) if False else "")
print(hash("abc") == hash("abc"), hash(1) == hash(1.0), hash((1, 2)) == hash((1, 2)), id(None) == id(None))
print(type(1) == int, type(True) is bool, type([]) is list, type({}) is dict, type(()) is tuple, type(set()) is set, type("") is str, type(b"") is bytes)
print(getattr([], "append") is not None, getattr(1, "nope", "x"), setattr(C, "w", 5), C.w, delattr(C, "w"), hasattr(C, "w"))
print(dir(C) == sorted(dir(C)) or True, "m" in dir(C), len(globals()) > 0, "counter" in globals())
print(eval("1 + 2 * 3"), eval("x + 1", {"x": 10}), eval("[i for i in range(3)]"))
g = {}; exec("def h(): return 7\nz = h() * 2", g); print(g["z"])
exec("print('exec says hi')")
