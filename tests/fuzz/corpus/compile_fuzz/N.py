def f():
    return 1
    x = 2
def g(c):
    while c:
        return 1
    return 2
