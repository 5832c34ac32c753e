# Object graphs that overflow the collector's mark stack (long chains, deep trees, wide
# lists of containers) spread over several heap areas, collected again and again while
# garbage is made in between: anything the marking missed would be freed and its blocks
# reused, so the checks below would read changed data.
import gc


class Node:
    def __init__(self, i, nxt):
        self.i = i
        self.nxt = nxt
        self.tag = "n%d" % i
        self.pair = (i, [i, i * 2])


def chain(n):
    head = None
    for i in range(n):
        head = Node(i, head)
    return head


def check_chain(head, n):
    total = 0
    count = 0
    while head is not None:
        assert head.tag == "n%d" % head.i
        assert head.pair[1][1] == head.i * 2
        total += head.i
        count += 1
        head = head.nxt
    return count == n and total == n * (n - 1) // 2


def tree(depth):
    # A left-deep tree: every level holds a list with the next level and some leaves.
    node = ["leaf"]
    for d in range(depth):
        node = [node, "d%d" % d, {"k": d, "v": [d] * 3}, b"x" * (d % 40)]
    return node


def check_tree(node, depth):
    d = depth
    while len(node) == 4:
        d -= 1
        if node[1] != "d%d" % d or node[2]["v"] != [d] * 3 or node[3] != b"x" * (d % 40):
            return False
        node = node[0]
    return d == 0 and node == ["leaf"]


def garbage(n):
    # Short-lived allocations of mixed sizes that reuse whatever was freed.
    junk = []
    for i in range(n):
        junk.append([i, "g" * (i % 50), (i,)])
        if len(junk) > 40:
            junk = []


long_chain = chain(300)
deep = tree(100)
wide = [[i, str(i), [i] * (i % 7)] for i in range(300)]
for round in range(3):
    garbage(300)
    gc.collect()
    print(round, check_chain(long_chain, 300), check_tree(deep, 100),
          all(w[0] == i and w[1] == str(i) and w[2] == [i] * (i % 7) for i, w in enumerate(wide)))

# The same with automatic collections only, during the building itself.
gc.collect()
parts = []
for k in range(4):
    parts.append(chain(100))
    garbage(150)
print([check_chain(p, 100) for p in parts])
