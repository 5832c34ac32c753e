# Attribute lookups after classes and instances change: shadowing and unshadowing, stores into
# bases after instances exist, deletes falling back to the class, dictionaries given to type().
d = {"x": 1}
T = type("T", (), d)
d["y"] = 2
print(hasattr(T, "y"), T.x)


class A:
    v = 1

    def m(self):
        return "A.m"


class B(A):
    pass


b = B()
print(b.v, b.m())
A.v = 2
print(b.v, B.v)
A.m = lambda self: "new A.m"
print(b.m())
B.v = 3
print(b.v, A.v)
del B.v
print(b.v)
b.v = 10
print(b.v, B.v)
del b.v
print(b.v, hasattr(b, "v"))
b.m = lambda: "instance m"
print(b.m())
del b.m
print(b.m())


def extra(self):
    return "extra"


A.extra = extra
print(b.extra(), B().extra())


class C:
    pass


c = C()
C.__init__ = lambda self: setattr(self, "z", 5)
print(C().z, hasattr(c, "z"))


class P:
    @property
    def q(self):
        return 1


class Q(P):
    pass


print(Q().q)
for i in range(3):
    A.v = i
    print(b.v, B().v, end=" ")
print()
for name in ("a", "b", "c"):
    setattr(B, name, name * 2)
print([getattr(b, n) for n in ("a", "b", "c")], sorted(b.__dict__))
delattr(B, "b")
print(hasattr(b, "b"), getattr(b, "b", "gone"))
