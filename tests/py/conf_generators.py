def sub():
    try:
        x = yield 1
        print("sub got", x)
        y = yield 2
        print("sub got", y)
    except KeyError as e:
        print("sub caught", repr(e.args))
        yield "recovered"
    finally:
        print("sub finally")
    return "subret"
def outer():
    r = yield from sub()
    print("outer r", r)
    yield "after"
g = outer()
print(next(g), g.send("a"), g.send("b"), next(g, "END") if False else "")
try: next(g)
except StopIteration: print("done")
g = outer(); next(g); print(g.throw(KeyError("kk"))); print(next(g))
g = outer(); next(g); g.close(); print("closed outer")
def thrower():
    yield 1
g = thrower()
try: g.throw(ValueError("early"))
except ValueError as e: print("early throw", e)
print(list(g))
def gen_ret():
    yield 1
    return
print(list(gen_ret()))
def inner_raise():
    yield 1
    raise IndexError("inner")
def deleg():
    try:
        yield from inner_raise()
    except IndexError as e:
        print("deleg caught", e)
        yield 99
print(list(deleg()))
def count_up():
    i = 0
    try:
        while True:
            yield i
            i += 1
    finally:
        print("count_up finalized at", i)
cu = count_up()
for v in cu:
    if v == 2: break
print("after break")
cu.close()
c = count_up(); next(c); next(c); c.close()
def g_try_return():
    try:
        yield 1
        return 5
    finally:
        print("fin")
def wrap():
    v = yield from g_try_return()
    print("wrapped", v)
list(wrap())
def send_chain():
    total = 0
    while True:
        x = yield total
        if x is None: break
        total += x
    return total
def driver():
    res = yield from send_chain()
    yield "total=%d" % res
d = driver(); next(d); d.send(1); d.send(2); print(d.send(None))
gi = (x * x for x in range(3)); print(next(gi), list(gi))
def fib(n):
    a, b = 0, 1
    for _ in range(n):
        yield a
        a, b = b, a + b
print(list(fib(10)), sum(fib(20)), max(fib(15)), list(zip(fib(3), fib(4))), list(enumerate(fib(3))))
def nested_gen():
    def inner(k):
        for i in range(k): yield i * k
    for k in range(1, 4):
        yield from inner(k)
print(list(nested_gen()))
def gen_with_args(a, *rest, key="k", **kw):
    yield a; yield rest; yield key; yield sorted(kw.items())
print(list(gen_with_args(1, 2, 3, key="z", m=1)))
class Tree:
    def __init__(self, v, *kids): self.v = v; self.kids = kids
    def __iter__(self):
        yield self.v
        for k in self.kids:
            yield from k
t = Tree(1, Tree(2, Tree(3)), Tree(4, Tree(5), Tree(6)))
print(list(t), [x for x in t if x % 2], sum(t))
def unpack_gen():
    a, b = yield
    print("unpacked", a, b)
    yield
ug = unpack_gen(); next(ug); ug.send((1, 2))
def gexc():
    try:
        yield 1
    except GeneratorExit:
        print("got GeneratorExit")
        raise
ge = gexc(); next(ge); ge.close()
def ignore_exit():
    try:
        yield 1
    except GeneratorExit:
        yield 2
ie = ignore_exit(); next(ie)
try: ie.close()
except RuntimeError as e: print("RuntimeError", e)
def stop_inside():
    yield 1
    raise StopIteration
try: list(stop_inside())
except RuntimeError as e: print("RuntimeError", e)
def running():
    yield next(me)
me = running()
try: next(me)
except ValueError as e: print("ValueError", e)
