# Integer arithmetic handled in the interpreter loop gives what the general operations give:
# signs, zero divisors, and results at and past the edge of the one-word integers.
edge = 2**30
values = [0, 1, -1, 2, -2, 3, -7, 7, 100, -100, 46341, -46341, 32768, -32768,
          edge - 1, -edge, edge, -edge - 1, 12345678, -12345678]


def ops(a, b):
    out = [a * b, a & b, a | b, a ^ b, a + b, a - b]
    for f in (lambda: a // b, lambda: a % b):
        try:
            out.append(f())
        except ZeroDivisionError as e:
            out.append("ZeroDivisionError")
    x = a
    x *= b
    out.append(x)
    x = a
    x &= b
    x |= 5
    x ^= 3
    out.append(x)
    x = a
    try:
        x //= b
        x %= 7
    except ZeroDivisionError:
        x = "zde"
    out.append(x)
    return out


for a in values:
    print(a, [ops(a, b) for b in values])

# Mixed with other number kinds and bools.
print(3 * 2.5, 7 // 2.0, -7 % 3.0, True * 5, True & 3, 5 | False, 2**31 * 2, (2**40) // 3, -(2**40) % 7)
