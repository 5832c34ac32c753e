# Key matching while probing dicts and sets: interned and built strings of the same text,
# texts whose short hashes collide, keys of different kinds that never match, keys with
# their own __eq__, and lookups that follow deletions, re-insertions and growth.


def built(text):
    # A str object made at run time, not the interned literal.
    return "".join(list(text))


d = {}
for i in range(600):
    d["key%d" % i] = i
print(len(d), d["key0"], d[built("key599")], d.get(built("key600")))
print(all(d[built("key%d" % i)] == i for i in range(600)))

# Delete every third key, then re-insert other keys into the freed slots: a lookup must
# never answer with the slot an older key had.
for i in range(0, 600, 3):
    del d["key%d" % i]
for i in range(200):
    d["new%d" % i] = -i
print(len(d), "key3" in d, "key4" in d, d["key4"], d["new7"], built("new199") in d)
print(sum(1 for i in range(600) if ("key%d" % i) in d), sum(d.values()))
for i in range(1, 600, 3):
    d["key%d" % i] += 1000
print(d["key1"], d["key598"], d.pop("key1"), "key1" in d, d.pop("key1", "gone"))

# Interned keys looked up by built strings, and the other way round.
names = {"alpha": 1, "beta": 2}
print(names[built("alpha")], built("gamma") in names)
names[built("gamma")] = 3
print(names["gamma"], names.get("delta"))

# Keys of different kinds.
mixed = {1: "int", "1": "str", b"1": "bytes", 1.5: "float", (1, "1"): "tuple", None: "none"}
print(mixed[1], mixed["1"], mixed[b"1"], mixed[True], mixed[1.0], mixed[1.5], mixed[(1, built("1"))])
print(mixed[None], 2 in mixed, "2" in mixed, b"2" in mixed, 0.0 in {-0.0: 1})
print({"a": 1}.get(b"a"), {b"a": 1}.get("a"), {1: 1}.get("1"), {"1": 1}.get(1))


class Key:
    def __init__(self, v):
        self.v = v

    def __hash__(self):
        return hash(self.v)

    def __eq__(self, other):
        return isinstance(other, Key) and self.v == other.v


k = {Key(i): i for i in range(50)}
print(k[Key(7)], Key(50) in k, len(k))
del k[Key(7)]
k[Key(107)] = 107
print(Key(7) in k, k[Key(107)], k[Key(49)])

# Sets: the same probing.
s = set("w%d" % i for i in range(400))
print(len(s), built("w3") in s, "w400" in s)
for i in range(0, 400, 2):
    s.discard(built("w%d" % i))
s.update("v%d" % i for i in range(100))
print(len(s), "w2" in s, "w3" in s, built("v99") in s, {1, "1", b"1", 1.0, True} == {1, "1", b"1"})


# Attribute dicts: names added, deleted and added again.
class Obj:
    pass


o = Obj()
for i in range(30):
    setattr(o, "a%d" % i, i)
for i in range(0, 30, 2):
    delattr(o, "a%d" % i)
o.a0 = "back"
print(o.a0, o.a1, o.a29, hasattr(o, "a2"), getattr(o, built("a3")))


# Texts made at run time that equal interned names work wherever names are compared.
def kw(alpha, beta=0):
    return alpha - beta


print(kw(**{built("alpha"): 5, built("beta"): 2}), getattr(o, built("a" + "1")), built("kw") in globals())
print(built("alpha") == "alpha", {built("beta"): 1}.get("beta"), "x" * 300 in {"x" * 300: 1})
