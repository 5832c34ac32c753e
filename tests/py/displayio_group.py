# displayio.Group: construction, properties, the sequence operations over its layers, the
# one-group-per-layer rule, subclasses, and the errors of each.
import displayio


def setitem(obj, key, value):
    obj[key] = value


def attempt(f):
    try:
        r = f()
        print("ok" if r is None else r)
    except Exception as e:
        print(type(e).__name__, e)


pal = displayio.Palette(2)
bmp = displayio.Bitmap(4, 4, 2)


def grid(**kw):
    return displayio.TileGrid(bmp, pixel_shader=pal, **kw)


g = displayio.Group()
print(g.scale, g.x, g.y, g.hidden, len(g), bool(g))
g = displayio.Group(scale=3, x=-5, y=7)
print(g.scale, g.x, g.y)
attempt(lambda: displayio.Group(scale=0))
attempt(lambda: displayio.Group(scale=32768))
attempt(lambda: displayio.Group(2))

def set_scale(v):
    g.scale = v
attempt(lambda: set_scale(0))
set_scale(5)
print(g.scale)

# append, insert (Python's index rules), index, getitem, setitem, pop, remove, del, iteration.
a, b, c, d, e = grid(x=1), grid(x=2), grid(x=3), grid(x=4), grid(x=5)
g = displayio.Group()
g.append(a)
g.insert(0, b)
g.insert(len(g), c)
g.insert(-1, d)
g.insert(100, e)
print([t.x for t in g], len(g), bool(g))
print(g.index(d), g[0].x, g[-1].x)
g[1] = grid(x=9)
print([t.x for t in g])
print(g.pop().x, g.pop(0).x, [t.x for t in g])
g.remove(d)
del g[0]
print([t.x for t in g])
attempt(lambda: g.index(a))
attempt(lambda: g.remove(a))
attempt(lambda: g[10])
attempt(lambda: g[0:1])
attempt(lambda: displayio.Group().pop())

# A layer belongs to one group at a time; failed additions leave the group unchanged.
g1, g2 = displayio.Group(), displayio.Group()
t = grid()
g1.append(t)
attempt(lambda: g2.append(t))
attempt(lambda: g2.insert(0, t))
print(len(g2))
g1.remove(t)
g2.append(t)
print(len(g1), len(g2))
inner = displayio.Group()
g1.append(inner)
attempt(lambda: g2.append(inner))
attempt(lambda: inner.append(inner))
outer = displayio.Group()
inner.append(outer)
attempt(lambda: outer.append(g1))
attempt(lambda: g1.append(5))
attempt(lambda: g1.append(pal))
print(len(g1))

# Replacing an item checks the new layer first.
g3 = displayio.Group()
g3.append(grid(x=1))
attempt(lambda: setitem(g3, 0, t))
print(g3[0].x)

# sort only reorders.
g4 = displayio.Group()
for x in (3, 1, 2):
    g4.append(grid(x=x))
g4.sort(key=lambda layer: layer.x)
print([t.x for t in g4])
g4.sort(key=lambda layer: layer.x, reverse=True)
print([t.x for t in g4])

# Subclasses of Group and TileGrid are layers like their bases.
class MyGroup(displayio.Group):
    def __init__(self):
        super().__init__(x=11)
        self.name = "mine"


class MyGrid(displayio.TileGrid):
    pass


mg = MyGroup()
mg.append(MyGrid(bmp, pixel_shader=pal, x=4))
g5 = displayio.Group()
g5.append(mg)
print(mg.name, len(mg), type(mg[0]).__name__, g5.index(mg))
attempt(lambda: g1.append(mg))
mg.pop()
print(len(mg))
