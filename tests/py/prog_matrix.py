# A matrix library on exact rationals: arithmetic, determinant, inverse, solving, powers.

def gcd(a, b):
    while b:
        a, b = b, a % b
    return abs(a)


class Frac:

    def __init__(self, n, d=1):
        if d == 0:
            raise ZeroDivisionError("zero denominator")
        if d < 0:
            n, d = -n, -d
        g = gcd(n, d) or 1
        self.n = n // g
        self.d = d // g

    @staticmethod
    def of(x):
        return x if isinstance(x, Frac) else Frac(x)

    def __add__(self, o):
        o = Frac.of(o)
        return Frac(self.n * o.d + o.n * self.d, self.d * o.d)

    def __radd__(self, o):
        return self + o

    def __sub__(self, o):
        o = Frac.of(o)
        return Frac(self.n * o.d - o.n * self.d, self.d * o.d)

    def __rsub__(self, o):
        return Frac.of(o) - self

    def __mul__(self, o):
        o = Frac.of(o)
        return Frac(self.n * o.n, self.d * o.d)

    def __rmul__(self, o):
        return self * o

    def __truediv__(self, o):
        o = Frac.of(o)
        return Frac(self.n * o.d, self.d * o.n)

    def __neg__(self):
        return Frac(-self.n, self.d)

    def __eq__(self, o):
        o = Frac.of(o)
        return self.n == o.n and self.d == o.d

    def __hash__(self):
        return hash((self.n, self.d))

    def __abs__(self):
        return Frac(abs(self.n), self.d)

    def __lt__(self, o):
        o = Frac.of(o)
        return self.n * o.d < o.n * self.d

    def __gt__(self, o):
        o = Frac.of(o)
        return self.n * o.d > o.n * self.d

    def __bool__(self):
        return self.n != 0

    def __repr__(self):
        return str(self.n) if self.d == 1 else "%d/%d" % (self.n, self.d)


class Matrix:
    def __init__(self, rows):
        if not rows or any(len(r) != len(rows[0]) for r in rows):
            raise ValueError("ragged or empty matrix")
        self.rows = [[Frac.of(x) for x in r] for r in rows]
        self.h = len(rows)
        self.w = len(rows[0])

    @classmethod
    def identity(cls, n):
        return cls([[1 if i == j else 0 for j in range(n)] for i in range(n)])

    @classmethod
    def zeros(cls, h, w):
        return cls([[0] * w for _ in range(h)])

    def __getitem__(self, ij):
        i, j = ij
        return self.rows[i][j]

    def __setitem__(self, ij, v):
        i, j = ij
        self.rows[i][j] = Frac.of(v)

    def __eq__(self, o):
        return isinstance(o, Matrix) and self.rows == o.rows

    def __add__(self, o):
        self._same(o)
        return Matrix([[a + b for a, b in zip(r, s)] for r, s in zip(self.rows, o.rows)])

    def __sub__(self, o):
        self._same(o)
        return Matrix([[a - b for a, b in zip(r, s)] for r, s in zip(self.rows, o.rows)])

    def _same(self, o):
        if (self.h, self.w) != (o.h, o.w):
            raise ValueError("shape mismatch %dx%d vs %dx%d" % (self.h, self.w, o.h, o.w))

    def __mul__(self, o):
        if isinstance(o, Matrix):
            if self.w != o.h:
                raise ValueError("cannot multiply %dx%d by %dx%d" % (self.h, self.w, o.h, o.w))
            cols = o.transpose().rows
            return Matrix([[sum((a * b for a, b in zip(r, c)), Frac(0)) for c in cols] for r in self.rows])
        return Matrix([[a * o for a in r] for r in self.rows])

    def __rmul__(self, k):
        return self * k

    def __pow__(self, n):
        result = Matrix.identity(self.h)
        base = self
        while n:
            if n & 1:
                result = result * base
            base = base * base
            n >>= 1
        return result

    def transpose(self):
        return Matrix([list(c) for c in zip(*self.rows)])

    def copy(self):
        return Matrix([r[:] for r in self.rows])

    def det(self):
        if self.h != self.w:
            raise ValueError("not square")
        m = self.copy().rows
        n = self.h
        det = Frac(1)
        for c in range(n):
            p = None
            for r in range(c, n):
                if m[r][c]:
                    p = r
                    break
            if p is None:
                return Frac(0)
            if p != c:
                m[p], m[c] = m[c], m[p]
                det = -det
            det = det * m[c][c]
            for r in range(c + 1, n):
                f = m[r][c] / m[c][c]
                m[r] = [a - f * b for a, b in zip(m[r], m[c])]
        return det

    def inverse(self):
        n = self.h
        aug = [r[:] + [Frac(1 if i == j else 0) for j in range(n)] for i, r in enumerate(self.rows)]
        for c in range(n):
            p = max(range(c, n), key=lambda r: abs(aug[r][c]))
            if not aug[p][c]:
                raise ZeroDivisionError("matrix is singular")
            aug[c], aug[p] = aug[p], aug[c]
            piv = aug[c][c]
            aug[c] = [x / piv for x in aug[c]]
            for r in range(n):
                if r != c and aug[r][c]:
                    f = aug[r][c]
                    aug[r] = [a - f * b for a, b in zip(aug[r], aug[c])]
        return Matrix([r[n:] for r in aug])

    def solve(self, b):
        x = self.inverse() * Matrix([[v] for v in b])
        return [r[0] for r in x.rows]

    def __repr__(self):
        cells = [[repr(x) for x in r] for r in self.rows]
        w = max(len(c) for r in cells for c in r)
        return "\n".join("[ " + " ".join("%*s" % (w, c) for c in r) + " ]" for r in cells)


