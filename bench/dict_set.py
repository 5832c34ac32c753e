# Dict and set workload: counting keys from a pseudo-random stream, int and str keys,
# membership tests, set algebra, deletion and re-insertion, and dict/set comprehensions.
import sys


def stream(n, seed):
    x = seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        yield x


def workload(n):
    counts = {}
    names = {}
    seen = set()
    evens = set()
    for x in stream(n, 42):
        k = x % 2003
        counts[k] = counts.get(k, 0) + 1
        name = "k%d" % (x % 701)
        if name in names:
            names[name] += 1
        else:
            names[name] = 1
        seen.add(k)
        if k % 2 == 0:
            evens.add(k)
        if x % 7 == 0 and k in counts:
            del counts[k]
    odds = seen - evens
    both = {k for k in seen if k % 3 == 0} & evens
    inverse = {v: k for k, v in names.items()}
    union = odds | both
    total = sum(counts.values()) + len(counts) * 3 + len(names)
    total += sum(sorted(union)[::17]) + len(inverse) + max(inverse)
    for k in list(counts)[:1000]:
        counts.pop(k)
    total += len(counts) + sum(1 for k in range(2500) if k in counts)
    return total % 1000000007, len(seen), len(odds), len(both)


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 300000
    print("dict_set", n, *workload(n))


main()
