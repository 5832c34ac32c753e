lambda x, *y, z=1, **w: (x := y) if z else w
global a
nonlocal b
assert x, "m"
print(*a, **b, c=1)
