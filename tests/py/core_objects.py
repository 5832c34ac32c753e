# None, bool, Ellipsis, object and tuple as the object model defines them.
print(None, True, False, ..., NotImplemented)
print(True + True, True * 3, -True, ~False, True == 1, hash(True) == hash(1))
print(bool(), bool(0), bool(()), bool((0,)), bool(None), bool(...))
t = (1, 'a', None)
print(t, len(t), t[1], t[-1], t[0:2], t + (2,), t * 2, (1,) * 0, () == tuple())
print(tuple([1, 2, 3]), tuple(range(4)), tuple("ab"), (5,))
print((1, 2) < (1, 3), (1, 2) == (1, 2), (1, 2) != (1, 2.0), 2 in (1, 2), 3 in (1, 2))
print(t.count(None), t.index('a'), (1, 2, 1).count(1))
print(hash((1, 2)) == hash((1, 2)), {(1, 2): 'x'}[(1, 2)])
for bad in (lambda: t[5], lambda: t['x']):
    try:
        bad()
    except (IndexError, TypeError) as e:
        print(type(e).__name__)
try:
    t[0] = 1
except TypeError:
    print("no item assignment")
o = object()
print(type(o).__name__, o == o, o != object())
nan = float('nan')
print(nan == nan, nan != nan, 1 == 1.0, 1.0 == True)
