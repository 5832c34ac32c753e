# Attribute lookup walks the bases depth first, left to right (not a linearised order).
class A:
    def f(self):
        return "A"
class B(A):
    pass
class C(A):
    def f(self):
        return "C"
class D(B, C):
    pass
print(D().f())
class E(C, B):
    pass
print(E().f())
