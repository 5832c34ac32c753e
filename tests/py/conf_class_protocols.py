class V:
    def __init__(self, x): self.x = x
    def __eq__(self, o): return isinstance(o, V) and self.x == o.x
    __hash__ = None if False else (lambda self: hash(self.x))
print(V(1) != V(1), V(1) != V(2), V(1) == 1, 1 == V(1), V(1) in [V(0), V(1)], [V(1)].index(V(1)), [V(2), V(1)].count(V(1)))
class It:
    def __init__(self, n): self.n = n; self.i = 0
    def __iter__(self): return self
    def __next__(self):
        if self.i >= self.n: raise StopIteration
        self.i += 1
        return self.i
print(list(It(3)), sum(It(4)), sorted(It(3), reverse=True), [x * 2 for x in It(2)], dict(zip(It(2), "ab")) == {1: "a", 2: "b"}, max(It(5)), tuple(It(2)), set(It(2)) == {1, 2})
it = It(2); print(next(it), next(it))
try: next(it)
except StopIteration: print("exhausted")
class Rev:
    def __init__(self, d): self.d = d
    def __reversed__(self): return iter(self.d[::-1])
    def __len__(self): return len(self.d)
    def __getitem__(self, i): return self.d[i]
print(list(reversed(Rev([1, 2, 3]))), list(Rev([4, 5])), len(Rev([1])), bool(Rev([])))
class Desc:
    def __set_name__(self, owner, name): self.name = "_" + name
    def __get__(self, obj, objtype=None):
        if obj is None: return self
        return getattr(obj, self.name, "unset")
    def __set__(self, obj, val): setattr(obj, self.name, val * 10)
class UseDesc:
    a = Desc()
    b = Desc()
u = UseDesc(); print(u.a); u.a = 3; u.b = 4; print(u.a, u.b, u._a, isinstance(UseDesc.a, Desc))
class Single:
    _inst = None
    def __new__(cls, *a):
        if cls._inst is None:
            cls._inst = super().__new__(cls)
            cls._inst.made = 0
        return cls._inst
    def __init__(self, v): self.made += 1; self.v = v
s1 = Single(1); s2 = Single(2); print(s1 is s2, s1.made, s1.v)
class Base:
    registry = []
    def __init__(self): Base.registry.append(type(self).__name__)
    @classmethod
    def create(cls): return cls()
    def who(self): return "Base"
    def chain(self): return ["Base"]
class Mid(Base):
    def who(self): return "Mid>" + super().who()
    def chain(self): return ["Mid"] + super().chain()
class Leaf(Mid):
    def who(self): return "Leaf>" + super().who()
    def chain(self): return ["Leaf"] + super().chain()
print(Leaf.create().who(), Leaf().chain(), Mid.create().who(), Base.registry, type(Leaf.create()).__name__)
class SA:
    def __setattr__(self, k, v):
        print("set", k, v)
        object.__setattr__(self, k, v)
    def __delattr__(self, k):
        print("del", k)
        object.__delattr__(self, k)
sa = SA(); sa.q = 5; print(sa.q); del sa.q; print(hasattr(sa, "q"))
class GA:
    x = 1
    def __getattr__(self, n):
        if n.startswith("dyn_"): return n[4:]
        raise AttributeError(n)
ga = GA(); print(ga.x, ga.dyn_abc, getattr(ga, "nope", "default"), hasattr(ga, "dyn_"), hasattr(ga, "zz"))
class Outer:
    class Inner:
        val = 7
        def get(self): return self.val
    def make(self): return self.Inner()
print(Outer().make().get(), Outer.Inner.val)
class WithCls:
    def me(self): return __class__.__name__
print(WithCls().me())
class Counter:
    def __init__(self): self.counts = {}
    def __getitem__(self, k): return self.counts.get(k, 0)
    def __setitem__(self, k, v): self.counts[k] = v
    def __delitem__(self, k): del self.counts[k]
    def __contains__(self, k): return k in self.counts
    def __len__(self): return len(self.counts)
c = Counter()
for ch in "banana": c[ch] += 1
print(c["a"], c["n"], c["z"], "b" in c, len(c)); del c["b"]; print("b" in c, len(c))
class Num:
    def __init__(self, v): self.v = v
    def __int__(self): return self.v
    def __float__(self): return float(self.v)
    def __index__(self): return self.v
    def __abs__(self): return Num(abs(self.v))
    def __pos__(self): return self
    def __invert__(self): return ~self.v
    def __repr__(self): return "Num(%d)" % self.v
    def __floordiv__(self, o): return Num(self.v // o)
    def __mod__(self, o): return Num(self.v % o)
    def __pow__(self, o): return Num(self.v ** o)
    def __lshift__(self, o): return Num(self.v << o)
    def __and__(self, o): return Num(self.v & o)
    def __truediv__(self, o): return "div"
    def __rtruediv__(self, o): return "rdiv"
    def __rsub__(self, o): return Num(o - self.v)
    def __le__(self, o): return self.v <= o
    def __ge__(self, o): return self.v >= o
print(int(Num(5)), float(Num(2)), abs(Num(-3)), +Num(1), ~Num(0), Num(7) // 2, Num(7) % 4, Num(2) ** 5, Num(1) << 4, Num(6) & 3, Num(1) / 2, 2 / Num(1), 10 - Num(3), Num(3) <= 3, Num(3) >= 4)
print([0, 1, 2, 3][Num(2)], "abc"[Num(1)])
class NI:
    def __eq__(self, o): return NotImplemented
    def __add__(self, o): return NotImplemented
    def __radd__(self, o): return "radd"
print(NI() == NI(), 1 + NI())
class Cmp:
    def __init__(self, k): self.k = k
    def __lt__(self, o): return self.k < o.k
    def __repr__(self): return "C%d" % self.k
print(sorted([Cmp(3), Cmp(1), Cmp(2)]), min(Cmp(5), Cmp(4)))
class CallCount:
    def __init__(self, f): self.f = f; self.n = 0
    def __call__(self, *a, **k):
        self.n += 1
        return self.f(*a, **k)
@CallCount
def sq(x): return x * x
print(sq(3), sq(4), sq.n, callable(sq), callable(5), callable(CallCount))
print(type(sq).__name__, isinstance(sq, CallCount), type(type(sq)).__name__, type(int).__name__, type("x") is str)
T = type("T", (Base,), {"z": 5, "who": lambda self: "T!"})
print(T().who(), T.z, T.__name__, issubclass(T, Base), T.__bases__ == (Base,))
class Prop:
    def __init__(self): self._w = 2
    w = property(lambda self: self._w * 10)
    def _seth(self, v): self._h = v
    h = property(lambda self: self._h, _seth)
p = Prop(); p.h = 4; print(p.w, p.h)
try: p.w = 5
except AttributeError: print("read-only property")
class StrOnly:
    def __str__(self): return "STR"
class ReprOnly:
    def __repr__(self): return "REPR"
print(StrOnly(), str(ReprOnly()), [ReprOnly()], "%s %r" % (ReprOnly(), ReprOnly()), "{} {!r}".format(StrOnly(), ReprOnly()), f"{ReprOnly()}")
