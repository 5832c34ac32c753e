# Assignment forms: chains, tuple swaps, starred unpacking, augmented assignment to names,
# subscripts and slices, deletes, and calls with star arguments.
a = b = c = [1]
print(a is b, b is c)

x, y = 1, 2
x, y = y, x
print(x, y)

p, (q, r), s = 1, (2, 3), 4
print(p, q, r, s)

first, *rest = 'abcd'
*init, last = [1, 2, 3]
h, *mid, t = range(6)
print(first, rest, init, last, h, mid, t)

[u] = [9]
[] = ()
print(u)

d = {'k': 1}
d['k'] += 10
d['n'] = d.get('n', 0) - 1
print(d['k'], d['n'])

lst = [1, 2, 3, 4]
lst[1] *= 5
lst[2] = 0
print(lst)
del lst[0]
del lst[-1]
print(lst)

n = 7
n //= 2
n **= 3
n <<= 1
n %= 20
n |= 1
n ^= 3
n &= 0xe
n >>= 1
print(n)

s = 'ab'
s *= 3
print(s)

def f(*args, **kw):
    return args, kw

args, kw = f(1, *[2, 3], 4, *(5,), k=1, **{'z': 2})
print(args, kw['k'], kw['z'], len(kw))
print(f(*range(3)), f(**{}), f())

def g(a, b, c=0, *more):
    return a + b + c + len(more)

print(g(*[1, 2]), g(1, *[2, 3, 4, 5]), g(b=1, a=2))

t = 1, 2
e = ()
one = 3,
print(t, e, one, (4,))

nums = {1, 2, 2, 3}
pairs = {1: 'a', 2: 'b', 1: 'c'}
print(len(nums), len(pairs), pairs[1], pairs[2])

print([x * y for x in range(3) for y in range(x) if y])
dc = {k: v for k, v in [('a', 0), ('b', 1), ('c', 2)]}
print(len(dc), dc['a'], dc['b'], dc['c'])
print(list(i * 2 for i in range(5)))

big = 2 ** 40
neg = -17
small = 47
print(big, neg, small, 48, -16, 1000, 0.5, -0.0, 1e3)
