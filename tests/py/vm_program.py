# A small program of everyday constructs: decorators, default-capturing lambdas, globals,
# generators closed early, user sequences, comprehensions, formatting and sys.argv.
import sys
def deco(f):
    def wrapper(*a, **k):
        return ("wrapped", f(*a, **k))
    return wrapper
@deco
def add(a, b=1):
    return a + b
print(add(1), add(2, b=3))
fs = [lambda x, i=i: x + i for i in range(3)]
print([f(10) for f in fs])
counter = 0
def bump():
    global counter
    counter += 1
bump(); bump()
print(counter)
def gen_fin():
    try:
        yield 1
        yield 2
    finally:
        print("gen finally")
g = gen_fin()
print(next(g))
g.close()
def fib():
    a, b = 0, 1
    while True:
        yield a
        a, b = b, a + b
out = []
for v in fib():
    if v > 50:
        break
    out.append(v)
print(out)
class Stack:
    def __init__(self):
        self.items = []
    def push(self, x):
        self.items.append(x)
        return self
    def __len__(self):
        return len(self.items)
    def __getitem__(self, i):
        return self.items[i]
s = Stack().push(1).push(2).push(3)
print(len(s), list(s), s[-1], [x * 2 for x in s])
d = {}
for w in "the quick the lazy the end".split():
    d[w] = d.get(w, 0) + 1
print(sorted(d.items()))
try:
    {}["missing"]
except KeyError as e:
    print("KeyError", e.args)
def kwonly(a, *, b):
    return a, b
print(kwonly(1, b=2))
print(sys.argv[0].endswith("vm_program.py"), len(sys.argv))
x = 5
def shadow():
    x = 1
    def inner():
        return x
    return inner()
print(shadow(), x)
print(max([3, 1, 2]), min(4, 5), sum([1, 2, 3]), any([0, 1]), all([]))
print({i: i * i for i in range(4)}, {i % 3 for i in range(10)})
print(list(zip("ab", [1, 2])), list(enumerate("xy", 1)), list(map(str, [1, 2])))
print(", ".join(str(i) for i in range(5)))
print("%d-%s" % (5, "x"), "{}:{}".format(1, 2), f"{x + 1}")
