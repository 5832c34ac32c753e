# Structures deeper and wider than the collector's mark stack survive collections intact:
# long chains, wide lists and dicts of containers, with garbage made in between.
import gc


class Node:
    def __init__(self, value, next):
        self.value = value
        self.next = next


chain = None
for i in range(3000):
    chain = Node(i, chain)
wide = [[i, str(i)] for i in range(500)]
table = {i: (i, [i] * 3, {i}) for i in range(300)}
nested = []
for i in range(200):
    nested = [nested, i]
for round in range(3):
    junk = [str(i) * 3 for i in range(400)]
    gc.collect()
    del junk
total, node = 0, chain
while node is not None:
    total += node.value
    node = node.next
depth, n = 0, nested
while n:
    depth += 1
    n = n[0]
print(total, sum(w[0] for w in wide), wide[499][1], sum(t[1][2] for t in table.values()), depth)
print(sorted(table[299][2]), table[7][0], len(table))
