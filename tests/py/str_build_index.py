# Strings built by concatenation, join, repetition, slicing and case changes, long and short,
# ASCII and not: their lengths, indexes, slices and hashes, and text that outlives the object
# it was decoded from.
import gc

def check(s):
    n = len(s)
    picks = [s[i] for i in range(0, n, max(1, n // 7))] + [s[-1], s[-n]]
    print(n, "".join(picks), s[n // 3:n // 2], s[-5:], s[:-n - 5] == "", hash(s) == hash(s[:] + ""))
    for bad in (n, -n - 1):
        try:
            s[bad]
        except IndexError as e:
            print("IndexError", e)

word = "w%d" % 7919
line = ""
for i in range(60):
    line += word + str(i) + ","
check(line)
check(line.upper())
check("-".join([line] * 3))
check("é" + line + "€")
check(("aé" * 150) + "z")
check(("ab" * 200)[3:-3])
check("x" * 300 + "é")
check(" ".join(str(i) for i in range(100)))
check("%s:%03d" % (word, 5) * 40)
check("{}|{:>5}".format(line, "é") * 3)

# Text decoded from bytes (and bytes encoded from text) shares the data; the source may go.
texts = []
for i in range(50):
    data = bytes("item-%d-" % i, "utf-8") * 10
    texts.append(str(data, "utf-8"))
    texts.append(("é%d" % i * 30).encode())
    data = None
gc.collect()
junk = [bytes(100) for i in range(200)]
print(texts[0][:20], texts[-1][:8], sum(len(t) for t in texts), texts[48].count("item"))
print(len(texts[49]), texts[49].decode()[:6])

# Counting code points after mixing ASCII and other text.
mixed = "abc" + "ü" * 5 + "def"
print(len(mixed), mixed[3], mixed[8], mixed[-3:], len(mixed * 4), (mixed * 4)[22], len(mixed.center(20)), mixed.center(20)[5])
