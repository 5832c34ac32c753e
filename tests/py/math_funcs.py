# Every math function over a table of arguments, printed to four significant digits: the
# board computes in single precision, so only the leading digits agree with CPython.
import math


def show(v):
    if isinstance(v, float):
        return "%.4g" % v
    if isinstance(v, tuple):
        return "(" + ", ".join(show(x) for x in v) + ")"
    return repr(v)


def table(name, fun, args):
    out = []
    for a in args:
        try:
            out.append(show(fun(*a)))
        except (ValueError, OverflowError) as e:
            out.append(type(e).__name__)
    print(name, " ".join(out))


one = [(-2.5,), (-1,), (-0.5,), (0,), (0.25,), (1,), (2.5,), (10,), (100.0,)]
unit = [(-1,), (-0.5,), (0,), (0.3,), (1,)]
table("sqrt", math.sqrt, one + [(-0.0,), (2 ** 40,)])
table("exp", math.exp, [(-10,), (-1,), (0,), (0.5,), (1,), (20,)])
table("log", math.log, one + [(math.e,)])
table("log2", math.log, [(8, 2), (100, 10), (2, 0.5), (0.1, 3), (5, 0), (5, -2), (0, 2)])
table("pow", math.pow, [(2, 10), (2, -1), (9, 0.5), (-2, 3), (0, 0), (1.5, 2.5), (10, -3)])
table("cos", math.cos, one)
table("sin", math.sin, one)
table("tan", math.tan, [(-1,), (0,), (0.5,), (1,), (1.5,)])
table("acos", math.acos, unit)
table("asin", math.asin, unit)
table("atan", math.atan, one)
table("atan2", math.atan2, [(1, 1), (1, -1), (-1, -1), (-1, 1), (0, -1), (0, 1), (2, 0), (-2, 0)])
table("ceil", math.ceil, one + [(-0.5,), (2.0 ** 40,), (-2.0 ** 33 - 0.5,)])
table("floor", math.floor, one + [(2.0 ** 40,), (-2.0 ** 33 + 0.5,)])
table("trunc", math.trunc, one + [(2.0 ** 31,), (-2.0 ** 31,)])
table("copysign", math.copysign, [(1, -0.0), (-2, 3), (0.0, -1), (5, -5), (-0.0, 1)])
table("fabs", math.fabs, one + [(-0.0,)])
table("fmod", math.fmod, [(7, 3), (-7, 3), (7, -3), (5.5, 2), (-0.5, 1)])
table("frexp", math.frexp, [(0,), (1,), (-3,), (0.1,), (1024,), (-1e-3,)])
table("ldexp", math.ldexp, [(1, 10), (0.5, -2), (-3, 3), (1, 0), (5, -100), (1.5, 100)])
table("modf", math.modf, [(2.5,), (-2.5,), (0,), (7,), (-0.25,)])
table("radians", math.radians, [(0,), (90,), (180,), (-45,), (360,)])
table("degrees", math.degrees, [(0,), (1,), (math.pi,), (-0.5,)])

inf, nan = float("inf"), float("nan")
for name in ("isfinite", "isinf", "isnan"):
    f = getattr(math, name)
    print(name, [f(x) for x in (0, 1.5, -2, inf, -inf, nan)])
for name in ("ceil", "floor", "trunc"):
    f = getattr(math, name)
    for x in (inf, -inf, nan):
        try:
            f(x)
        except (OverflowError, ValueError) as e:
            print(name, x, type(e).__name__)
print(math.sqrt(nan), math.fabs(-inf), math.copysign(inf, -1), math.exp(inf), math.atan(inf) * 2 == math.pi)
print(type(math.floor(1.5)), type(math.fabs(2)), type(math.frexp(3)[1]))

print("%.6g %.6g" % (math.pi, math.e))
for bad in ("x", None, [1]):
    try:
        math.sin(bad)
    except TypeError:
        print("TypeError", type(bad).__name__)
