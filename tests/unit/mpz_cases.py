#!/usr/bin/env python3
"""Writes big-integer test cases with the results CPython computes for them.

One case per line: an operation name, its operands and the expected result, all integers in
hexadecimal with a leading '-' for negatives.  The operands are random (fixed seed) and lean on
the awkward shapes: digit boundaries, all-ones digits, powers of two and their neighbours.
"""
import random
import sys

rng = random.Random(20261220)


def operand(max_digits=12):
    kind = rng.randrange(6)
    ndig = rng.randrange(0, max_digits + 1)
    if kind == 0:
        v = rng.getrandbits(16 * ndig) if ndig else 0
    elif kind == 1:
        v = (1 << (16 * ndig)) - 1 if ndig else 0  # every digit 0xffff
    elif kind == 2:
        v = 1 << rng.randrange(0, 16 * max(ndig, 1) + 1)
    elif kind == 3:
        v = (1 << rng.randrange(1, 16 * max(ndig, 1) + 1)) + rng.choice((-1, 1))
    elif kind == 4:
        # a top digit with its high bit clear and low zero digits: stresses the quotient estimate
        v = (rng.getrandbits(15) << (16 * ndig)) | rng.getrandbits(8)
    else:
        v = rng.randrange(-(2 ** 40), 2 ** 40)
    return -v if rng.random() < 0.5 else v


def h(v):
    return ('-' if v < 0 else '') + format(abs(v), 'x')


out = []


def case(name, *vals):
    out.append(name + ' ' + ' '.join(h(v) for v in vals))


for _ in range(3000):
    a, b = operand(), operand()
    case('add', a, b, a + b)
    case('sub', a, b, a - b)
    case('mul', a, b, a * b)
    case('and', a, b, a & b)
    case('or', a, b, a | b)
    case('xor', a, b, a ^ b)
    case('cmp', a, b, (a > b) - (a < b))
    if b != 0:
        case('divmod', a, b, a // b, a % b)
    n = rng.randrange(0, 200)
    case('shl', a, n, a << n)
    case('shr', a, n, a >> n)
    case('not', a, ~a)

for _ in range(300):
    a = operand(4)
    e = rng.randrange(0, 40)
    case('pow', a, e, a ** e)

# Division with long divisors whose quotient digits need the add-back step.
for _ in range(500):
    b = operand(8) or 1
    q = operand(8)
    r = rng.randrange(0, abs(b))
    a = q * b + (r if b > 0 else -r)
    case('divmod', a, b, a // b, a % b)

# Text in every base the formatter is asked for, with and without grouping; lines carry text.
for _ in range(500):
    a = operand()
    out.append('str %s %s %s %s %s' % (h(a), format(a, 'd'), format(a, 'o'), format(a, 'b'), format(a, 'X')))
    out.append('grp %s %s %s' % (h(a), format(a, ','), format(a, '_x')))

# Two's-complement bytes: signed little-endian in a length that may or may not fit.
for _ in range(500):
    a = operand(4)
    n = rng.randrange(0, 10)
    try:
        data = a.to_bytes(n, 'little', signed=True).hex()
        fits = 1
    except OverflowError:
        data = '-'
        fits = 0
    out.append('tobytes %s %d %d %s' % (h(a), n, fits, data))

sys.stdout.write('\n'.join(out) + '\n')
