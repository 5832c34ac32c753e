# Ray tracer: spheres over a checkered floor with one light, diffuse shading, shadows and a
# reflection bounce, rendered at size x size. The checksum is the mean brightness to three
# decimals, which single- and double-precision floats agree on.
import sys


class Vec:
    __slots__ = ("x", "y", "z")

    def __init__(self, x, y, z):
        self.x = x
        self.y = y
        self.z = z

    def __add__(self, o):
        return Vec(self.x + o.x, self.y + o.y, self.z + o.z)

    def __sub__(self, o):
        return Vec(self.x - o.x, self.y - o.y, self.z - o.z)

    def scale(self, k):
        return Vec(self.x * k, self.y * k, self.z * k)

    def dot(self, o):
        return self.x * o.x + self.y * o.y + self.z * o.z

    def length(self):
        return self.dot(self) ** 0.5

    def normalized(self):
        return self.scale(1.0 / self.length())


class Ray:
    __slots__ = ("origin", "direction")

    def __init__(self, origin, direction):
        self.origin = origin
        self.direction = direction.normalized()

    def at(self, t):
        return self.origin + self.direction.scale(t)


class Sphere:
    def __init__(self, centre, radius, shade, reflect):
        self.centre = centre
        self.radius = radius
        self.shade = shade
        self.reflect = reflect

    def intersect(self, ray):
        oc = ray.origin - self.centre
        b = oc.dot(ray.direction)
        c = oc.dot(oc) - self.radius * self.radius
        disc = b * b - c
        if disc < 0.0:
            return None
        root = disc ** 0.5
        t = -b - root
        if t > 1e-3:
            return t
        t = -b + root
        if t > 1e-3:
            return t
        return None

    def normal_at(self, p):
        return (p - self.centre).normalized()

    def colour_at(self, p):
        return self.shade


class Floor:
    reflect = 0.2

    def __init__(self, height):
        self.height = height

    def intersect(self, ray):
        dy = ray.direction.y
        if -1e-6 < dy < 1e-6:
            return None
        t = (self.height - ray.origin.y) / dy
        return t if t > 1e-3 else None

    def normal_at(self, p):
        return Vec(0.0, 1.0, 0.0)

    def colour_at(self, p):
        return 0.9 if (int(p.x + 1000.0) + int(p.z + 1000.0)) % 2 == 0 else 0.2


class Scene:
    def __init__(self):
        self.objects = [
            Sphere(Vec(0.0, 1.0, 5.0), 1.0, 0.8, 0.3),
            Sphere(Vec(-2.2, 0.6, 6.0), 0.6, 0.5, 0.0),
            Sphere(Vec(2.0, 0.8, 4.5), 0.8, 0.7, 0.5),
            Floor(0.0),
        ]
        self.light = Vec(-5.0, 8.0, -2.0)
        self.eye = Vec(0.0, 1.5, -3.0)

    def first_hit(self, ray):
        best = None
        best_t = 1e30
        for obj in self.objects:
            t = obj.intersect(ray)
            if t is not None and t < best_t:
                best = obj
                best_t = t
        return best, best_t

    def trace(self, ray, depth):
        obj, t = self.first_hit(ray)
        if obj is None:
            return 0.1
        p = ray.at(t)
        n = obj.normal_at(p)
        to_light = (self.light - p).normalized()
        brightness = 0.1
        lambert = n.dot(to_light)
        if lambert > 0.0:
            blocker, _ = self.first_hit(Ray(p, to_light))
            if blocker is None:
                brightness += lambert * 0.9
        value = obj.colour_at(p) * brightness
        if depth > 0 and obj.reflect > 0.0:
            d = ray.direction
            r = d - n.scale(2.0 * d.dot(n))
            value = value * (1.0 - obj.reflect) + self.trace(Ray(p, r), depth - 1) * obj.reflect
        return value


def render(size):
    scene = Scene()
    total = 0.0
    for j in range(size):
        row = 0.0
        y = 1.0 - 2.0 * j / size
        for i in range(size):
            x = 2.0 * i / size - 1.0
            row += scene.trace(Ray(scene.eye, Vec(x, y, 1.5)), 2)
        total += row
    return total / (size * size)


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 180
    print("raytrace", n, "%.3f" % render(n))


main()
