import a.b.c
import a.b as d
from ..m import x as y, z
from . import q
@dec
@orvane.bytecode
class C(B, metaclass=M):
    v = 1
    def m(self):
        return super().m(v)
def outer():
    n = 0
    def inner():
        nonlocal n
        n += 1
        return lambda: n
    return inner
g = (i for i in r)
a, b = b, a
a, *b, c = t
del a.x, b[1], (c, d)
assert x, "m"
