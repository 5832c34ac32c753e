# set and frozenset: algebra, comparisons, methods and hashing of frozensets.
a = {1, 2, 3}; b = {3, 4}
print(sorted(a | b), sorted(a & b), sorted(a - b), sorted(a ^ b), a < {1, 2, 3, 4}, a <= a, a < a, a > {1}, a >= b, a == {3, 2, 1}, a != b)
print(sorted(a.union(b, [9])), sorted(a.intersection(b)), sorted(a.difference(b, {1})), sorted(a.symmetric_difference([3, 5])))
print(a.isdisjoint(b), a.isdisjoint({7}), {1}.issubset(a), a.issuperset([1, 2]), 2 in a, 9 in a, len(a))
s = set(); s.add(1); s.add(1); s.update([2, 3], (4,)); s.discard(9); s.remove(4); print(sorted(s), len(s))
s.difference_update({1}); s.intersection_update([2, 3, 5]); s.symmetric_difference_update({3, 6}); print(sorted(s))
p = s.pop(); print(p in (2, 6), len(s)); s.clear(); print(s, set(), frozenset(), frozenset([1]) == {1}, {1} == frozenset([1]))
fs = frozenset({1}); fs2 = fs; fs |= {2}; print(sorted(fs), sorted(fs2), fs is fs2)
t = {1}; t2 = t; t |= {2}; print(t is t2, sorted(t2))
print(hash(frozenset([1, 2])) == hash(frozenset([2, 1])), {frozenset([1]): "x"}[frozenset([1])], sorted({x % 3 for x in range(10)}))
print(sorted(set("hello")), sorted(set(range(40)) - set(range(2, 40))), {(1, 2), (1, 2)})
for e in ["set().pop()", "{1}.remove(2)", "{[]}", "hash({1})", "frozenset([1]).add(2)", "{1} < [1]"]:
    try:
        eval(e)
    except (KeyError, TypeError, AttributeError) as exc:
        print(type(exc).__name__)
