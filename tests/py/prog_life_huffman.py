# Game of Life on a torus, run-length encoding, Huffman coding with a hand-made priority
# queue, and a checksum table built with struct.
import struct

W, H = 12, 8
GLIDER = [(1, 0), (2, 1), (0, 2), (1, 2), (2, 2)]
BLINKER = [(8, 4), (9, 4), (10, 4)]


def make(cells):
    grid = [[0] * W for _ in range(H)]
    for x, y in cells:
        grid[y][x] = 1
    return grid


def step(grid):
    new = [[0] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            n = 0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    if dx or dy:
                        n += grid[(y + dy) % H][(x + dx) % W]
            new[y][x] = 1 if n == 3 or (n == 2 and grid[y][x]) else 0
    return new


def show(grid):
    return "\n".join("".join("#" if c else "." for c in row) for row in grid)


def population(grid):
    return sum(map(sum, grid))


g = make(GLIDER + BLINKER)
history = []
for gen in range(6):
    print("generation", gen, "population", population(g))
    print(show(g))
    history.append(tuple(tuple(r) for r in g))
    g = step(g)
print("distinct states:", len(set(history)))


def rle(text):
    out = []
    i = 0
    while i < len(text):
        j = i
        while j < len(text) and text[j] == text[i]:
            j += 1
        out.append((text[i], j - i))
        i = j
    return out


def unrle(pairs):
    return "".join(ch * n for ch, n in pairs)


art = show(g).replace("\n", "|")
enc = rle(art)
print("rle pairs:", len(enc), enc[:8])
print("round trip:", unrle(enc) == art)
print("compact:", "".join("%d%s" % (n, c) if n > 1 else c for c, n in enc)[:60])


class Node:
    def __init__(self, weight, order, sym=None, left=None, right=None):
        self.weight = weight
        self.order = order
        self.sym = sym
        self.left = left
        self.right = right

    def key(self):
        return (self.weight, self.order)


def huffman(text):
    freq = {}
    for ch in text:
        freq[ch] = freq.get(ch, 0) + 1
    order = 0
    queue = []
    for ch in sorted(freq):
        queue.append(Node(freq[ch], order, ch))
        order += 1
    while len(queue) > 1:
        queue.sort(key=Node.key)
        a = queue.pop(0)
        b = queue.pop(0)
        queue.append(Node(a.weight + b.weight, order, None, a, b))
        order += 1
    codes = {}
    stack = [(queue[0], "")]
    while stack:
        node, prefix = stack.pop()
        if node.sym is not None:
            codes[node.sym] = prefix or "0"
        else:
            stack.append((node.right, prefix + "1"))
            stack.append((node.left, prefix + "0"))
    return freq, codes


text = "this is an example of a huffman tree built on a small board"
freq, codes = huffman(text)
for ch in sorted(codes, key=lambda c: (len(codes[c]), c)):
    print(repr(ch), freq[ch], codes[ch])
bits = "".join(codes[c] for c in text)
print("bits:", len(bits), "vs", 8 * len(text), "ratio %.3f" % (len(bits) / (8 * len(text))))
packed = bytearray()
for i in range(0, len(bits), 8):
    chunk = bits[i:i + 8]
    packed.append(int(chunk + "0" * (8 - len(chunk)), 2))
print("packed:", bytes(packed[:12]).hex(), len(packed))
rev = {v: k for k, v in codes.items()}
out = []
cur = ""
for b in bits:
    cur += b
    if cur in rev:
        out.append(rev[cur])
        cur = ""
print("decoded ok:", "".join(out) == text)


def crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (0xEDB88320 ^ (c >> 1)) if c & 1 else c >> 1
        table.append(c)
    return table


TABLE = crc_table()


def crc32(data, crc=0):
    crc ^= 0xFFFFFFFF
    for b in data:
        crc = TABLE[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc ^ 0xFFFFFFFF


for sample in [b"", b"a", b"abc", b"123456789", text.encode(), bytes(packed)]:
    c = crc32(sample)
    print("crc32 %-12r %08x %s" % (sample[:10], c, struct.pack(">I", c).hex()))
record = struct.pack("<HHI", W, H, crc32(art.encode()))
print(record.hex(), struct.unpack("<HHI", record), struct.calcsize("<HHI"))
