# Integer operators on values that fit 64 bits take a short road; at and past the edges of
# that range (2**63, products and sums that overflow it, shifts out of it) the results must
# be those of unbounded integers, with signs, floor division and bitwise forms of negatives.
edges = [2**31 - 1, 2**31, -2**31, 2**47, 2**48, 2**48 - 1, -2**48, 2**62, -2**62,
         2**63 - 1, -2**63 + 1, 2**63, -2**63, 2**64 - 1, 2**64, -2**64]
small = [0, 1, -1, 3, -7, 12345, 0x7FFFFFFF, -0x80000000]


def ops(a, b):
    out = [a + b, a - b, a * b, a & b, a | b, a ^ b, a < b, a == b, a >= b]
    if b:
        out += [a // b, a % b, divmod(a, b)]
    return out


for a in edges:
    for b in edges + small:
        print(a, b, ops(a, b), ops(b, a))

# Shifts: counts that keep, reach and leave the range; negative counts raise.
for a in [1, -1, 3, -3, 2**40, -2**40, 2**62 - 1, -2**62, 2**63 - 1, -2**63]:
    print(a, [a << n for n in (0, 1, 22, 23, 62, 63, 64, 70)], [a >> n for n in (0, 1, 31, 62, 63, 64, 200)])
for a in [5, 2**40]:
    for f in (lambda: a << -1, lambda: a >> -1):
        try:
            f()
        except ValueError as e:
            print("ValueError", e)

# Zero divisors of big operands raise as for small ones.
for f in (lambda: 2**50 // 0, lambda: 2**50 % 0, lambda: (2**50) // (2**50 - 2**50)):
    try:
        f()
    except ZeroDivisionError:
        print("ZeroDivisionError")

# A linear congruential stream (a product past 2**31, a sum, a mask) and a 64-bit hash.
x = 42
acc = 0
for i in range(2000):
    x = (x * 1103515245 + 12345) & 0x7FFFFFFF
    acc ^= x
h = 0xcbf29ce484222325
for c in b"kelvantir":
    h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
print(x, acc, h, h >> 33, -h >> 7, ~h & 0xFFFF)

# Big ints with bools, int subclasses and other kinds go the general way.
class Big(int):
    pass


b = 2**40
print(b + True, True * b, b & Big(0xFF00), Big(3) << 40, b == 2**40, b is b, b in [2**40], b < 2**41)
