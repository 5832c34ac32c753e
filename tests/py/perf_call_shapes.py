# Calls bound from the first prelude bytes alone must bind as the general binder does:
# zero to three parameters given exactly, too few or too many, parameters captured by
# closures, functions with try blocks or many locals, methods and bound methods.
def f0():
    return "f0"


def f1(a):
    return a


def f2(a, b):
    return a - b


def f3(a, b, c):
    x = a * b
    return x + c


def captured(a, b):
    return lambda: a + b


def guarded(a):
    try:
        return 10 // a
    except ZeroDivisionError:
        return "zde"


def many(a, b):
    v0 = v1 = v2 = v3 = v4 = v5 = v6 = v7 = v8 = v9 = v10 = v11 = v12 = v13 = v14 = v15 = a
    return v0 + v15 + b


class K:
    def m(self, x):
        return (self.__class__.__name__, x)


for f, args in [(f0, ()), (f1, (5,)), (f2, (9, 4)), (f3, (2, 3, 4)), (guarded, (0,)), (guarded, (3,)),
                (many, (1, 2)), (K().m, (7,)), (K.m, (K(), 8))]:
    print(f(*args), f(*args) == f(*args))
print(captured(2, 3)(), [f2(i, 1) for i in range(3)], f1(f1)(1))
for f, args in [(f0, (1,)), (f1, ()), (f2, (1,)), (f3, (1, 2, 3, 4)), (K().m, ())]:
    try:
        f(*args)
    except TypeError:
        print("TypeError", f.__name__ if hasattr(f, "__name__") else f, len(args))
