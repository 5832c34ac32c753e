# Instances of a tuple subclass in tuple methods and operators, on either side.


class T(tuple):
    pass


t = T((1, 2, 3, 2))
print(t.count(2), t.index(3), t.index(2, 2), len(t), 2 in t, 9 in t)
print((0,) + t, t + (9,), t + t, (0,) < t, t < (1, 2, 4), t == (1, 2, 3, 2))
try:
    t.index(7)
except ValueError:
    print("ValueError")
