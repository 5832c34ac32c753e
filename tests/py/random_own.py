# The random module's own generator and messages: after a seed the sequence is fixed (it is not
# CPython's generator), getrandbits(0) draws nothing, random() is built from the low 23 bits of
# one draw, and the errors carry this firmware's texts.
import random

random.seed(0)
print([random.getrandbits(32) for _ in range(6)])
random.seed(0)
print(random.getrandbits(0), random.getrandbits(32), random.getrandbits(8), random.getrandbits(1))
random.seed(42)
print([random.randrange(100) for _ in range(8)], [random.randrange(10, 0, -3) for _ in range(8)])
random.seed(2 ** 32 + 42)  # seeds are taken modulo 2^32
print([random.randrange(100) for _ in range(8)])
random.seed(-1)
print([random.randint(1, 6) for _ in range(10)], random.choice("abcdefgh"))
random.seed(7)
print([int(random.random() * 1024) for _ in range(6)])
random.seed(7)
print([random.getrandbits(23) >> 13 for _ in range(6)])


def err(f, *args):
    try:
        f(*args)
    except (ValueError, IndexError) as e:
        print(type(e).__name__, repr(e.args))


err(random.randrange, 5, 5)
err(random.randrange, 0)
err(random.randrange, 7, 3)
err(random.randrange, 0, 10, 0)
err(random.randrange, 0, 10, -1)
err(random.randrange, 5, 5, 1)
err(random.randint, 3, 2)
err(random.getrandbits, 33)
err(random.getrandbits, -1)
err(random.choice, [])
err(random.choice, "")
