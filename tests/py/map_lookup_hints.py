# Repeated look-ups in big dicts and sets whose keys move: tables freed and made again with
# the same keys in other slots, keys deleted and added back elsewhere, tables that grow, and
# keys whose __eq__ changes the dict being searched. Every answer must be the current one.
import gc
from collections import OrderedDict


def built(text):
    # A str object made at run time, not the interned literal.
    return "".join(list(text))


WORDS = ["w%d" % i for i in range(400)]

# One table after another, each with the keys in another order (so in other slots) and its
# own values; the old one is collected, so a new table may take its address.
bad = 0
for rnd in range(6):
    order = WORDS[rnd * 37:] + WORDS[:rnd * 37]
    if rnd % 2:
        order.reverse()
    d = {}
    for i, w in enumerate(order):
        d[w] = (rnd, i)
    for i, w in enumerate(order):
        if d[built(w)] != (rnd, i) or d[w] != (rnd, i):
            bad += 1
    s = set(order[: 300 - rnd * 20])
    bad += sum(1 for w in WORDS if (built(w) in s) != (w in order[: 300 - rnd * 20]))
    del d, s
    gc.collect()
print("rebuilt tables", bad)

# A key found (and so hinted), deleted, its slot taken by others, then stored again.
d = {w: i for i, w in enumerate(WORDS)}
for w in WORDS[100:140]:
    d[w] += 1
for w in WORDS[100:140]:
    del d[w]
for i in range(40):
    d["new%d" % i] = -i
print(all(w not in d for w in WORDS[100:140]), [d.get(built(w)) for w in WORDS[98:102]])
for w in WORDS[100:140]:
    d[built(w)] = "back"
print(len(d), d[WORDS[100]], d[WORDS[139]], d["new39"], d[WORDS[140]])
print(sorted(k for k in d if d[k] == "back") == sorted(WORDS[100:140]))

# Growth moves every key: look-ups before and after each step.
d = {}
seen = []
for i, w in enumerate(WORDS):
    d[w] = i
    if i % 50 == 0:
        seen.append(sum(d[built(x)] for x in WORDS[: i + 1]))
print("growth", seen)

# Small ints and names share the hints with strs; ints far from their home slot too.
d = {}
for i in range(300):
    d[i * 389] = i       # many share home slots in a 389-multiple table
    d["n%d" % i] = -i
print(sum(d[i * 389] for i in range(300)), sum(d[built("n%d" % i)] for i in range(300)))
for i in range(0, 300, 2):
    del d[i * 389]
print(len(d), sum(d.get(i * 389, 0) for i in range(300)), (2 * 389) in d, (3 * 389) in d)

# Sets: discard, re-add, symmetric difference (toggle) and growth.
s = set(WORDS)
for w in WORDS[:200:3]:
    s.discard(built(w))
print(len(s), WORDS[0] in s, WORDS[1] in s)
s ^= set(WORDS[:10])
print(len(s), sorted(w for w in WORDS[:10] if w in s))
for i in range(500):
    s.add("x%d" % i)
print(len(s), all(built("x%d" % i) in s for i in range(500)), all(w in s for w in WORDS[200:]))

# OrderedDict: removals shift the later entries down.
od = OrderedDict((w, i) for i, w in enumerate(WORDS[:40]))
for w in WORDS[:40]:
    od[w] += 0
for w in WORDS[:40:4]:
    del od[built(w)]
print(len(od), [od[w] for w in WORDS[1:8] if w in od], list(od)[:3], od.get(WORDS[4]))


class Key:
    # Equal keys share a hash; the first comparison of the run adds 200 keys to the dict
    # (enough to make it grow) and deletes some str keys.
    armed = False

    def __init__(self, n):
        self.n = n

    def __hash__(self):
        return 7

    def __eq__(self, other):
        if Key.armed and isinstance(other, Key):
            Key.armed = False
            for i in range(200):
                target["grow%d" % i] = i
            for w in WORDS[:20]:
                target.pop(w, None)
        return isinstance(other, Key) and self.n == other.n


target = {}
for w in WORDS[:100]:
    target[w] = w
for n in range(5):
    target[Key(n)] = n
for w in WORDS[:100]:
    target[w]  # hint every str key
Key.armed = True
print(target[Key(4)], target.get(Key(9)), len(target))
print([target.get(built(w)) for w in WORDS[18:22]], target["grow199"], sum(target[Key(n)] for n in range(5)))
print(sum(1 for w in WORDS[:100] if w in target), all(target[w] == w for w in WORDS[20:100]))
