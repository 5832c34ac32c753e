# Where this system's containers deliberately differ: an unstable quicksort that calls the
# key at every comparison, step-1 slice assignment only, and its own messages.
calls = []
def key(x):
    calls.append(x)
    return x
l = [5, 3, 8, 1, 9, 2, 7, 4, 6, 0]
l.sort(key=key)
print(l, len(calls) > len(l))
pairs = [(1, "a"), (0, "b"), (1, "c"), (0, "d"), (1, "e")]
pairs.sort(key=lambda p: p[0])
print([p[0] for p in pairs])
pairs.sort(key=lambda p: p[0], reverse=True)
print([p[0] for p in pairs])
l = [1, 2, 3]
for e in ["l[::2] = [9, 9]", "del l[::2]", "[].pop()", "[1][5]", "[1].index(2)", "[1, 2, 3][1:2] = 5", "{}.popitem()",
          "{}['k']", "set().pop()", "{1}.remove(2)", "range(0, 10, 0)", "slice(1, 2, 0).indices(3)", "range(3)[3]",
          "dict([(1, 2, 3)])", "{}.fromkeys(1)", "[].sort(1)", "{}.update(1, 2)"]:
    try:
        exec(e)
        print("ok", e, l)
    except Exception as exc:
        print(type(exc).__name__, exc)
del l[0:2]; print(l)
d = {}
for i in range(20):
    d[i] = i
print(len(d), sorted(d) == list(range(20)), {1: 1}.popitem(), [x for x in {7: 0}])
print(range(1, 4), range(1, 9, 2), range(5, 0, -2)[1:], list(range(0, 2 ** 31 - 1, 2 ** 30)))
