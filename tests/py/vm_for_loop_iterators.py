# for-loops over lists, tuples and ranges: changes made to a list by the loop body, exits by
# break/return/exception, nesting, and ranges at the edges of the small-int range.

# A list that grows, shrinks or is replaced while it is being looped over.
items = [1, 2, 3]
seen = []
for x in items:
    seen.append(x)
    if x < 3:
        items.append(x + 10)
print(seen, items)

items = [1, 2, 3, 4, 5, 6]
seen = []
for x in items:
    seen.append(x)
    del items[0]
print(seen, items)

items = [1, 2, 3]
seen = []
for x in items:
    seen.append(x)
    items = [7, 8, 9]  # rebinding the name does not change the loop's list
print(seen)

items = [1, 2, 3]
seen = []
for x in items:
    seen.append(x)
    items[:] = [x * 10, x * 20]
print(seen, items)

# A list that empties during the last step stays exhausted when it grows again later.
items = [1]
seen = []
for x in items:
    seen.append(x)
    items.pop()
items.append(5)
print(seen, items)

# Subclasses of list and tuple keep their own iteration.
class Rev(list):
    def __iter__(self):
        return reversed(self[:])


class Twice(tuple):
    def __iter__(self):
        for i in range(len(self)):
            v = self[i]
            yield v
            yield v


print([x for x in Rev([1, 2, 3])], [x for x in Twice((4, 5))])

# Nested loops, break, continue and else.
out = []
for a in (1, 2, 3):
    for b in [10, 20, 30]:
        if b == 20:
            continue
        if a == 2:
            break
        out.append(a + b)
    else:
        out.append("else%d" % a)
print(out)


def first_even(seq):
    for v in seq:
        if v % 2 == 0:
            return v
    return None


print(first_even([1, 3, 6, 7]), first_even((1, 3)), first_even(range(5, 9)))


def boom(seq):
    total = 0
    try:
        for v in seq:
            total += 10 // v
    except ZeroDivisionError:
        return "zero after", total
    return total


print(boom([1, 2, 0, 4]), boom((5, 10)))

# Loops inside generators, suspended mid-iteration while the list changes.
def gen(seq):
    for v in seq:
        yield v


data = [1, 2, 3]
g = gen(data)
print(next(g))
data.append(4)
print(list(g))

# Ranges: both signs of step, empty ones, and values on both sides of the small-int limits.
print(list(range(5)), list(range(5, 0, -2)), list(range(0)), list(range(3, 3)), list(range(5, 1)))
for start, stop, step in [(2**30 - 3, 2**30 + 3, 1), (-2**30 + 2, -2**30 - 3, -1),
                          (2**30 - 4, 2**30 + 8, 5), (0, 2**30 + 5, 2**29), (2**30 + 1, 2**30 - 9, -4)]:
    print([v for v in range(start, stop, step)])
r = range(10, 0, -3)
print([v for v in r], [v for v in r])
total = 0
for i in range(1000):
    total += i
print(total)
