# Attribute and method look-ups through one call site keep seeing changes made between the
# calls: to the class, its bases, the instance, globals and builtins.


class Base:
    def m(self):
        return "Base.m"

    kind = "base"


class Mid(Base):
    pass


class Leaf(Mid):
    pass


def call_m(o):
    return o.m()


def get_kind(o):
    return o.kind


def get_m(o):
    return o.m


leaf = Leaf()
print(call_m(leaf), get_kind(leaf))

# A method added to a class in the middle of the chain shadows the base's.
Mid.m = lambda self: "Mid.m"
print(call_m(leaf))
Leaf.m = lambda self: "Leaf.m"
print(call_m(leaf))
del Leaf.m
print(call_m(leaf))
del Mid.m
print(call_m(leaf))

# The base's method replaced, then removed: the miss raises.
Base.m = lambda self: "Base.m2"
print(call_m(leaf))
del Base.m
try:
    call_m(leaf)
except AttributeError as e:
    print("AttributeError", e)
Base.m = lambda self: "Base.m3"
print(call_m(leaf))

# An instance attribute shadows the class's, and deleting it shows the class's again.
leaf.kind = "own"
print(get_kind(leaf), get_kind(Leaf()))
del leaf.kind
print(get_kind(leaf))
leaf.m = lambda: "instance m"
print(call_m(leaf))
del leaf.m
print(call_m(leaf))

# setattr and delattr on the class take the same road.
setattr(Mid, "kind", "mid")
print(get_kind(leaf))
delattr(Mid, "kind")
print(get_kind(leaf))

# A class attribute that turns from a function into other kinds of members.
Base.m = staticmethod(lambda: "static")
print(call_m(leaf))
Base.m = classmethod(lambda cls: "class " + cls.__name__)
print(call_m(leaf))
Base.m = lambda self: "plain again"
print(call_m(leaf), get_m(leaf)())




# A property added to a class that has no subclasses.
class P:
    def m(self):
        return "P.m"


p = P()
print(call_m(p))
P.m = property(lambda self: lambda: "property")
print(call_m(p))


# Classes made one after another in a loop (a freed class's place may be reused): each
# new class answers with its own members.
def make(i):
    class K:
        def m(self):
            return i

    return K()


print([call_m(make(i)) for i in range(20)])
print([call_m(type("T", (), {"m": (lambda i: lambda self: i * 10)(i)})()) for i in range(10)])

# The dict a class was made from is the class's no more.
d = {"m": lambda self: "from dict"}
T = type("T", (), d)
t = T()
d["m"] = lambda self: "changed dict"
d["extra"] = 1
print(call_m(t), hasattr(t, "extra"))

# Multiple inheritance: depth-first over the bases, and changes to a later base.
class A:
    pass


class B:
    def m(self):
        return "B.m"


class C(A, B):
    pass


c = C()
print(call_m(c))
A.m = lambda self: "A.m"
print(call_m(c))
del A.m
print(call_m(c))

# Special methods looked up for operators see changes too.
class Num:
    def __init__(self, v):
        self.v = v

    def __add__(self, other):
        return self.v + other


def add(x, y):
    return x + y


n = Num(1)
print(add(n, 10))
Num.__add__ = lambda self, other: self.v * 100 + other
print(add(n, 10))


class SubNum(Num):
    pass


s = SubNum(2)
print(add(s, 1))
SubNum.__add__ = lambda self, other: -1
print(add(s, 1), add(n, 1))


# __getattr__ added after misses were seen.
class G:
    pass


def get_missing(o):
    try:
        return o.missing
    except AttributeError:
        return "missing"


g = G()
print(get_missing(g))
G.__getattr__ = lambda self, name: "getattr " + name
print(get_missing(g))
del G.__getattr__
print(get_missing(g))

# __init__ replaced between instantiations.
class I:
    def __init__(self):
        self.tag = 1


def make_i():
    return I().tag


print(make_i())
I.__init__ = lambda self: setattr(self, "tag", 2)
print(make_i())

# Globals and builtins seen through the same load.
def use_len(x):
    return len(x)


print(use_len([1, 2]))
import builtins

saved = builtins.len
builtins.len = lambda x: 99
print(use_len([1, 2]))
len = lambda x: -1
print(use_len([1, 2]))
del len
print(use_len([1, 2]))
builtins.len = saved
print(use_len([1, 2]))

X = 1


def read_x():
    return X


print(read_x())
X = 2
print(read_x())
globals()["X"] = 3
print(read_x())
