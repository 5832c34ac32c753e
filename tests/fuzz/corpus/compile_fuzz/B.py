for i in range(10, 0, -2):
    pass
for i in range(a, b, s):
    pass
