# Subclasses of named tuples print under their own class name.
from collections import namedtuple

P = namedtuple("P", "x y")


class Q(P):
    pass


class R(Q):
    def norm(self):
        return abs(self.x) + abs(self.y)


print(P(1, 2), Q(1, 2), R(-3, 4), R(-3, 4).norm())
print(repr(Q(x=5, y=6)), str(Q(7, 8)), [Q(0, 1)])
q = Q(1, 2)
print(q.x, q[1], q == P(1, 2), isinstance(q, P), len(q), tuple(q))
