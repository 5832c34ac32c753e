def f():
    try:
        return 1
    finally:
        g()
def h(a):
    with a as b, c:
        b.x += 1
    try:
        a[0] -= 2
    except E as e:
        pass
    except:
        raise
    return [x * a for x in b if x]
def k(*args, **kw):
    return k(1, *args, x=2, **kw)
