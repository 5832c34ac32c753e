# Sensor log processing as a board program would do it: parse readings, convert units,
# smooth with a moving average, compute statistics and print a formatted report.
import math

RAW = """
t=0 temp=21.5 hum=40 pres=1013.2
t=1 temp=21.7 hum=41 pres=1013.1
t=2 temp=22.0 hum=41 pres=1013.0
t=3 temp=22.4 hum=43 pres=1012.8
t=4 bad line here
t=5 temp=23.1 hum=45 pres=1012.5
t=6 temp=23.0 hum=44 pres=1012.6
t=7 temp=22.8 hum=44 pres=1012.9
t=8 temp=-5.0 hum=44 pres=1012.9
t=9 temp=22.5 hum=43 pres=1013.0
t=10 temp=22.1 hum=42 pres=1013.3
t=11 temp=21.9 hum=42 pres=1013.4
"""


def parse(text):
    rows, errors = [], []
    for n, line in enumerate(text.strip().split("\n"), 1):
        fields = {}
        try:
            for part in line.split():
                k, v = part.split("=")
                fields[k] = float(v) if "." in v else int(v)
            rows.append((fields["t"], fields["temp"], fields["hum"], fields["pres"]))
        except (ValueError, KeyError) as e:
            errors.append((n, type(e).__name__))
    return rows, errors


def mean(xs):
    return sum(xs) / len(xs)


def stdev(xs):
    m = mean(xs)
    return math.sqrt(sum((x - m) ** 2 for x in xs) / (len(xs) - 1))


def median(xs):
    s = sorted(xs)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def moving_average(xs, k):
    out = []
    window = []
    for x in xs:
        window.append(x)
        if len(window) > k:
            window.pop(0)
        out.append(sum(window) / len(window))
    return out


def outliers(xs, limit):
    m, s = mean(xs), stdev(xs)
    return [i for i, x in enumerate(xs) if abs(x - m) > limit * s]


rows, errors = parse(RAW)
print("rows:", len(rows), "errors:", errors)
temps = [r[1] for r in rows]
bad = outliers(temps, 2)
print("outlier rows:", bad, [rows[i][0] for i in bad])
clean = [r for i, r in enumerate(rows) if i not in bad]
temps = [r[1] for r in clean]
hums = [r[2] for r in clean]
pres = [r[3] for r in clean]

print("%-6s %8s %8s %8s %8s %8s" % ("field", "min", "max", "mean", "median", "stdev"))
for name, xs in (("temp", temps), ("hum", hums), ("pres", pres)):
    print("%-6s %8.2f %8.2f %8.2f %8.2f %8.3f" % (name, min(xs), max(xs), mean(xs), median(xs), stdev(xs)))

print()
print(" t   temp  temp_f  smooth  dew   trend")
smooth = moving_average(temps, 3)
prev = None
for (t, c, h, p), s in zip(clean, smooth):
    f = c * 9 / 5 + 32
    a, b = 17.27, 237.7
    g = a * c / (b + c) + math.log(h / 100)
    dew = b * g / (a - g)
    trend = "" if prev is None else ("up" if s > prev + 0.05 else "down" if s < prev - 0.05 else "flat")
    prev = s
    print("%2d %6.1f %7.1f %7.2f %5.1f  %s" % (t, c, f, s, dew, trend))

hist = {}
for c in temps:
    bucket = int(math.floor(c * 2)) / 2
    hist[bucket] = hist.get(bucket, 0) + 1
for b in sorted(hist):
    print("%5.1f-%5.1f %s" % (b, b + 0.5, "*" * hist[b]))

total = 0
for i in range(1, len(clean)):
    dt = clean[i][0] - clean[i - 1][0]
    total += (clean[i][1] + clean[i - 1][1]) / 2 * dt
print("degree-time integral: %.1f over %d s" % (total, clean[-1][0] - clean[0][0]))
print("round:", round(mean(temps), 1), round(stdev(hums)), int(mean(pres)), math.floor(min(temps)), math.ceil(max(temps)))
print("{:>8.2f}|{:<8.1f}|{:^9.3f}|{:+.1f}".format(mean(temps), max(hums), stdev(pres), temps[-1] - temps[0]))
