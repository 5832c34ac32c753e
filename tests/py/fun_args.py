# Argument binding of bytecode functions: positionals, defaults, keywords, *args, **kwargs,
# keyword-only parameters and captured parameters.
def f(a, b=2, *args, c, d=4, **kw):
    return (a, b, args, c, d, sorted_items(kw))

def sorted_items(d):
    items = list(d.items())
    out = []
    while items:
        m = items[0]
        for it in items:
            if it[0] < m[0]:
                m = it
        items.remove(m)
        out.append(m)
    return out

print(f(1, c=3))
print(f(1, 5, 6, 7, c=3, z=9, y=8))
print(f(c=3, a=1, d=0))
print(f(*[1, 2, 3], **{"c": 0, "e": 1}))
print(f(1, *(2, 3), 4, c=5, **{"d": 6}))

def g(*args, **kw):
    return args, kw
print(g(), g(1), g(k=1))

def defaults(a, b=[], c=None):
    b.append(a)
    return b, c
print(defaults(1), defaults(2), defaults(3, [0]))

# A captured parameter is a cell holding the argument from the start.
def make(x, y=10):
    def get():
        return x + y
    x = x * 2
    return get
print(make(1)(), make(2, 3)())

def kwonly(*, k, m=1):
    return k, m
print(kwonly(k=0), kwonly(m=5, k=6))

lam = lambda a, *r, k=7: (a, r, k)
print(lam(1), lam(1, 2, k=3))

# Many positional arguments and keyword arguments through one call.
def many(a, b, c, d, e, f, g, h, i, j):
    return a + b + c + d + e + f + g + h + i + j
print(many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), many(j=1, i=2, h=3, g=4, f=5, e=6, d=7, c=8, b=9, a=10))

# Function attributes, bound methods compared and hashed, closures answering as functions.
def outer_fn():
    x = 1
    def inner_fn():
        return x
    return inner_fn
class A:
    def m(self):
        return self
a = A()
print(make.__name__, outer_fn().__name__, a.m.__name__, make.__globals__ is globals())
print(a.m == a.m, A().m == A().m, hash(a.m) == hash(a.m), a.m() is a)
