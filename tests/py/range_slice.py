# range and slice objects.
for r in [range(5), range(2, 8), range(0, 10, 3), range(5, 0, -2), range(0), range(3, 3), range(-5, 5, 4), range(10, 0)]:
    print(r, len(r), list(r), bool(r), r.start, r.stop, r.step)
r = range(10)
print(r[2:8:2], r[::-1], r[-1], r[3], range(1, 20, 3)[2:], len(range(5, 0, -2)), list(range(10)[2:8:2]), list(range(0, -10, -3)[1:]))
print(list(range(0, 2 ** 31 - 1, 2 ** 30)), len(range(-2 ** 31 + 1, 2 ** 31 - 1)), 3 in range(5), 7 in range(5))
s = slice(1, 10, 2); print(s, s.start, s.stop, s.step, slice(3), slice(None, 2), s.indices(5), slice(None, None, -1).indices(4))
print("abcdefgh"[slice(2, 5)], [0, 1, 2, 3][slice(None, None, 2)])
for e in ["range(0, 10, 0)", "range(5)[5]", "range(1.5)", "slice(1, 2, 0).indices(3)"]:
    try:
        eval(e)
    except (ValueError, IndexError, TypeError) as exc:
        print(type(exc).__name__)
