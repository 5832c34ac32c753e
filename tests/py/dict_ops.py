# dict: construction, lookup, mutation methods, views, equality and the | operators.
# A plain dict iterates in table order here, so multi-key results are printed sorted.
def show(d):
    return sorted(d.items(), key=repr)

d = {"a": 1, "b": 2}
d["c"] = 3; d[4] = "four"; d[(1, 2)] = None
print(show(d), len(d), d["a"], d.get("z"), d.get("z", 0), "a" in d, "z" not in d, d[4], d[(1, 2)])
print(sorted(d.keys(), key=repr), sorted(d.values(), key=repr), sorted(k for k in d if isinstance(k, str)))
print(d.pop("b"), d.pop("z", -1), d.setdefault("a", 9), d.setdefault("n"), show(d))
del d[4]; d.update({"x": 1}, y=2); d.update([("p", 0)]); print(show(d))
print(dict(), dict(a=1), show(dict([(1, 2), [3, 4]])), show(dict({"k": "v"}, k2=0)), show(dict.fromkeys("ab")), show(dict.fromkeys([1, 2], 0)))
e = d.copy(); e["new"] = 1; print("new" in d, "new" in e, e == d, {1: 2} == {1: 2}, {1: 2} == {1: 3}, {1: 2} != {2: 1})
print(show({1: "a"} | {2: "b"}), show({1: "a", 2: "b"} | {1: "z"}))
f = {1: 1}; f |= {2: 2}; f |= [(3, 3)]; print(show(f))
k = {1: 1, 2: 2}.keys(); print(2 in k, 5 in k, len(k), 1 in {1: 1}.values(), (1, 1) in {1: 1}.items())
print(len({}), bool({}), bool({0: 0}), {}.get(1, "dflt"), {True: 1}[1], {1.0: "f"}[1], {"a" "b": 1}["ab"], {"k": [1]}, {5: "x"}.items())
g = {}
for i in range(50):
    g[i] = i * i
for i in range(0, 50, 2):
    del g[i]
print(len(g), sum(g.values()), g[49], min(g), max(g))
h = {"x": 1}; print(h.popitem(), h)
for e in ["{}['k']", "{}.popitem()", "{}.pop(1)", "{[]: 1}", "dict([(1,)])", "dict(1, 2)"]:
    try:
        eval(e)
    except (KeyError, TypeError, ValueError) as exc:
        print(type(exc).__name__)
