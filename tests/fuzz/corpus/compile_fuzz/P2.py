def f(a):
    try:
        a()
    except E as e:
        pass
    except:
        raise
