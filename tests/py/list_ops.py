# list: construction, methods, slicing, comparison and sorting.
l = [3, 1, 2]
l.append(5); l.extend([7, 8]); l.extend(range(2)); l.insert(0, -1); l.insert(-1, 99); l.insert(100, 100)
print(l, len(l), l.count(1), l.index(2), l.index(1, 3))
print(l.pop(), l.pop(0), l.pop(-2), l)
l.remove(1); l.reverse(); print(l, l.copy() == l, l.copy() is l)
print(l[1:3], l[::2], l[::-1], l[-2:], l[5:1], l[1:-1:3], l[10:], l[::-3])
m = list(range(10))
m[2:4] = [20, 30, 40]; print(m)
m[1:1] = (7,); print(m)
m[:] = m; print(m)
del m[0:2]; print(m)
del m[-1]; m[0] = "x"; print(m)
m[len(m):] = [1, 2]; m[:3] = []; print(m)
print([1, 2] + [3], [1] * 3, 2 * [0], [] * 5, [1, 2] * -1, [1, 2] == [1, 2], [1, 2] < [1, 3], [1, 2] < [1], [2] > [1, 9], [] == (), [1] != [1.5])
a = [5, 2, 8, 1, 9, 3]; a.sort(); print(a)
a.sort(reverse=True); print(a)
a.sort(key=lambda x: -x); print(a)
w = ["pear", "fig", "banana", "kiwi"]; w.sort(key=len); print(w[0], w[-1])
print(sorted([3, 1, 2]), sorted("cab"), list("ab"), list((1, 2)), list({"k": 1}))
n = [1, 2, 3]; n += (4,); n *= 2; print(n)
n.clear(); print(n, len(n))
for e in ["[].pop()", "[1][5]", "[1].index(2)", "[1].remove(2)", "[1].pop(3)"]:
    try:
        eval(e)
    except (IndexError, ValueError) as exc:
        print(type(exc).__name__)
it = iter([1, 2]); print(next(it), list(it))
big = list(range(200)); big.reverse(); big.sort(); print(big == list(range(200)))
