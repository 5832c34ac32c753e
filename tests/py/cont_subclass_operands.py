# Instances of Python subclasses of the containers, as the object of their methods and as
# either operand of the containers' operators: they act as the containers inside them.
class T(tuple):
    def first(self):
        return self[0]


class L(list):
    pass


class S(set):
    pass


class F(frozenset):
    pass


class D(dict):
    pass


t = T((1, 2, 3, 2))
print(t[1:], t[:-1], t[-1], t.first(), len(t), bool(T()), hash(t) == hash((1, 2, 3, 2)))
print((0,) + t, t + t, (0,) < t, (1, 2, 3, 2) == t, t == (1, 2, 3, 2), t.count(2), t.index(3))
try:
    t[9]
except IndexError:
    print("IndexError")

l = L([1, 2])
print([0] + l, l + [3], [0] < l, [1, 2] == l, l == [1, 2], [1, 2] <= l, l * 2, 2 in l)
m = [5]
m += l
print(m, sorted(L([3, 1, 2])))

s = S({1, 2})
print(sorted({0} | s), sorted({1, 9} & s), sorted({1, 5} - s), sorted({1, 7} ^ s))
print({1} <= s, {1, 2} == s, s >= {2}, {1, 2, 3} > s, s < {1, 2, 3}, {1}.isdisjoint(s))
print(sorted({7}.union(s)), sorted({1, 7}.intersection(s, {1})), {1, 2}.issubset(s))
s.update({3})
s.difference_update([1])
print(sorted(s), sorted(s | F({8})), type(F({1}) | {2}).__name__, type(s.copy()).__name__)
f = F({1, 2})
print(sorted({2, 3} & f), f == {1, 2}, {1, 2} == f, sorted(f - {1}))

d = D(a=1)
print(sorted(({"q": 1} | d).items()), {"a": 1} == d, d == {"a": 1}, {"a": 2} == d)
u = {"z": 0}
u.update(d)
u |= D(b=2)
print(sorted(u.items()), dict(d), sorted(dict({"x": 1}, **d).items()))
