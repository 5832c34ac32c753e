# rainbowio.colorwheel: red, green and blue at 0, 85 and 170 with straight ramps between, the
# circle repeating every 256 (fractions and negative positions included).
import rainbowio

for pos in (0, 85, 170, 256, -256, 512, 1, 42, 42.5, 84, 84.9, 86, 127.5, 169, 171, 212.5, 255, 255.9,
            -1, -85, -0.5, 300.25, 1e6, -1e6):
    print(pos, "%06x" % rainbowio.colorwheel(pos))
print(all(rainbowio.colorwheel(p) == rainbowio.colorwheel(p + 256) for p in range(-300, 300, 7)))
print(type(rainbowio.colorwheel(3.5)).__name__)
try:
    rainbowio.colorwheel("red")
except TypeError:
    print("TypeError")
