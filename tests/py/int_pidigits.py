# The classic pi-digits spigot: exact big-integer arithmetic all the way (mul, add,
# floor division, comparison), checked digit by digit against CPython.


def pidigits(n):
    q, r, t, k, m, x = 1, 0, 1, 1, 3, 3
    out = []
    while len(out) < n:
        if 4 * q + r - t < m * t:
            out.append(m)
            q, r, m = 10 * q, 10 * (r - m * t), (10 * (3 * q + r)) // t - 10 * m
        else:
            q, r, t, k, m, x = q * k, (2 * q + r) * x, t * x, k + 1, (q * (7 * k + 2) + r * x) // (t * x), x + 2
    return out


digits = pidigits(300)
for i in range(0, len(digits), 50):
    print("".join(str(d) for d in digits[i:i + 50]))

# factorials and their digit sums, Fibonacci numbers by doubling
f = 1
for i in range(1, 151):
    f *= i
    if i % 25 == 0:
        print(i, sum(int(c) for c in str(f)), f % 1000000007, len(str(f)))


def fib(n):
    if n == 0:
        return 0, 1
    a, b = fib(n // 2)
    c = a * (2 * b - a)
    d = a * a + b * b
    return (d, c + d) if n % 2 else (c, d)


print(fib(1000)[0])
print(fib(777)[0] % (2 ** 61 - 1), fib(500)[0] >> 300, hex(fib(300)[0]))
