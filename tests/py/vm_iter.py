# Iteration: user iterators in for loops and unpacking, membership through iteration,
# generators with send and yield from, and calls spreading generators.
class Count:
    def __init__(self, n):
        self.n = n
        self.i = 0
    def __iter__(self):
        return self
    def __next__(self):
        if self.i >= self.n:
            raise StopIteration
        self.i += 1
        return self.i

print([x for x in Count(3)], list(Count(0)))
a, b, *rest = Count(5)
print(a, b, rest)
*head, last = Count(3)
print(head, last)

class OnlyIter:
    def __iter__(self):
        return Count(4)
print(3 in OnlyIter(), 9 in OnlyIter())

def gen():
    got = yield 1
    print("sent", got)
    yield 2
    return "done"

g = gen()
print(next(g), g.send("hello"))
try:
    next(g)
except StopIteration as e:
    print("stop", e.args)

def outer():
    result = yield from gen()
    yield result
print(list(outer()))

# yield from an iterator that is not a generator, and a sub-generator's return value.
def from_list():
    yield from [1, 2]
    yield from Count(2)
print(list(from_list()))

# GeneratorExit thrown into a delegating generator whose sub-generator swallows it still
# ends the outer generator with GeneratorExit.
def swallower():
    try:
        yield 1
    except GeneratorExit:
        pass
def delegator():
    yield from swallower()
    yield "not reached"
d = delegator()
next(d)
try:
    d.throw(GeneratorExit)
except GeneratorExit:
    print("GeneratorExit")

def f(*args, **kw):
    return args, sorted_keys(kw)
def sorted_keys(kw):
    keys = list(kw.keys())
    keys.sort()
    return keys
print(f(*range(3), **{"k": 1}))
print(f(*gen(), *[3], *Count(2), x=1, **{"y": 2}))

# An earlier generator lengthens a later list while the call's arguments are being built.
later = [0]
def lengthen():
    later.extend(range(300))
    yield "first"
print(len(f(*lengthen(), *later)[0]))

class Mapping:
    def keys(self):
        return ["p", "q"]
    def __getitem__(self, k):
        return k * 2
print(f(**Mapping()))

# A for loop whose iterator's __next__ raises StopIteration just ends.
total = 0
for x in Count(100):
    total += x
print(total)
