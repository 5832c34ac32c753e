# Graph algorithms on a small road map: BFS, DFS, Dijkstra with a hand-written heap,
# topological sort, connected components and a grid maze.

EDGES = [
    ("A", "B", 7), ("A", "C", 9), ("A", "F", 14), ("B", "C", 10), ("B", "D", 15),
    ("C", "D", 11), ("C", "F", 2), ("D", "E", 6), ("E", "F", 9), ("G", "H", 1),
]


class Graph:
    def __init__(self, directed=False):
        self.adj = {}
        self.directed = directed

    def add(self, u, v, w=1):
        self.adj.setdefault(u, []).append((v, w))
        self.adj.setdefault(v, [])
        if not self.directed:
            self.adj[v].append((u, w))

    def nodes(self):
        return sorted(self.adj)

    def neighbours(self, u):
        return sorted(self.adj[u])

    def bfs(self, start):
        seen = {start: 0}
        order = [start]
        queue = [start]
        while queue:
            u = queue.pop(0)
            for v, _ in self.neighbours(u):
                if v not in seen:
                    seen[v] = seen[u] + 1
                    order.append(v)
                    queue.append(v)
        return order, seen

    def dfs(self, start):
        out = []
        stack = [start]
        seen = set()
        while stack:
            u = stack.pop()
            if u in seen:
                continue
            seen.add(u)
            out.append(u)
            for v, _ in reversed(self.neighbours(u)):
                if v not in seen:
                    stack.append(v)
        return out

    def dijkstra(self, src):
        dist = {src: 0}
        prev = {}
        heap = MinHeap()
        heap.push((0, src))
        done = set()
        while heap:
            d, u = heap.pop()
            if u in done:
                continue
            done.add(u)
            for v, w in self.neighbours(u):
                nd = d + w
                if v not in dist or nd < dist[v]:
                    dist[v] = nd
                    prev[v] = u
                    heap.push((nd, v))
        return dist, prev

    def components(self):
        comp = {}
        n = 0
        for s in self.nodes():
            if s in comp:
                continue
            n += 1
            for u in self.dfs(s):
                comp[u] = n
        return comp


class MinHeap:
    def __init__(self):
        self.a = []

    def __len__(self):
        return len(self.a)

    def push(self, item):
        a = self.a
        a.append(item)
        i = len(a) - 1
        while i > 0:
            p = (i - 1) // 2
            if a[i] < a[p]:
                a[i], a[p] = a[p], a[i]
                i = p
            else:
                break

    def pop(self):
        a = self.a
        top = a[0]
        last = a.pop()
        if a:
            a[0] = last
            i = 0
            n = len(a)
            while True:
                l, r = 2 * i + 1, 2 * i + 2
                m = i
                if l < n and a[l] < a[m]:
                    m = l
                if r < n and a[r] < a[m]:
                    m = r
                if m == i:
                    break
                a[i], a[m] = a[m], a[i]
                i = m
        return top


def path(prev, src, dst):
    p = [dst]
    while p[-1] != src:
        p.append(prev[p[-1]])
    p.reverse()
    return p


g = Graph()
for u, v, w in EDGES:
    g.add(u, v, w)
print("nodes:", g.nodes())
for n in g.nodes():
    print(" ", n, "->", ", ".join("%s(%d)" % vw for vw in g.neighbours(n)))
order, level = g.bfs("A")
print("bfs:", order, [level[n] for n in order])
print("dfs:", g.dfs("A"), g.dfs("G"))
dist, prev = g.dijkstra("A")
for n in sorted(dist):
    print("  A->%s %3d via %s" % (n, dist[n], "-".join(path(prev, "A", n))))
comp = g.components()
print("components:", sorted(set(comp.values())), [(n, comp[n]) for n in g.nodes()])

h = MinHeap()
for x in [5, 3, 9, 1, 7, 2, 8, 2]:
    h.push(x)
print("heap sort:", [h.pop() for _ in range(len(h))])

deps = Graph(directed=True)
for a, b in [("shirt", "tie"), ("tie", "jacket"), ("trousers", "shoes"), ("trousers", "belt"),
             ("belt", "jacket"), ("shirt", "belt"), ("socks", "shoes"), ("undershorts", "trousers"),
             ("undershorts", "shoes")]:
    deps.add(a, b)
deps.add("watch", "watch") if False else deps.adj.setdefault("watch", [])


def toposort(gr):
    indeg = {n: 0 for n in gr.nodes()}
    for u in gr.nodes():
        for v, _ in gr.adj[u]:
            indeg[v] += 1
    ready = sorted(n for n in indeg if indeg[n] == 0)
    out = []
    while ready:
        u = ready.pop(0)
        out.append(u)
        for v, _ in gr.neighbours(u):
            indeg[v] -= 1
            if indeg[v] == 0:
                ready.append(v)
                ready.sort()
    if len(out) != len(indeg):
        raise ValueError("cycle")
    return out


print("dress order:", toposort(deps))
deps.add("jacket", "shirt")
try:
    toposort(deps)
except ValueError as e:
    print("toposort failed:", e)

MAZE = [
    "S.#.......",
    ".##.####..",
    "....#..#.#",
    "#.#.#.##..",
    "..#...#..#",
    ".####.#.#.",
    "......#..E",
]


def solve(maze):
    rows, cols = len(maze), len(maze[0])
    start = end = None
    for r, line in enumerate(maze):
        for c, ch in enumerate(line):
            if ch == "S":
                start = (r, c)
            elif ch == "E":
                end = (r, c)
    came = {start: None}
    frontier = [start]
    while frontier:
        nxt = []
        for cell in frontier:
            if cell == end:
                frontier = []
                break
            r, c = cell
            for dr, dc in ((0, 1), (1, 0), (0, -1), (-1, 0)):
                nr, nc = r + dr, c + dc
                if 0 <= nr < rows and 0 <= nc < cols and maze[nr][nc] != "#" and (nr, nc) not in came:
                    came[(nr, nc)] = cell
                    nxt.append((nr, nc))
        else:
            frontier = nxt
            continue
    if end not in came:
        return None
    route = []
    cur = end
    while cur is not None:
        route.append(cur)
        cur = came[cur]
    return route[::-1]


route = solve(MAZE)
print("maze route length:", len(route) - 1)
grid = [list(row) for row in MAZE]
for r, c in route[1:-1]:
    grid[r][c] = "*"
for row in grid:
    print("  " + "".join(row))
blocked = [row.replace(".", "#", 3) if i == 6 else row for i, row in enumerate(MAZE)]
print("blocked:", solve(["S#", "#E"]))
