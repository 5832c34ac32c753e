# The random module's ranges and properties, which any generator must meet (so CPython's
# output is the expectation): seeding repeats a sequence, every result lies in its range, and
# small ranges are covered whole.
import random

random.seed(0)
a = [random.getrandbits(32) for _ in range(20)]
random.seed(0)
print(a == [random.getrandbits(32) for _ in range(20)])
random.seed(12345)
b = [random.random() for _ in range(5)]
random.seed(12345)
print(b == [random.random() for _ in range(5)])
random.seed(1)

N = 2000
print(all(random.getrandbits(0) == 0 for _ in range(10)))
for k in (1, 2, 7, 8, 16, 31, 32):
    vals = [random.getrandbits(k) for _ in range(N)]
    print(k, all(0 <= v < 2 ** k for v in vals), max(vals) >= 2 ** (k - 1))

cases = [(10,), (1,), (-5, 5), (3, 4), (0, 100, 7), (10, 0, -3), (-1, -20, -4), (5, 6, 100),
         (-(2 ** 30), 2 ** 30), (0, 2 ** 30, 2 ** 29)]


def in_range(v, start, stop=None, step=1):
    if stop is None:
        start, stop = 0, start
    between = start <= v < stop if step > 0 else stop < v <= start
    return between and (v - start) % step == 0


for args in cases:
    r = range(*args)
    seen = set(random.randrange(*args) for _ in range(N))
    print(args, all(in_range(v, *args) for v in seen), len(seen) == len(r) if len(r) <= 50 else len(seen) > 50)

for lo, hi in ((0, 0), (1, 6), (-3, 3), (2 ** 30 - 1, 2 ** 30 + 1)):
    seen = set(random.randint(lo, hi) for _ in range(N))
    print(lo, hi, seen == set(range(lo, hi + 1)))

for seq in ([1, 2, 3], "abcde", (None,), range(10, 20), b"xy"):
    seen = set(random.choice(seq) for _ in range(N))
    print(repr(seq), seen == set(seq))

vals = [random.random() for _ in range(N)]
print(all(0.0 <= v < 1.0 for v in vals), min(vals) < 0.01, max(vals) > 0.99)
print(type(random.random()).__name__, type(random.randrange(5)).__name__)
for lo, hi in ((0, 1), (-5, 5), (10, 2.5)):
    vals = [random.uniform(lo, hi) for _ in range(N)]
    print(all(min(lo, hi) <= v <= max(lo, hi) for v in vals))
