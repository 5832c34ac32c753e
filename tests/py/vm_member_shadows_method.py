# An instance's own attribute named like a method of its class wins over the method, however
# it was stored (plain store, setattr, object.__setattr__, inside __init__), even when the
# call site has found the class's method many times before.


class P:
    def run(self):
        return "method"

    def go(self):
        return "go method"

    def fly(self):
        return "fly method"

    def step(self):
        return "step"

    def size(self):
        return "size method"


def call_run(o):
    return o.run()


def call_step(o):
    return o.step()


def call_go(o):
    return o.go()


def call_fly(o):
    return o.fly()


# Each way of storing on a name of its own: no other store has marked that name yet.
objs = [P() for i in range(3)]
print([(call_run(o), call_go(o), call_fly(o)) for o in objs for k in range(2)])
objs[0].run = lambda: "plain store"
setattr(objs[1], "go", lambda: "setattr")
object.__setattr__(objs[2], "fly", lambda: "object.__setattr__")
print(call_run(objs[0]), call_go(objs[1]), call_fly(objs[2]), call_run(P()), call_go(P()), call_fly(P()))

print(call_step(P()), call_step(P()))


class Q(P):
    def __init__(self):
        self.step = lambda: "set in __init__"


print(call_step(Q()), call_step(P()))

q = Q()
del q.step
print(call_step(q))

# A name first used only as a method and later as a data attribute of another class.
p = P()
print(p.size())


class Box:
    def __init__(self, n):
        self.size = n


print(Box(4).size, p.size(), [b.size for b in (Box(1), Box(2))])
