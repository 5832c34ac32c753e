# Big-integer arithmetic on pseudo-random operands of many sizes, both signs.
seed = 12345


def rnd(bits):
    global seed
    seed = (seed * 6364136223846793005 + 1442695040888963407) % (1 << 64)
    v = seed >> (64 - bits) if bits < 64 else seed
    while bits > 64:
        bits -= 64
        seed = (seed * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        v = (v << 64) | seed
    return v


def operand(i):
    bits = (i * 37) % 200 + 1
    v = rnd(bits)
    if i % 3 == 0:
        v = (1 << bits) - 1  # all ones
    if i % 5 == 0:
        v = 1 << bits
    return -v if i % 2 else v


for i in range(120):
    a = operand(i)
    b = operand(i * 7 + 3)
    print(a + b, a - b, a * b)
    print(a & b, a | b, a ^ b, ~a)
    print(a < b, a <= b, a == b, a != b, a > b, a >= b)
    if b:
        print(a // b, a % b, divmod(a, b))
    n = i % 70
    print(a << n, a >> n, hex(a), oct(b), bin(a % 1000003))
    print(abs(a), -a, +a, bool(a))
    print(pow(a % 10007, i % 23), (a % 97) ** 3)

# in-place forms give what the plain ones give
x = 2 ** 70
x += 1
x *= 3
x -= 2 ** 40
x //= 7
x %= 10 ** 15
x <<= 5
x >>= 2
x |= 1
x &= (1 << 60) - 1
x ^= 2 ** 59
x **= 2
print(x)
