def f(a):
    return [x * a for x in g if x]
