# Small-integer arithmetic at the edges of the 31-bit range, where results become big
# integers, and the floor semantics of // and %.
lo, hi = -2**30, 2**30 - 1
print(lo, hi, lo - 1, hi + 1, -lo, lo * -1, hi * hi, lo * lo)
print(1 << 30, 1 << 31, 1 << 62, -1 << 31, hi << 1, 5 >> 1, -5 >> 100, -1 >> 31, 7 >> 40)
print(2 ** 30, 3 ** 19, 3 ** 20, (-2) ** 31, 7 ** 0, 0 ** 0, 2 ** -1, (-8) ** 2)
table = [(7, 2), (-7, 2), (7, -2), (-7, -2), (0, 5), (lo, -1), (lo, 7), (hi, -3)]
for a, b in table:
    print(a, b, a // b, a % b, divmod(a, b) if False else (a // b, a % b), a / b == a / b)
print(7 / 2, -7 / 2, 1 / 4, 6 / 3)
print(~0, ~hi, ~lo, -(-5), +5, 5 & 3, 5 | 3, 5 ^ 3, -5 & 0xff)
x = 10
x += 5; x -= 3; x *= 2; x //= 5; x %= 3; x **= 3; x <<= 2; x >>= 1; x |= 1; x ^= 3; x &= 6
print(x)
print(1 < 2, 2 <= 2, 3 > 4, 4 >= 5, 5 == 5, 5 != 5, True + True, True * 3, -True)
print(hash(5) if False else 5, 10 - 20 - 30, 2 * 3 + 4 * 5, (2 + 3) * 4, 100 // 7 * 7 + 100 % 7)
