# Set methods given lists, tuples, strings and generators work on a temporary set of their
# items, which must outlive every allocation the method makes.
s = {1, 2, 3}
print(sorted(s.difference([1])), sorted(s.intersection([1, 2])), sorted(s.difference((1,))))
print(s.isdisjoint([4, 5]), s.isdisjoint(x for x in (3, 9)), s.issubset(range(5)), s.issuperset([1, 3]))
print(sorted(s.union("ab", [9]), key=str), sorted(s.symmetric_difference([3, 4])))
t = set(range(40))
t.difference_update([i for i in range(0, 40, 2)], (1, 3))
t.intersection_update(x for x in range(10, 30))
t.symmetric_difference_update([11, 100])
print(sorted(t))
