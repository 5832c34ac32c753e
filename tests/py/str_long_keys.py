# Long strings (hashed on first use) as keys and members next to equal texts that are
# interned (attribute and keyword names) or made in other ways, and one-character strings
# from indexing and iteration as keys.
class Box:
    pass


names = ["attribute_name_that_is_rather_long_%d" % i for i in range(6)]
box = Box()
for i, n in enumerate(names):
    setattr(box, n, i)  # interns the text

d = {}
s = set()
for i in range(6):
    made = "attribute_name_that_is_rather_long_" + str(i)  # built again, equal text
    sliced = ("xx" + made + "yy")[2:-2]
    joined = "".join([made[:10], made[10:]])
    print(getattr(box, made), made in d, hash(made) == hash(sliced) == hash(joined) == hash(names[i]))
    d[made] = i
    s.add(sliced)
    print(d.get(joined), joined in s, names[i] in d, d[names[i]], sliced == names[i], made != names[i][:-1])

print(sorted(d.values()), len(s), sorted(box.__dict__) == sorted(names))
kw = {names[0]: "k"}
print((lambda **k: sorted(k.items()))(**kw))

# Keys that differ only near the end, long enough to be hashed late.
base = "q" * 40
keys = [base + c for c in "abcdefgh"]
dd = {k: ord(k[-1]) for k in keys}
print([dd[base + c] for c in "hgfedcba"], (base + "z") in dd, {base + "a", keys[0]} == {keys[0]})
print(hash(base + "b") == hash("".join([base, "b"])), len({base[:k] for k in range(30, 41)}))

# One-character strings from indexing and iteration as keys.
text = "abcabc\u20ac\u20acz"
counts = {}
for ch in text:
    counts[ch] = counts.get(ch, 0) + 1
print(sorted(counts.items()), [text[i] in counts for i in range(len(text))], text[0] is text[3])
