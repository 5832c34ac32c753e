# Seconds since 1970 to calendar fields and back, against CPython's UTC conversions: the
# board has no time zone, so its localtime and mktime are gmtime and timegm.
import time

try:
    import calendar

    to_fields, to_seconds = time.gmtime, calendar.timegm
except ImportError:
    to_fields, to_seconds = time.localtime, time.mktime

stamps = [
    946684800,   # 2000-01-01, a Saturday
    951782399, 951782400, 951868800,  # around 2000-02-29
    978220800, 978307199, 978307200,  # 2000-12-31: day 366
    1000000000, 1234567890, 1709164800, 1709251199,
    2147483647, 2147483648,  # past 31 bits
    3000000000,
    4102444799, 4102444800, 4107456000, 4107542400,  # 2100 has no 29 February
    4294967295,  # the last 32-bit second
]
for s in stamps:
    t = to_fields(s)
    fields = tuple(t)[:8]
    print(s, fields, t.tm_year, t.tm_mon, t.tm_mday, t.tm_wday, t.tm_yday)
    print(to_seconds(t) == s, to_seconds(tuple(t)) == s)

# Every day boundary of a few years, including the leap days.
for year in (2000, 2001, 2024, 2100):
    for month in range(1, 13):
        t = (year, month, 1, 12, 30, 45, 0, 0, 0)
        s = to_seconds(t)
        print(year, month, s, tuple(to_fields(s))[:8])

# A sweep over the whole range, a little over a week apart, so that every weekday, month
# length and hour comes up: the fields and the way back must agree everywhere.
total = 0
mismatches = 0
for s in range(946684800, 2 ** 32, 7 * 86400 + 3607):
    t = to_fields(s)
    total = (total * 31 + t[0] * 10000 + t[1] * 100 + t[2] + t[3] + t[4] + t[5] + t[6] * 7 + t[7]) % 1000000007
    if to_seconds(t) != s:
        mismatches += 1
print(total, mismatches)
