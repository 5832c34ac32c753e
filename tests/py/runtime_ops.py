# Operator dispatch: reflected operators, in-place operators falling back to the plain
# ones, comparison fallbacks, membership and hashing of strings built at run time.
class Num:
    def __init__(self, v):
        self.v = v
    def __add__(self, o):
        return Num(self.v + (o.v if isinstance(o, Num) else o))
    def __radd__(self, o):
        return Num(o * 100 + self.v)
    def __sub__(self, o):
        return Num(self.v - o)
    def __isub__(self, o):
        self.v -= 2 * o
        return self
    def __lt__(self, o):
        return self.v < o.v
    def __eq__(self, o):
        return isinstance(o, Num) and self.v == o.v
    def __repr__(self):
        return "Num(%d)" % self.v

a = Num(1)
print(a + 2, 3 + a, a + a)
b = a
b += 5          # no __iadd__: __add__ makes a new object
print(b, a, b is a)
c = Num(10)
d = c
d -= 1          # __isub__ works in place
print(d, c, d is c)
print(Num(1) < Num(2), Num(1) == Num(1), Num(1) != Num(2), Num(1) == 1)
print(sorted([Num(3), Num(1), Num(2)]))

class Bag:
    def __init__(self, items):
        self.items = items
    def __iter__(self):
        return iter(self.items)
print(2 in Bag([1, 2]), 5 in Bag([1, 2]), 5 not in Bag([]))

s = "".join(["a", "bc"])
print(hash(s) == hash("abc"), s == "abc", {s: 1}["abc"])
print([1, 2] + [3], (1,) * 3, "ab" * 2, 2 * [0], [1] == [1.0], 1 == 1.0, 2 ** 0.5 > 1.41)
print(True + 1, -True, ~False, 3 // True)
