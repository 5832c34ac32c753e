def f(a, b=1, *args, c, **kw) -> int:
    """doc"""
    return a + b * 2 ** 3
