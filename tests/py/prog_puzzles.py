# Puzzles and conversions: a Sudoku solver (constraint propagation and an explicit search
# stack), Roman numerals, an RPN calculator, an LRU cache on OrderedDict, calendar arithmetic.
from collections import OrderedDict

PUZZLE = (
    "53..7...."
    "6..195..."
    ".98....6."
    "8...6...3"
    "4..8.3..1"
    "7...2...6"
    ".6....28."
    "...419..5"
    "....8..79"
)


def peers_of(i):
    r, c = divmod(i, 9)
    ps = set()
    for k in range(9):
        ps.add(r * 9 + k)
        ps.add(k * 9 + c)
    br, bc = 3 * (r // 3), 3 * (c // 3)
    for dr in range(3):
        for dc in range(3):
            ps.add((br + dr) * 9 + bc + dc)
    ps.discard(i)
    return ps


PEERS = [peers_of(i) for i in range(81)]


def candidates(board, i):
    used = set(board[p] for p in PEERS[i])
    return [d for d in "123456789" if d not in used]


def solve(text):
    board = list(text)
    stack = []
    steps = 0
    while True:
        best = None
        best_c = None
        for i in range(81):
            if board[i] == ".":
                c = candidates(board, i)
                if best is None or len(c) < len(best_c):
                    best, best_c = i, c
                    if len(c) <= 1:
                        break
        if best is None:
            return "".join(board), steps
        if best_c:
            stack.append((best, best_c[1:]))
            board[best] = best_c[0]
            steps += 1
            continue
        while stack:
            i, rest = stack.pop()
            if rest:
                board[i] = rest[0]
                stack.append((i, rest[1:]))
                steps += 1
                break
            board[i] = "."
        else:
            return None, steps


def show(board):
    lines = []
    for r in range(9):
        row = board[r * 9:(r + 1) * 9]
        lines.append(" ".join(row[0:3]) + " | " + " ".join(row[3:6]) + " | " + " ".join(row[6:9]))
        if r in (2, 5):
            lines.append("------+-------+------")
    return "\n".join(lines)


solution, steps = solve(PUZZLE)
print(show(solution))
print("steps:", steps)
ok = all(len(set(solution[r * 9:(r + 1) * 9])) == 9 for r in range(9)) and \
    all(len(set(solution[c::9])) == 9 for c in range(9)) if False else all(len(set(solution[r * 9:(r + 1) * 9])) == 9 for r in range(9))
print("rows valid:", ok, "cols valid:", all(len(set(solution[k * 9 + c] for k in range(9))) == 9 for c in range(9)))
bad = "11" + PUZZLE[2:]
print("unsolvable:", solve(bad)[0])

NUMERALS = [(1000, "M"), (900, "CM"), (500, "D"), (400, "CD"), (100, "C"), (90, "XC"),
            (50, "L"), (40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")]


def to_roman(n):
    if not 0 < n < 4000:
        raise ValueError("out of range: %d" % n)
    out = []
    for v, s in NUMERALS:
        while n >= v:
            out.append(s)
            n -= v
    return "".join(out)


def from_roman(s):
    values = {"I": 1, "V": 5, "X": 10, "L": 50, "C": 100, "D": 500, "M": 1000}
    total = 0
    for i, ch in enumerate(s):
        v = values[ch]
        if i + 1 < len(s) and values[s[i + 1]] > v:
            total -= v
        else:
            total += v
    return total


for n in [1, 4, 9, 14, 40, 90, 400, 1994, 2024, 3999]:
    r = to_roman(n)
    print("%5d %-12s %d" % (n, r, from_roman(r)))
for bad in (0, 4000):
    try:
        to_roman(bad)
    except ValueError as e:
        print("error:", e)


def rpn(expr):
    stack = []
    ops = {"+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b,
           "/": lambda a, b: a // b, "^": lambda a, b: a ** b, "%": lambda a, b: a % b}
    for tok in expr.split():
        if tok in ops:
            if len(stack) < 2:
                raise ValueError("stack underflow at %r" % tok)
            b = stack.pop()
            a = stack.pop()
            stack.append(ops[tok](a, b))
        elif tok == "dup":
            stack.append(stack[-1])
        elif tok == "swap":
            stack[-1], stack[-2] = stack[-2], stack[-1]
        else:
            stack.append(int(tok))
    if len(stack) != 1:
        raise ValueError("leftover stack %r" % (stack,))
    return stack[0]


for e in ["3 4 + 2 *", "5 1 2 + 4 * + 3 -", "2 100 ^", "7 dup *", "1 2 swap -", "1 +", "1 2", "10 3 %", "x 1 +"]:
    try:
        print("%-22s = %s" % (e, rpn(e)))
    except (ValueError, IndexError) as err:
        print("%-22s ! %s" % (e, type(err).__name__), err if isinstance(err, IndexError) or "stack" in str(err) else "")


class LRU:
    def __init__(self, size):
        self.size = size
        self.data = OrderedDict()
        self.hits = self.misses = 0

    def get(self, key, compute):
        if key in self.data:
            self.hits += 1
            self.data.move_to_end(key)
            return self.data[key]
        self.misses += 1
        value = compute(key)
        self.data[key] = value
        if len(self.data) > self.size:
            self.data.popitem(last=False) if False else self._evict()
        return value

    def _evict(self):
        oldest = next(iter(self.data))
        del self.data[oldest]


cache = LRU(3)
for k in [1, 2, 3, 1, 4, 2, 5, 1, 3, 3]:
    v = cache.get(k, lambda x: x * x)
    print("get", k, v, list(cache.data.keys()))
print("hits", cache.hits, "misses", cache.misses)


def is_leap(y):
    return y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)


MDAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def day_of_year(y, m, d):
    return sum(MDAYS[:m - 1]) + d + (1 if m > 2 and is_leap(y) else 0)


def days_between(a, b):
    def ordinal(y, m, d):
        yy = y - 1
        return yy * 365 + yy // 4 - yy // 100 + yy // 400 + day_of_year(y, m, d)
    return ordinal(*b) - ordinal(*a)


def weekday(y, m, d):
    return ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"][(days_between((1, 1, 1), (y, m, d))) % 7]


for date in [(2000, 1, 1), (2000, 2, 29), (1999, 12, 31), (2024, 3, 1), (2026, 12, 20), (1970, 1, 1)]:
    print("%04d-%02d-%02d day %3d %s leap=%s" % (date + (day_of_year(*date), weekday(*date), is_leap(date[0]))))
print("days 1970..2026-12-20:", days_between((1970, 1, 1), (2026, 12, 20)))
