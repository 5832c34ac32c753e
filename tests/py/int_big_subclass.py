# Big integers meeting user classes: subclasses of int on either side, reflected operators.


class M(int):
    pass


m = M(2 ** 70)
s = M(5)
print(m + 1, 1 + m, m * m, m // s, 2 ** 80 % s, m - 2 ** 71, m == 2 ** 70, hash(m) == hash(2 ** 70))
print(2 ** 70 & m, 2 ** 69 | s, s ** 30, divmod(2 ** 90, s), m < 2 ** 71, 2 ** 71 > m)


class N:
    def __radd__(self, o):
        return ("radd", o)

    def __rmul__(self, o):
        return ("rmul", o)

    def __rlshift__(self, o):
        return ("rlshift", o)


print(2 ** 70 + N(), 2 ** 70 * N(), 2 ** 70 << N())
try:
    2 ** 70 - N()
except TypeError:
    print("TypeError")
