# for loops resume generators straight: yields, the return that ends the loop, exceptions
# raised inside, StopIteration turned into RuntimeError, a generator that is already
# running, and loops broken off and resumed.
def count(n, ret=None):
    for i in range(n):
        yield i
    return ret


def fails_at(n):
    yield from count(n)
    raise KeyError(n)


def stops():
    yield 1
    raise StopIteration(5)


print([x for x in count(4, "done")], sum(count(10)))
for x in count(0):
    print("never")

try:
    for x in fails_at(2):
        print("got", x)
except KeyError as e:
    print("KeyError", e)

try:
    for x in stops():
        print("stops", x)
except RuntimeError as e:
    print("RuntimeError", e)


def self_loop():
    yield 1
    for y in g:
        yield y


g = self_loop()
try:
    for x in g:
        print("self", x)
except ValueError as e:
    print("ValueError", e)

gen = count(6)
for x in gen:
    if x == 2:
        break
print("after break", next(gen), list(gen), list(gen))


def pipeline(n):
    evens = (x for x in count(n) if x % 2 == 0)
    for x in evens:
        for y in count(x):
            yield x * 10 + y


print(list(pipeline(6)))
closed = count(5)
next(closed)
closed.close()
print([x for x in closed])
