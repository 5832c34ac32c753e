# Instance attributes read and written through one call site while the instances of a class
# hold their members in different places: stored in other orders, in tables of other sizes,
# deleted and re-added, shadowed by a property added later, and instances of classes whose
# __init__ stores a different number of members from one call to the next.


class V:
    x = "class x"

    def f(self):
        return "V.f"


def get_x(o):
    return o.x


def set_x(o, v):
    o.x = v


def call_f(o):
    return o.f()


a = V()
a.x = 1
a.y = 2
b = V()
b.y = 20
b.x = 10
c = V()
for i in range(15):
    setattr(c, "m%d" % i, i)  # the table grows and its members move
c.x = 100
d = V()  # no member of its own
objs = [a, b, c, d]
print([get_x(o) for o in objs for k in range(2)])
for i, o in enumerate(objs):
    set_x(o, i * 1000)
print([get_x(o) for o in objs], [sorted(o.__dict__.items())[:3] for o in objs])

# A deleted member shows the class's again; another member may take its place in the table.
del a.x
print(get_x(a))
a.z = "z"
a.w = "w"
print(get_x(a), a.z, a.w)
try:
    set_x(a, "back")
    print(get_x(a), a.z)
    del a.x
    del a.x
except AttributeError:
    print("AttributeError")
print(get_x(a), sorted(a.__dict__))

# A member named like a method, on instances of a class whose other instances call it.
b.f = lambda: "own f"
print([call_f(o) for o in objs for k in range(2)])
del b.f
print([call_f(o) for o in objs])


# A class without subclasses that gains a property: its instances' members and the property
# are both read through the same sites as before.
class W:
    pass


w = W()
w.v = 1


def get_v(o):
    return o.v


def get_u(o):
    return o.u


def set_u(o, v):
    o.u = v


w.u = "member u"
print([get_v(w) for k in range(3)], get_u(w))
del w.u
W.u = property(lambda self: "property u")
print(get_v(w), get_u(w), get_u(W()))
try:
    set_u(w, 3)
except AttributeError:
    print("AttributeError")
print(get_u(w), get_v(w), sorted(w.__dict__))


# Instances whose __init__ stores fewer or more members than the one before.
class S:
    def __init__(self, n):
        for i in range(n):
            setattr(self, "a%d" % i, i)


sizes = [0, 3, 12, 1, 20, 0, 5, 5]
made = [S(n) for n in sizes]
print([len(o.__dict__) for o in made], [sorted(o.__dict__.items())[-1:] for o in made])
made[0].late = "late"
print(made[0].late, sorted(made[0].__dict__), [getattr(o, "a0", None) for o in made])


class T(S):
    def __init__(self, n):
        super().__init__(n)
        self.extra = n


print([sorted(T(n).__dict__.items()) for n in (2, 0, 4)])


# __init__ that fails half-way, then a full one.
class F:
    def __init__(self, fail):
        self.one = 1
        if fail:
            raise ValueError("half-made")
        self.two = 2
        self.three = 3


for fail in (False, True, False):
    try:
        o = F(fail)
        print(sorted(o.__dict__.items()))
    except ValueError as e:
        print("ValueError", e)


# __new__ handing back an instance of another class: no __init__, that class's members.
class Other:
    def __init__(self):
        self.p = "p"
        self.q = "q"


class N:
    def __new__(cls, other):
        return Other() if other else object.__new__(cls)

    def __init__(self, other):
        self.r = "r"


print([sorted(N(k).__dict__.items()) for k in (True, False, True, False)])


# Classes made in a loop, each with members in another order, read through one site.
def make(i):
    class K:
        def __init__(self):
            names = ["x", "k%d" % i, "y"] if i % 2 else ["y", "x"]
            for n in names:
                setattr(self, n, "%s%d" % (n, i))

    return K()


print([get_x(make(i)) for i in range(12)])


# __new__ and __init__ given to, changed on and removed from classes after instances were made.
class Base:
    pass


class Made(Base):
    pass


def make_made():
    o = Made()
    return type(o).__name__, sorted(o.__dict__.items())


print(make_made(), make_made())
Base.__init__ = lambda self: setattr(self, "by", "Base.__init__")
print(make_made())
Made.__init__ = lambda self: setattr(self, "by", "Made.__init__")
print(make_made())
Base.__new__ = staticmethod(lambda cls: Other())
print(make_made())
del Base.__new__
del Made.__init__
print(make_made())
del Base.__init__
print(make_made())
