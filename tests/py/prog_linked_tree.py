# Linked list and binary search tree classes: dunder protocols, generators, recursion.
class Node:
    __slots__ = ("value", "next")

    def __init__(self, value, next=None):
        self.value = value
        self.next = next


class LinkedList:
    def __init__(self, items=()):
        self.head = None
        self.size = 0
        for item in reversed(list(items)):
            self.push(item)

    def push(self, value):
        self.head = Node(value, self.head)
        self.size += 1

    def pop(self):
        if self.head is None:
            raise IndexError("pop from empty LinkedList")
        node = self.head
        self.head = node.next
        self.size -= 1
        return node.value

    def __iter__(self):
        node = self.head
        while node:
            yield node.value
            node = node.next

    def __len__(self):
        return self.size

    def __getitem__(self, i):
        if i < 0:
            i += self.size
        for j, v in enumerate(self):
            if j == i:
                return v
        raise IndexError("LinkedList index out of range")

    def __contains__(self, v):
        return any(x == v for x in self)

    def __reversed__(self):
        return iter(list(self)[::-1])

    def __eq__(self, other):
        return isinstance(other, LinkedList) and list(self) == list(other)

    def __repr__(self):
        return "LinkedList([" + ", ".join(repr(v) for v in self) + "])"

    def reverse(self):
        prev, node = None, self.head
        while node:
            node.next, prev, node = prev, node, node.next
        self.head = prev


ll = LinkedList([1, 2, 3])
ll.push(0)
print(ll, len(ll), ll[0], ll[-1], 2 in ll, 9 in ll)
ll.reverse()
print(ll, list(reversed(ll)), ll == LinkedList([3, 2, 1, 0]), ll == [3, 2, 1, 0])
while ll:
    print("popped", ll.pop(), "left", len(ll))
try:
    ll.pop()
except IndexError as e:
    print("error:", e)
try:
    LinkedList("ab")[5]
except IndexError as e:
    print("error:", e)


class BST:
    class _N:
        def __init__(self, key, val):
            self.key, self.val = key, val
            self.left = self.right = None

    def __init__(self):
        self.root = None
        self.count = 0

    def __setitem__(self, key, val):
        def insert(n):
            if n is None:
                self.count += 1
                return BST._N(key, val)
            if key < n.key:
                n.left = insert(n.left)
            elif key > n.key:
                n.right = insert(n.right)
            else:
                n.val = val
            return n
        self.root = insert(self.root)

    def __getitem__(self, key):
        n = self.root
        while n is not None:
            if key == n.key:
                return n.val
            n = n.left if key < n.key else n.right
        raise KeyError(key)

    def get(self, key, default=None):
        try:
            return self[key]
        except KeyError:
            return default

    def __len__(self):
        return self.count

    def __iter__(self):
        def walk(n):
            if n:
                yield from walk(n.left)
                yield n.key
                yield from walk(n.right)
        return walk(self.root)

    def items(self):
        return [(k, self[k]) for k in self]

    def height(self):
        def h(n):
            return 0 if n is None else 1 + max(h(n.left), h(n.right))
        return h(self.root)

    def range(self, lo, hi):
        def walk(n):
            if n is None:
                return
            if lo < n.key:
                yield from walk(n.left)
            if lo <= n.key <= hi:
                yield n.key
            if n.key < hi:
                yield from walk(n.right)
        return list(walk(self.root))


t = BST()
for w in "the quick brown fox jumps over the lazy dog".split():
    t[w] = t.get(w, 0) + 1
print(len(t), list(t), t.height())
print(t.items())
print(t["the"], t.get("cat"), t.get("cat", 0), t.range("d", "p"))
try:
    t["cat"]
except KeyError as e:
    print("missing key", e.args)
nums = BST()
for v in [50, 30, 70, 20, 40, 60, 80, 35, 45, 65]:
    nums[v] = v * v
print(list(nums), nums.height(), nums.range(33, 62), sum(nums[k] for k in nums))
