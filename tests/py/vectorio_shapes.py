# vectorio: Circle, Rectangle and Polygon construction and checks, properties, contains(), and
# membership of a group.
import displayio
import vectorio


def attempt(f):
    try:
        r = f()
        print("ok" if r is None else r)
    except Exception as e:
        print(type(e).__name__, e)


pal = displayio.Palette(4)
c = vectorio.Circle(pixel_shader=pal, radius=5, x=10, y=10)
print(c.radius, c.x, c.y, c.location, c.color_index, c.hidden, c.pixel_shader is pal)
print(c.contains(10, 15), c.contains(14, 14), c.contains(13, 14), c.contains(10, 16))
c.radius = -7
print(c.radius)
c.color_index = 3
print(c.color_index)
c.location = (1, 2)
print(c.x, c.y, c.location)
attempt(lambda: setattr(c, "location", (1, 2, 3)))
attempt(lambda: setattr(c, "x", 32768))
attempt(lambda: setattr(c, "y", -32769))
attempt(lambda: setattr(c, "pixel_shader", displayio.Bitmap(1, 1, 2)))
c.pixel_shader = displayio.ColorConverter()
print(type(c.pixel_shader).__name__)
c.hidden = True
print(c.hidden)
attempt(lambda: vectorio.Circle(pixel_shader=pal, radius=0))
attempt(lambda: vectorio.Circle(pal, radius=3))
attempt(lambda: vectorio.Circle(pixel_shader=5, radius=3))
attempt(lambda: vectorio.Circle(pixel_shader=pal, radius=3, x=40000))

r = vectorio.Rectangle(pixel_shader=pal, width=3, height=2, color_index=1)
inside = [(x, y) for y in range(-1, 4) for x in range(-1, 5) if r.contains(x, y)]
print(r.width, r.height, r.color_index, len(inside), r.contains(3, 0), r.contains(2, 1))
r.width = -4
r.height = 5
print(r.width, r.height)
attempt(lambda: vectorio.Rectangle(pixel_shader=pal, width=0, height=2))
attempt(lambda: vectorio.Rectangle(pixel_shader=pal, width=2, height=-1))

p = vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (10, 0), (0, 10)], x=0, y=0, color_index=2)
print(p.points, p.contains(1, 1), p.contains(9, 9), p.contains(0, 0), p.contains(10, 0))
pts = p.points
pts.append((5, 5))
print(len(p.points))
p.points = [(0, 0), (4, 0), (4, 4), (0, 4)]
print(p.points, p.contains(3, 3), p.contains(4, 4))
# A star drawn in one stroke: its centre is wound twice and still inside.
p.points = [(0, -10), (6, 8), (-9, -3), (9, -3), (-6, 8)]
print(p.contains(0, 0), p.contains(0, -9), p.contains(20, 0))
# Edges across the whole coordinate range.
big = vectorio.Polygon(pixel_shader=pal, points=[(-32768, -32768), (32767, -32768), (0, 32767)])
print(big.contains(0, 0), big.contains(-32000, 32000), big.contains(32000, -32700))
attempt(lambda: vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (1, 1)]))
attempt(lambda: vectorio.Polygon(pixel_shader=pal, points=((0, 0), (1, 1), (2, 0))))
attempt(lambda: vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (1, 1), [2, 0]]))
attempt(lambda: vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (1, 1), (2, 0, 1)]))
attempt(lambda: vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (1, 1), (2.5, 0)]))
attempt(lambda: vectorio.Polygon(pixel_shader=pal, points=[(0, 0), (1, 1), (2, 40000)]))
attempt(lambda: setattr(p, "points", [(0, 0)]))
print(len(p.points))

# Shapes are layers: in one group at a time.
g1, g2 = displayio.Group(), displayio.Group()
g1.append(r)
attempt(lambda: g2.append(r))
g1.remove(r)
g2.append(r)
print(len(g1), len(g2), g2.index(r))
g2.append(p)
g2.append(c)
print([type(s).__name__ for s in g2])
