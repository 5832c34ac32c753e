# Expressions the parser folds must give what they give at run time, and what it must not fold
# (errors, complex results) must still happen at run time.
print(2 ** 10 + 3 * 4, 1 / 2, -2 ** 2, ~5, 7 // 2 % 3, 1 << 3 | 1, 6 & 3 ^ 1, 2 ** -1, -7 // 2, -7 % 3)
print(1073741823 + 1, -1073741824 - 1, 2 ** 40, (1 << 62) * 4, 10 ** 20 // 3)
print(2 ** 100000 > 0, len(str(2 ** 1000)), (1 << 5000) >> 4999)
print(+1.5, -1.5, 0.5 + 0.25, 3 * 0.5)
for expr in ("1 / 0", "1 // 0", "1 % 0", "2 ** -1 // 0", "~1.5", "1 << -1"):
    try:
        print(eval(expr))
    except Exception as e:
        print(expr, type(e).__name__)
print(1 + 2j, 2j * 2, 1j + 1j)
print(True or 1 / 0, 0 and 1 / 0, None or 'x', 'a' and 'b', not 0, not 'a', not ())


def f():
    print('called')
    return 7


print(0 or f(), 1 and f(), False or False or f())
x = 1, 2
print(x, type(x), (1,), (1, 2, (3, ())), (), [1, 2], [1], [1,], (5))
a = {(1, 2): 'tuple key'}
print(a[1, 2], a[(1, 2)])
print((x for x in range(3)).__next__(), [y * 2 for y in range(3)], {k: k for k in 'ab'})
print(1 < 2 < 3, 1 < 3 < 2, 'a' not in 'bc', None is not None, 1 if 0 else 2)
print(-2 ** 2, (-2) ** 2, 2 ** 3 ** 2, not 1 == 2, 3 - 2 - 1, 2 * 3 % 4)
