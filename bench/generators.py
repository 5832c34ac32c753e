# Generator pipeline: a source, transforming and filtering stages, a sliding window,
# yield from, generator expressions and send(), chained lazily.
import sys


def numbers(n):
    i = 0
    while i < n:
        yield i
        i += 1


def scaled(src, k):
    for x in src:
        yield x * k % 10007


def keep(src, pred):
    for x in src:
        if pred(x):
            yield x


def pairs(src):
    it = iter(src)
    try:
        prev = next(it)
    except StopIteration:
        return
    for x in it:
        yield prev, x
        prev = x


def chunks(src, size):
    buf = []
    for x in src:
        buf.append(x)
        if len(buf) == size:
            yield buf
            buf = []
    if buf:
        yield buf


def flatten(src):
    for chunk in src:
        yield from chunk


def accumulator():
    total = 0
    while True:
        x = yield total
        total = (total + x) % 1000000007


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 600000
    acc = accumulator()
    next(acc)
    stage = keep(scaled(numbers(n), 31), lambda v: v % 3 != 0)
    stage = (a * 2 + b for a, b in pairs(stage))
    result = 0
    count = 0
    for v in flatten(chunks(stage, 16)):
        result = acc.send(v)
        count += 1
    squares = sum(x * x for x in numbers(n // 4) if x & 1)
    print("generators", n, count, result, squares % 1000000007)


main()
