# Big integers at the edges: representation boundaries, floor semantics, shifts,
# two's-complement bitwise operators, conversions, bytes and formatting.
print(2 ** 30, 2 ** 30 - 1, -2 ** 30, -2 ** 30 - 1, (2 ** 30) - 1)
print(2 ** 31, -2 ** 31, 2 ** 32, 2 ** 64 - 1, 2 ** 64)

for a, b in ((-7, 2), (7, -2), (-7, -2), (7, 2), (-(2 ** 40), 3), (2 ** 40, -3),
             (-(2 ** 40), -3), (2 ** 100 + 1, 2 ** 50), (-(2 ** 100), 2 ** 50), (5, 2 ** 40), (-5, 2 ** 40)):
    print(a // b, a % b, divmod(a, b))

print(-1 >> 100, -5 >> 1, (2 ** 100) >> 200, -(2 ** 100) >> 200, -(2 ** 100) >> 99, -(2 ** 100 + 1) >> 100)
print(1 << 100, -1 << 100, 0 << 1000, 5 << 0)
print(-(2 ** 64) & 0xFF, -(2 ** 64) | 1, ~(2 ** 64), ~-(2 ** 64), ~0)
print(-(2 ** 64) ^ -1, -(2 ** 70) & -(2 ** 65), -(2 ** 70) | -(2 ** 65), (2 ** 70) ^ -(2 ** 65))
print(-32768 ^ 32768, -65536 & 65535, -1 & (2 ** 80))

print(2 ** 100 / 2 ** 99, type((2 ** 100) ** -1).__name__)
big_zero = (2 ** 40) - (2 ** 40)
print(big_zero ** 0, (2 ** 40) ** 0, 0 ** (2 ** 40), (-1) ** (2 ** 40 + 1), 1 ** (2 ** 40))

print((2 ** 40).bit_length(), (-2 ** 30).bit_length(), (255).bit_length(), (0).bit_length(), (-(2 ** 64)).bit_length())

print((255).to_bytes(1, "big"), (0).to_bytes(0, "big"), (-1).to_bytes(2, "little", signed=True))
print((2 ** 64 - 1).to_bytes(8, "big"), (-(2 ** 63)).to_bytes(8, "little", signed=True))
print((2 ** 70 + 5).to_bytes(10, "little"), (-(2 ** 70) - 5).to_bytes(10, "big", signed=True))
for v, n, s in ((256, 1, False), (-1, 4, False), (128, 1, True), (-129, 1, True), (2 ** 64, 8, False),
                (2 ** 63, 8, True), (-(2 ** 63) - 1, 8, True)):
    try:
        v.to_bytes(n, "big", signed=s)
        print("fits", v, n, s)
    except OverflowError:
        print("OverflowError", v, n, s)
print(int.from_bytes(b"\x01\x00", "little"), int.from_bytes(b"\x01\x00", "big"), int.from_bytes(b"", "big"))
print(int.from_bytes(b"\xff" * 12, "big"), int.from_bytes(bytes(range(1, 20)), "little"))
print(int.from_bytes(b"\x00\x40\x00\x00\x00", "big"), int.from_bytes(b"\x3f\xff\xff\xff", "big"))
try:
    int.from_bytes(b"\x01", "middle")
except ValueError:
    print("ValueError")

print(10_000_000_000, int("10_000_000_000"), int("  12 "), int(3.99), int(-3.99))
print(int("123456789012345678901234567890"), int("-0x1F" + "F" * 20, 16), int("z" * 15, 36))
print(int(b"99999999999999999999"), int(True), int(2 ** 70))
print("{:,}".format(10 ** 12), "{:_x}".format(2 ** 40), "{:,}".format(-(10 ** 20)), "{:x}".format(-(2 ** 70)))
print("%d %x %o" % (2 ** 70, 2 ** 70, -(2 ** 70)), "{:#b}".format(2 ** 33), "{:>30}".format(2 ** 64))
print(3 * [1] == [1] * 3, True + 2 ** 40, 2 ** 40 + True, 2 ** 40 * False)
print(2 * (1, 2), [0] * 3 * 2, 2 * "ab", b"x" * 3)
print(2 ** 40 < 2.0 ** 41, 2 ** 41 == 2.0 ** 41, 2 ** 40 == 2 ** 40 + 0, (2 ** 40) // 1)
print(float(2 ** 40) == 2.0 ** 40, abs(-(2 ** 40)), hash(5) == hash(2 ** 40 - 2 ** 40 + 5))
for e in ("1 // 0", "(2 ** 40) // 0", "(2 ** 40) % 0", "divmod(2 ** 40, 0)", "(2 ** 40) / 0",
          "1 << -1", "(2 ** 40) >> -1", "int(float('nan'))", "int(float('inf'))", "int([])"):
    try:
        eval(e)
        print("no error", e)
    except Exception as exc:
        print(type(exc).__name__, e)
