# float: single-precision arithmetic (a 32-bit float less its two lowest bits), floor division
# and modulo, conversions and printing.
vals = [0.1, 100.0, 1e20, 1.5, -2.25, 1 / 3, 2 / 3, 123456789.0, 1e-5, 0.0001, 1e16, 1e15, 3.4e38, 1e-45, -0.0, 0.0]
print(vals)
print(float("inf"), float("-inf"), float("nan"), float(" 2.5 "), float("1e3"), float(7), float(True), float(), float("-0"))
print(-7.0 // 2, -7.0 % 2, divmod(7.0, -2), 7.5 // 2, 7.5 % -2, -0.0 % 5, 5.0 % float("inf"), -5.0 % float("inf"), divmod(-1.0, 3))
print(2.0 ** 10, 2 ** -1, 10 ** -2, (-8.0) ** 3, 0.0 ** 0, 1.5 * 4, 7 / 2, 1 - 0.5, 3 + 0.25, abs(-1.5), -(-2.5), +1.0)
print(1 == 1.0, 1.0 == 1, 0.5 < 1, 2 > 1.5, 1.0 != 1.5, hash(3.0) == hash(3), hash(-7.0) == hash(-7), {1.0: "a"}[1], int(2.9), int(-2.9))
n = float("nan"); print(n == n, n != n, n is n, [n] == [n], float("inf") > 1e38)
for e in ["1.0 / 0", "1.0 // 0", "1.0 % 0", "divmod(1.0, 0)", "0.0 ** -1", "float('x')", "float([])"]:
    try:
        print(eval(e))
    except (ZeroDivisionError, ValueError, TypeError) as exc:
        print(type(exc).__name__)