A = Matrix([[2, 1, 1], [1, 3, 2], [1, 0, 0]])
B = Matrix([[4, -1, 0], [0, 2, 5], [1, 1, 1]])
print("A =\n%r" % A)
print("A + B =\n%r" % (A + B))
print("A - B =\n%r" % (A - B))
print("A * B =\n%r" % (A * B))
print("3 * A =\n%r" % (3 * A))
print("A^T =\n%r" % A.transpose())
print("det A =", A.det(), " det B =", B.det(), " det AB =", (A * B).det())
Ai = A.inverse()
print("A^-1 =\n%r" % Ai)
print("A * A^-1 == I:", A * Ai == Matrix.identity(3))
print("solve A x = [4, 5, 6]:", A.solve([4, 5, 6]))
F = Matrix([[1, 1], [1, 0]])
for n in (1, 2, 5, 10, 50, 90):
    print("fib via matrix power", n, (F ** n)[0, 1])
H = Matrix([[Frac(1, i + j + 1) for j in range(4)] for i in range(4)])
print("Hilbert 4 =\n%r" % H)
print("det H4 =", H.det())
print("H4^-1 =\n%r" % H.inverse())
S = Matrix([[1, 2], [2, 4]])
try:
    S.inverse()
except ZeroDivisionError as e:
    print("singular:", e, "det", S.det())
try:
    A * Matrix([[1, 2]])
except ValueError as e:
    print("error:", e)
try:
    Matrix([[1, 2], [3]])
except ValueError as e:
    print("error:", e)
M = Matrix.zeros(2, 3)
M[0, 1] = 5
M[1, 2] = Frac(2, 3)
print(M, M[0, 1] + M[1, 2], M[1, 2] * 3 == 2, sorted([Frac(1, 2), Frac(1, 3), Frac(3, 4)]), Frac(6, -4))
print(sum([Frac(1, n) for n in range(1, 11)], Frac(0)), 1 - Frac(1, 3), Frac(2) / 5, -Frac(1, 2), len({Frac(1, 2), Frac(2, 4)}))
