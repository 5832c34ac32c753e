# Classes: attribute lookup, special methods, super, properties, descriptors of the wrappers.
class A:
    cls_attr = "A.cls"
    def __init__(self, x):
        self.x = x
    def who(self):
        return "A"
    def __repr__(self):
        return "A(%r)" % (self.x,)
    @classmethod
    def make(cls, x):
        return cls(x)
    @staticmethod
    def twice(v):
        return 2 * v

class B(A):
    def who(self):
        return "B>" + super().who()

b = B(3)
print(b, b.who(), b.cls_attr, B.make(4), B.twice(5), b.twice(6), type(b).__name__)
print(isinstance(b, A), isinstance(b, B), issubclass(B, A), issubclass(A, B), isinstance(3, (str, int)))
print(B.__bases__ == (A,), A.__bases__ == (object,), B.__name__)

class Vec:
    def __init__(self, x, y):
        self.x, self.y = x, y
    def __add__(self, o):
        return Vec(self.x + o.x, self.y + o.y)
    def __mul__(self, k):
        return Vec(self.x * k, self.y * k)
    def __rmul__(self, k):
        return self * k
    def __eq__(self, o):
        return isinstance(o, Vec) and (self.x, self.y) == (o.x, o.y)
    def __len__(self):
        return 2
    def __getitem__(self, i):
        return (self.x, self.y)[i]
    def __contains__(self, v):
        return v in (self.x, self.y)
    def __neg__(self):
        return Vec(-self.x, -self.y)
    def __str__(self):
        return "<%d,%d>" % (self.x, self.y)
    def __call__(self, z):
        return self.x + self.y + z
    def __bool__(self):
        return self.x != 0 or self.y != 0

v = Vec(1, 2)
w = v + Vec(3, 4)
print(w, v * 3, 2 * v, -v, len(v), v[1], list(v), 2 in v, 5 in v, v(10))
print(v == Vec(1, 2), v != Vec(1, 2), v == 3, bool(Vec(0, 0)), bool(v))
v *= 2
print(v)
try:
    hash(v)
except TypeError:
    print("unhashable")

class P:
    def __init__(self):
        self._v = 1
    @property
    def v(self):
        return self._v
    @v.setter
    def v(self, x):
        self._v = x * 10
    @v.deleter
    def v(self):
        self._v = None
p = P()
p.v = 4
print(p.v)
del p.v
print(p.v)

class G:
    def __getattr__(self, name):
        return "dyn:" + name
g = G()
g.real = 1
print(g.real, g.missing)

class It:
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
print(list(It(4)), sum(It(3)))

class MyList(list):
    def total(self):
        return sum(self)
m = MyList([1, 2, 3])
m.append(4)
print(m.total(), len(m), m[0], isinstance(m, list))

class MyErr(ValueError):
    pass
try:
    raise MyErr("bad", 2)
except ValueError as e:
    print(type(e).__name__, e.args, isinstance(e, MyErr))

class Bad:
    def __init__(self):
        return 1
try:
    Bad()
except TypeError as e:
    print("TypeError", e)

try:
    class E2(list, dict):
        pass
except TypeError as e:
    print("TypeError", e)

T = type("T", (A,), {"extra": 7})
print(T(1).extra, T(1).who(), T.__name__)

class Counter:
    count = 0
    def __init__(self):
        Counter.count += 1
Counter(); Counter()
print(Counter.count)

class WithNew:
    def __new__(cls, v):
        o = super().__new__(cls)
        o.v = v
        return o
print(WithNew(9).v)

# super() checks that self is still an instance of the method's class
class SuperBase:
    def f(self):
        return "base"
class SuperChild(SuperBase):
    def f(self):
        return "child>" + super().f()
    def rebound(self):
        self = 5
        try:
            return super().f()
        except TypeError:
            return "TypeError"
print(SuperChild().f(), SuperChild().rebound())
