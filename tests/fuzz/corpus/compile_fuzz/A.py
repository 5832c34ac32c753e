def f(n):
    for i in range(n):
        if i:
            continue
        break
    else:
        return 1
    while n:
        n -= 1
