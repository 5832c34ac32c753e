# Probe runs that wrap past the end of a table, tables whose free slots are all deleted ones,
# and keys of one kind that equal keys of another (1, 1.0 and True), in dicts and sets.


# 17 slots: keys 16 and 33 start in the last slot, so 33 wraps to slot 0 and beyond.
d = {}
for k in (16, 33, 50, 0, 1):
    d[k] = k * 10
print(sorted(d.items()), d.get(67), 50 in d, 67 in d)
del d[16]
print(33 in d, d[50], d.get(16), sorted(d))
s = {16, 33, 50, 0, 1}
s.discard(16)
print(33 in s, 50 in s, 16 in s, sorted(s))

# Fill a table, delete everything, re-add other keys: misses must visit every slot and
# stop, and adds must reuse the deleted slots.
d = {}
for i in range(12):
    d[i] = i
for i in range(12):
    del d[i]
print(len(d), d.get(3), 100 in d)
for i in range(100, 112):
    d[i] = -i
print(len(d), d[100], d[111], 5 in d, sorted(d)[:3])
s = set(range(12))
for i in range(12):
    s.remove(i)
print(len(s), 3 in s)
s.update(range(100, 112))
print(len(s), 100 in s, 111 in s, 4 in s)

# Equal keys of different kinds find one entry.
d = {1: "int", 2.5: "float", "k": "str"}
print(d[1.0], d[True], 1.0 in d, d[2.5], d.get(2), d["".join(["k"])])
d[1.0] = "float one"
print(len(d), d[1], sorted(map(str, d)))
s = {1, 2, 3}
print(1.0 in s, True in s, 2.0 in s, 4.0 in s, len(s | {1.0, True}))
f = {1.0: "a", 2.0: "b"}
print(f[1], f[2], 3 in f, f.get(True))


class Key:
    def __init__(self, v):
        self.v = v

    def __hash__(self):
        return self.v % 3

    def __eq__(self, other):
        return isinstance(other, Key) and other.v == self.v


d = {Key(i): i for i in range(10)}
d[0] = "zero"
d["s"] = "str"
print(d[Key(7)], d[0], d["s"], Key(11) in d, len(d))
for i in range(0, 10, 2):
    del d[Key(i)]
print(sorted(k.v for k in d if isinstance(k, Key)), d.get(Key(4)), d[Key(9)])
