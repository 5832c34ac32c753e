# A program whose live data is about 50 KiB for its whole run: a table of records, an index
# of them by name and a ring of recent results, updated while each round makes garbage
# (formatted strings, short lists). The 64 KiB heap check runs it; its checksum is CPython's.
import sys


def build(n):
    records = []
    index = {}
    for i in range(n):
        name = "item%04d" % i
        rec = [name, i * 7 % 101, (i * 13 % 17) / 4]
        records.append(rec)
        index[name] = rec
    return records, index


def churn(records, index, ring, rounds):
    total = 0
    n = len(records)
    for r in range(rounds):
        for rec in records:
            rec[1] = (rec[1] * 31 + r) % 1009
        key = "item%04d" % (r * 37 % n)
        hit = index[key]
        words = ["%s:%d" % (hit[0], k) for k in range(12)]
        line = ",".join(words)
        ring[r % len(ring)] = (len(line), hit[1])
        total = (total * 7 + len(line) + hit[1]) % 1000003
    for size, value in ring:
        total = (total + size * value) % 1000003
    return total


def main(rounds):
    records, index = build(560)
    ring = [(0, 0)] * 64
    print(churn(records, index, ring, rounds), len(records), len(index))


main(int(sys.argv[1]) if len(sys.argv) > 1 else 400)
