# Inventory and order processing: custom exceptions with arguments, class and static
# methods, properties, sorting with keys, string formatting of reports.
class InventoryError(Exception):
    pass


class OutOfStock(InventoryError):
    def __init__(self, sku, wanted, have):
        super().__init__(sku, wanted, have)
        self.sku = sku
        self.wanted = wanted
        self.have = have

    def __str__(self):
        return "%s: wanted %d, only %d left" % (self.sku, self.wanted, self.have)


class UnknownItem(InventoryError):
    pass


class Item:
    _next_id = 1

    def __init__(self, sku, name, price_cents, qty=0):
        self.sku = sku
        self.name = name
        self.price_cents = price_cents
        self._qty = qty
        self.id = Item._next_id
        Item._next_id += 1

    @property
    def qty(self):
        return self._qty

    @qty.setter
    def qty(self, value):
        if value < 0:
            raise ValueError("negative quantity for " + self.sku)
        self._qty = value

    @property
    def value(self):
        return self._qty * self.price_cents

    @staticmethod
    def money(cents):
        sign = "-" if cents < 0 else ""
        cents = abs(cents)
        return "%s$%d.%02d" % (sign, cents // 100, cents % 100)

    @classmethod
    def parse(cls, line):
        sku, name, price, qty = [p.strip() for p in line.split(",")]
        dollars, _, cents = price.partition(".")
        return cls(sku, name, int(dollars) * 100 + int((cents + "00")[:2]), int(qty))

    def __repr__(self):
        return "Item(%r, %r, %d, %d)" % (self.sku, self.name, self.price_cents, self._qty)


class Inventory:
    def __init__(self):
        self.items = {}
        self.log = []

    def add(self, item):
        self.items[item.sku] = item
        self.log.append(("add", item.sku, item.qty))

    def __getitem__(self, sku):
        try:
            return self.items[sku]
        except KeyError:
            raise UnknownItem(sku) from None

    def take(self, sku, n):
        item = self[sku]
        if item.qty < n:
            raise OutOfStock(sku, n, item.qty)
        item.qty -= n
        self.log.append(("take", sku, n))
        return item.price_cents * n

    def order(self, lines):
        total = 0
        done = []
        try:
            for sku, n in lines:
                total += self.take(sku, n)
                done.append((sku, n))
        except InventoryError:
            for sku, n in reversed(done):
                self.items[sku].qty += n
                self.log.append(("undo", sku, n))
            raise
        else:
            self.log.append(("order", len(done), total))
            return total
        finally:
            self.log.append(("end",))

    def report(self):
        rows = sorted(self.items.values(), key=lambda i: (-i.value, i.sku))
        out = ["%-6s %-12s %5s %10s" % ("SKU", "Name", "Qty", "Value")]
        for i in rows:
            out.append("%-6s %-12s %5d %10s" % (i.sku, i.name[:12], i.qty, Item.money(i.value)))
        out.append("-" * 36)
        out.append("%-25s %10s" % ("Total", Item.money(sum(i.value for i in rows))))
        return "\n".join(out)


DATA = """A100, Widget, 2.50, 10
B200, Gadget extra long name, 12.99, 3
C300, Doohickey, 0.05, 1000
D400, Thing, 7, 0"""

inv = Inventory()
for line in DATA.splitlines():
    inv.add(Item.parse(line))
print(inv.report())
print(Item.money(inv.order([("A100", 2), ("C300", 100)])))
for lines in ([("A100", 1), ("B200", 5)], [("Z999", 1)], [("D400", 1)]):
    try:
        inv.order(lines)
    except OutOfStock as e:
        print("out of stock:", e, e.args, e.wanted - e.have)
    except UnknownItem as e:
        print("unknown:", e.args[0], isinstance(e, LookupError), isinstance(e, InventoryError))
try:
    inv["A100"].qty = -1
except ValueError as e:
    print("ValueError:", e)
print(inv.report())
for entry in inv.log:
    print(" ".join(str(x) for x in entry))
print(sorted(inv.items, key=lambda s: inv.items[s].id, reverse=True), Item._next_id)
print([repr(inv[s]) for s in sorted(inv.items)])
