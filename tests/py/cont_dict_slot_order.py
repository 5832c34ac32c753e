# Dict and set iteration order is table-slot order. A model of the table (prime sizes, growth
# only when every slot is live, linear probing, deleted-slot markers) is run beside real
# dicts and sets through long runs of adds, deletes, re-adds and misses in big tables, and
# the orders must agree after every step of a round.

SIZES = [0, 2, 4, 6, 8, 10, 12, 17, 23, 29, 37, 47, 59, 73, 97, 127, 167, 223, 293, 389, 521, 691, 919, 1223, 1627, 2161, 3229]
EMPTY = None
DELETED = ()


def key_hash(k):
    if isinstance(k, int):
        return k
    h = 5381
    for c in k.encode():
        h = ((h * 33) ^ c) & 0xFFFFFFFF
    return (h & 0xFF) or 1


class Table:
    def __init__(self):
        self.slots = []
        self.used = 0

    def grow(self):
        old = self.slots
        n = next(s for s in SIZES if s >= len(old) + 1)
        self.slots = [EMPTY] * n
        self.used = 0
        for k in old:
            if k is not EMPTY and k is not DELETED:
                self.add(k)

    def add(self, k):
        while True:
            n = len(self.slots)
            if n == 0:
                self.grow()
                continue
            pos = key_hash(k) % n
            avail = None
            for i in range(n):
                p = (pos + i) % n
                s = self.slots[p]
                if s is EMPTY:
                    if avail is None:
                        avail = p
                    break
                if s is DELETED:
                    if avail is None:
                        avail = p
                elif s == k:
                    return
            if avail is None:
                self.grow()
                continue
            self.slots[avail] = k
            self.used += 1
            return

    def remove(self, k):
        n = len(self.slots)
        if n == 0:
            return
        pos = key_hash(k) % n
        for i in range(n):
            p = (pos + i) % n
            s = self.slots[p]
            if s is EMPTY:
                return
            if s is not DELETED and s == k:
                self.slots[p] = EMPTY if self.slots[(p + 1) % n] is EMPTY else DELETED
                self.used -= 1
                return

    def keys(self):
        return [k for k in self.slots if k is not EMPTY and k is not DELETED]


seed = 12345


def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    return (seed >> 8) % n


def run(make_key, span, steps, label):
    d = {}
    s = set()
    model = Table()
    ok = True
    for step in range(steps):
        k = make_key(rand(span))
        op = rand(10)
        if op < 5:
            d[k] = step
            s.add(k)
            model.add(k)
        elif op < 8:
            if k in d:
                del d[k]
            s.discard(k)
            model.remove(k)
        else:
            # Misses and hits through every lookup path.
            if (d.get(k) is None) != (k not in model.keys()) or (k in s) != (k in d):
                ok = False
        if step % 97 == 0:
            c = d.copy()
            c[make_key(span + step)] = 0
            ok = ok and list(d) == model.keys() and list(s) == model.keys() and len(c) == len(d) + 1
    print(label, ok and list(d) == model.keys() and list(s) == model.keys(), len(d) == model.used)


run(lambda i: i, 700, 6000, "small ints")
run(lambda i: i * 37 + 5, 400, 4000, "spread ints")
run(lambda i: "k%d" % i, 500, 4000, "strs")
run(lambda i: i if i % 3 else "s%d" % i, 600, 4000, "mixed")

# A table filled to the last slot, emptied from the front, then refilled with new keys.
d = {i: i for i in range(1627)}
model = Table()
for i in range(1627):
    model.add(i)
for i in range(0, 1627, 2):
    del d[i]
    model.remove(i)
for i in range(5000, 5400):
    d[i] = i
    model.add(i)
print("refill", list(d) == model.keys(), 4 in d, 5 in d, d.get(5399))
