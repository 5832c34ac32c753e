def f(a):
    return [x for x in a if x], {k: v for k, v in a}, {y for y in a for z in y}
