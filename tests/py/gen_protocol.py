# Generators: send, throw, close, return values, yield from, and the iterator built-ins.
def counter(n):
    i = 0
    while i < n:
        got = yield i
        if got is not None:
            i = got
        else:
            i += 1
    return "done"

g = counter(5)
print(next(g), g.send(3), next(g))
try:
    next(g)
except StopIteration as e:
    print("stop", e.args)

def delegate():
    r = yield from counter(2)
    print("inner returned", r)
    yield "last"
print(list(delegate()))

g = counter(3)
try:
    g.send(1)
except TypeError as e:
    print("TypeError", e)

def catcher():
    try:
        yield 1
    except ValueError as e:
        yield "caught " + str(e)
g = catcher()
next(g)
print(g.throw(ValueError("x")))

def closer():
    try:
        yield 1
    finally:
        print("cleanup")
g = closer()
next(g)
print(g.close())
print(g.close())

def bad():
    raise StopIteration
    yield
try:
    next(bad())
except RuntimeError as e:
    print("RuntimeError", e)

def stubborn():
    while True:
        try:
            yield 1
        except GeneratorExit:
            pass
g = stubborn()
next(g)
try:
    g.close()
except RuntimeError as e:
    print("RuntimeError", e)

def selfish():
    yield next(me)
me = selfish()
try:
    next(me)
except ValueError as e:
    print("ValueError", e)

print(list(zip()), list(zip([1, 2, 3], "ab")), list(map(pow, [2, 3], [3, 2])))
print(list(filter(None, [0, 1, "", "a"])), list(filter(lambda v: v > 1, [1, 2, 3])))
print(list(enumerate("ab", 5)), list(enumerate(iterable="ab", start=1)))
print(list(reversed([1, 2, 3])), list(reversed("abc")), list(reversed(range(3))))

class Seq:
    def __getitem__(self, i):
        if i >= 3:
            raise IndexError
        return i * 10
print(list(Seq()))

class R:
    def __reversed__(self):
        return "custom"
print(reversed(R()))

squares = (x * x for x in range(5))
print(sum(squares), list(x for x in "ab"))
