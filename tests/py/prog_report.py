# Sales report: parsing CSV-like text, grouping, sorting and formatted tables.

DATA = """region,rep,product,units,price_cents
north,Ann,widget,12,1999
north,Ann,gadget,3,4999
south,Bob,widget,7,1999
south,Bob,gizmo,20,999
east,Cid,gadget,1,4999
east,Cid,widget,40,1899
west,Dee,gizmo,0,999
north,Eve,gizmo,15,1049
south,Ann,gadget,9,4799
west,Dee,widget,5,2099
east,Eve,gizmo,11,999
"""


def parse(text):
    lines = [l for l in text.strip().split("\n") if l]
    header = lines[0].split(",")
    rows = []
    for n, line in enumerate(lines[1:], 2):
        fields = line.split(",")
        if len(fields) != len(header):
            raise ValueError("line %d: expected %d fields" % (n, len(header)))
        row = dict(zip(header, fields))
        row["units"] = int(row["units"])
        row["price_cents"] = int(row["price_cents"])
        row["total"] = row["units"] * row["price_cents"]
        rows.append(row)
    return header, rows


def money(c):
    return "{:,}.{:02d}".format(c // 100, c % 100)


def group(rows, key):
    out = {}
    for r in rows:
        out.setdefault(r[key], []).append(r)
    return out


def table(title, headers, rows, aligns):
    widths = [len(h) for h in headers]
    for r in rows:
        for i, cell in enumerate(r):
            widths[i] = max(widths[i], len(cell))
    line = "+" + "+".join("-" * (w + 2) for w in widths) + "+"
    pad = len(line) - len(title)
    print("=" * (pad // 2) + title + "=" * (pad - pad // 2))
    print(line)
    print("| " + " | ".join(h.center(w) for h, w in zip(headers, widths)) + " |")
    print(line.replace("-", "="))
    for r in rows:
        cells = []
        for cell, w, a in zip(r, widths, aligns):
            if a == "<":
                cells.append(cell + " " * (w - len(cell)))
            elif a == ">":
                cells.append("{:>{}}".format(cell, w))
            else:
                cells.append("{:^{}}".format(cell, w))
        print("| " + " | ".join(cells) + " |")
    print(line)


header, rows = parse(DATA)
print("columns:", header)
print("rows: %d, units: %d, revenue: %s" % (len(rows), sum(r["units"] for r in rows), money(sum(r["total"] for r in rows))))

by_region = group(rows, "region")
summary = []
for region in sorted(by_region):
    rs = by_region[region]
    units = sum(r["units"] for r in rs)
    rev = sum(r["total"] for r in rs)
    best = max(rs, key=lambda r: r["total"])
    summary.append((region, str(len(rs)), str(units), money(rev), best["rep"] + "/" + best["product"]))
table(" By region ", ["region", "n", "units", "revenue", "best"], summary, "<>>><")

by_rep = group(rows, "rep")
ranked = sorted(by_rep.items(), key=lambda kv: (-sum(r["total"] for r in kv[1]), kv[0]))
table(" Reps ", ["#", "rep", "revenue", "share"],
      [(str(i), rep, money(sum(r["total"] for r in rs)),
        "%5.1f%%" % (100 * sum(r["total"] for r in rs) // sum(r["total"] for r in rows)))
       for i, (rep, rs) in enumerate(ranked, 1)], ">^><")

products = sorted(set(r["product"] for r in rows))
regions = sorted(by_region)
print("%-8s" % "units" + "".join("%8s" % p for p in products) + "%8s" % "all")
for reg in regions:
    counts = [sum(r["units"] for r in by_region[reg] if r["product"] == p) for p in products]
    print("%-8s" % reg + "".join("%8d" % c for c in counts) + "%8d" % sum(counts))
col = [sum(r["units"] for r in rows if r["product"] == p) for p in products]
print("%-8s" % "all" + "".join("%8d" % c for c in col) + "%8d" % sum(col))

print()
for r in sorted(rows, key=lambda r: (r["product"], -r["units"])):
    bar = "#" * (r["units"] // 2)
    print("{product:<7} {rep:>4} {units:3d} |{bar:<20}| {t}".format(bar=bar, t=money(r["total"]), **r))

zero = [r["rep"] for r in rows if not r["units"]]
print("zero-unit lines:", zero, "| reps selling everything:",
      [rep for rep in sorted(by_rep) if set(r["product"] for r in by_rep[rep]) == set(products)])
print("%s|%10s|%-10s|%010d|%+.3d|%x|%o|%5.1s|" % ("x", "right", "left", 1234, 7, 48879, 511, "abc"))
print("{:08.3f}|{:+.2e}|{:>10.4}|{:^12}|{:#06x}|{:,d}".format(3.25, 12345.0, "truncated", "mid", 255, 9876543210))
try:
    parse("a,b\n1,2,3")
except ValueError as e:
    print("error:", e)
