# Long str and bytes values are hashed when first needed and keep the hash: equal texts
# built apart still meet in dicts and sets, and hash() stays the same from call to call.
base = "kelvantir-" * 5
keys = [base + str(i) for i in range(40)]
d = {k: i for i, k in enumerate(keys)}
again = ["".join(["kelvantir-" * 5, str(i)]) for i in range(40)]
print(all(d[k] == i for i, k in enumerate(again)), len(set(keys) | set(again)))
s = again[7]
print(hash(s) == hash(s) == hash(keys[7]), s in d, (s + "x") in d)
b = bytes(base, "ascii") * 2
b2 = bytes(base * 2, "ascii")
print(hash(b) == hash(b2), {b: 1}[b2], len({b, b2, b + b"!"}))
