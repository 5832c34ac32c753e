def g(c):
    while c:
        return 1
        c = 0
    return 2
