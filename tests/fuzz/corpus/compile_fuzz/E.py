def f(x):
    for i in x:
        try:
            break
        finally:
            g()
