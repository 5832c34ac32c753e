# Many names made at run time: attributes and globals set and read back through built
# strings, and strings equal to those names compared and hashed like any other.


def built(prefix, i):
    return "".join([prefix, str(i)])


class Bag:
    pass


bag = Bag()
for i in range(1500):
    setattr(bag, built("attr_", i), i)
print(getattr(bag, "attr_0"), getattr(bag, built("attr_", 1499)), hasattr(bag, "attr_1500"))
print(sum(getattr(bag, "attr_%d" % i) for i in range(1500)))

g = globals()
for i in range(700):
    g[built("glob_", i)] = i * 2
print(glob_0, glob_699, g.get("glob_700"), sum(g["glob_%d" % i] for i in range(700)))

names = {built("attr_", i): i for i in range(0, 1500, 7)}
print(len(names), names["attr_7"], names.get(built("attr_", 8)), "attr_1491" in names)
words = [built("attr_", i) for i in range(5)] + ["attr_0", "print", "pri" + "nt", "prin"]
print(sorted(set(words)), words.count("attr_0"), hash("print") == hash("".join(["pr", "int"])))
