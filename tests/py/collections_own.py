# deque (maxlen required, optional raise-when-full flag) and named tuples.
from collections import deque, namedtuple, OrderedDict
d = deque((), 2)
d.append(1); d.append(2); d.append(3); print(list(d), len(d), d[0], d[-1], bool(d))
d.appendleft(0); print(list(d), d.pop(), d.popleft(), len(d), bool(d))
d.extend([7, 8, 9]); d[0] = 80; print(d, list(d))
f = deque([1, 2], 2, 1)
for e in ["f.append(3)", "f.appendleft(0)", "deque((), 3).pop()", "deque((), 3).popleft()", "deque((), -1)",
          "deque((), 2 ** 30 - 1)", "deque([1])", "f[2]"]:
    try:
        exec(e)
        print("ok", e)
    except Exception as exc:
        print(type(exc).__name__, exc)
print(list(f), list(deque(range(10), 3)), list(deque((), 0)))
P = namedtuple("P", "x y")
p = P(1, y=2)
print(p, p.x, p.y, p[0], p[-1], len(p), p == (1, 2), (1, 2) == p, p + (3,), list(p), P(*(5, 6)), P._fields)
Q = namedtuple("Q", ["a", "b", "c"])
print(Q(c=3, a=1, b=2), isinstance(p, tuple), hash(P(1, 2)) == hash((1, 2)), p.count(1), p.index(2))
for e in ["P(1)", "P(1, 2, 3)", "P(1, z=2)", "P(1, x=2)", "p.x = 5"]:
    try:
        exec(e)
        print("ok", e)
    except Exception as exc:
        print(type(exc).__name__, exc)
o = OrderedDict([("b", 1), ("a", 2)])
o["c"] = 3; o.move_to_end("b"); print(o, list(o), o == OrderedDict([("a", 2), ("c", 3), ("b", 1)]), o == {"a": 2, "c": 3, "b": 1}, {"a": 2, "c": 3, "b": 1} == o)
o.move_to_end("b", False); print(list(o.keys()), o.popitem(), list(o.items()))
for e in ["o.move_to_end('zz')", "{}.move_to_end(1)"]:
    try:
        exec(e)
    except Exception as exc:
        print(type(exc).__name__, exc)
