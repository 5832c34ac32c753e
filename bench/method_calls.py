# Method-call-heavy workload: a small class hierarchy with overridden methods, super() calls,
# static and class methods, properties and bound methods kept in variables.
import sys


class Shape:
    count = 0

    def __init__(self, size):
        self.size = size
        Shape.count += 1

    def area(self):
        return 0

    def scaled(self, k):
        return self.area() * k

    def describe(self):
        return self.area() + self.perimeter()

    @classmethod
    def made(cls):
        return cls.count

    @staticmethod
    def clamp(v):
        return v if v < 1000000 else v % 1000000


class Square(Shape):
    def area(self):
        return self.size * self.size

    def perimeter(self):
        return 4 * self.size


class Rect(Square):
    def __init__(self, size, other):
        super().__init__(size)
        self.other = other

    def area(self):
        return self.size * self.other

    def perimeter(self):
        return 2 * (self.size + self.other)


class Tri(Shape):
    def area(self):
        return self.size * self.size // 2

    def perimeter(self):
        return 3 * self.size

    def describe(self):
        return super().describe() + 1


class Counter:
    def __init__(self):
        self._n = 0

    @property
    def n(self):
        return self._n

    def bump(self, by):
        self._n = Shape.clamp(self._n + by)
        return self


def run(n):
    shapes = [Square(3), Rect(2, 5), Tri(7), Square(11), Rect(4, 4), Tri(2)]
    c = Counter()
    bump = c.bump
    total = 0
    for i in range(n):
        s = shapes[i % 6]
        total += s.describe() + s.scaled(i & 3)
        bump(s.area())
        if i % 1000 == 0:
            c.bump(Shape.made()).bump(1)
    return total % 1000000007, c.n


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 600000
    total, counted = run(n)
    print("method_calls", n, total, counted)


main()
