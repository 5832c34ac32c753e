# Dict subclasses supply the values of missing keys through __missing__.


class D(dict):
    def __missing__(self, k):
        return k * 2


d = D(a=1)
print(D()[3], d["a"], d["xy"], "xy" in d, len(d))
print(d.get("zz"), d.get("zz", 7))


class Counter(dict):
    def __missing__(self, key):
        self[key] = 0
        return 0


c = Counter()
for w in "the cat the dog the end".split():
    c[w] += 1
print(sorted(c.items()))


class Strict(dict):
    def __missing__(self, key):
        raise KeyError("no " + str(key))


try:
    Strict()["q"]
except KeyError as e:
    print("KeyError", e.args)


class Plain(dict):
    pass


try:
    Plain()["q"]
except KeyError as e:
    print("KeyError", e.args)
