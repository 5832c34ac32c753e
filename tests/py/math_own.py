# Where the board's math module differs from CPython: single precision, no domain checks
# beyond sqrt and log, and its own messages.
import math

print(math.pi, math.e, math.pi == 3.1415927, math.sqrt(2))
print(math.ldexp(1, 200), math.ldexp(1, -200), math.ldexp(1, 10.9), math.ldexp(3, float("nan")))
print(math.exp(100), math.pow(-1, 0.5), math.fmod(1, 0), math.acos(2), math.degrees(1), math.radians(1))
for f, args in ((math.sqrt, (-1,)), (math.log, (0,)), (math.log, (-1,)), (math.log, (2, 1)),
                (math.log, (2, 0)), (math.floor, (float("inf"),)), (math.ceil, (float("nan"),)),
                (math.cos, ("1",))):
    try:
        f(*args)
    except Exception as e:
        print(type(e).__name__, e)
