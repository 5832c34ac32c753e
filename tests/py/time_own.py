# The board's time module where it differs from CPython: no real-time clock, a calendar that
# starts in 2000, field normalisation in mktime, struct_time as a named tuple.
import time


def attempt(f, *args):
    try:
        print(f(*args))
    except Exception as e:
        print(type(e).__name__, e)


attempt(time.time)
attempt(time.localtime)
attempt(time.localtime, None)
attempt(time.localtime, 946684799)
attempt(time.localtime, -1)
attempt(time.localtime, 2 ** 32)
attempt(time.localtime, 2.0 ** 30)
attempt(time.localtime, 1e10)
attempt(time.localtime, "1")

base = time.mktime((2000, 1, 1, 0, 0, 0, 0, 1, -1))
print(base)
# Fields out of range carry into the larger ones.
print(time.mktime((2000, 13, 1, 0, 0, 0, 0, 0, 0)) == time.mktime((2001, 1, 1, 0, 0, 0, 0, 0, 0)))
print(time.localtime(time.mktime((2000, 3, 0, 0, 0, 0, 0, 0, 0)))[:3])
print(time.localtime(time.mktime((2001, 3, 0, 0, 0, 0, 0, 0, 0)))[:3])
print(time.localtime(time.mktime((2000, 1, 400, 0, 0, 0, 0, 0, 0)))[:3])
print(time.localtime(time.mktime((2000, 5, 1, -1, 0, 0, 0, 0, 0)))[:6])
print(time.localtime(time.mktime((2000, 5, 1, 0, -1, -1, 0, 0, 0)))[:6])
print(time.localtime(time.mktime((2001, -1, 1, 0, 0, 0, 0, 0, 0)))[:3])
print(time.localtime(time.mktime((2000, 2, 1, 0, 0, 86400 * 29, 0, 0, 0)))[:3])
# The weekday, year day and DST fields of the argument are ignored.
print(time.mktime((2000, 1, 1, 0, 0, 0, 6, 300, 1)) == base)

attempt(time.mktime, (1999, 12, 31, 23, 59, 59, 0, 0, 0))
attempt(time.mktime, (2000, 1, 1, 0, 0, 0, 0, 0))
attempt(time.mktime, (2000, 1, 1, 0, 0, 0, 0, 0, 0, 0))
attempt(time.mktime, [2000, 1, 1, 0, 0, 0, 0, 0, 0])
attempt(time.mktime, 946684800)
attempt(time.mktime, (2000, "1", 1, 0, 0, 0, 0, 0, 0))

t = time.localtime(1234567890)
print(t)
print(t.tm_isdst, t[0], t[-1], len(t), t[1:3], t == tuple(t), isinstance(t, tuple))
print(t.count(1), t.index(13))
print(type(t) is time.struct_time, time.struct_time(tuple(t)) == t)
print(time.struct_time([2020, 5, 17, 1, 2, 3, 6, 138, 0]))
attempt(time.struct_time, (1, 2, 3))
attempt(time.struct_time)
attempt(time.struct_time, 5)
try:
    t.tm_year = 1
except AttributeError as e:
    print("AttributeError", e)

attempt(time.sleep, -1)
attempt(time.sleep, -0.001)
attempt(time.sleep, float("nan"))
attempt(time.sleep, "1")
attempt(time.sleep, 0)
attempt(time.sleep, 0.0004)
