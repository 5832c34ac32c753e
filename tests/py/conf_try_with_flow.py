def f1():
    for i in range(5):
        try:
            if i == 1: continue
            if i == 3: return "ret%d" % i
        finally:
            print("f1 finally", i)
print(f1())
def f2():
    try:
        try:
            raise ValueError("inner")
        finally:
            print("inner finally")
    except ValueError as e:
        print("outer caught", e)
        return "x"
    finally:
        print("outer finally")
print(f2())
def f3():
    while True:
        try:
            break
        finally:
            print("break finally")
    return "after"
print(f3())
def f4():
    try:
        raise KeyError("k")
    except KeyError:
        try:
            raise ValueError("v")
        except ValueError as e:
            print("nested", type(e.__context__).__name__)
        print("still in handler")
    return "ok"
print(f4())
def f5():
    x = 0
    try:
        x = 1
        return x
    finally:
        x = 2
        print("finally x", x)
print(f5())
def f6():
    try:
        raise ValueError
    except ValueError:
        raise
try: f6()
except ValueError as e: print("reraise", type(e).__name__, e.args)
def f7():
    try:
        1 / 0
    except ZeroDivisionError as e:
        err = e
    try:
        e
    except NameError:
        print("e cleared after except")
    return type(err).__name__
print(f7())
def f8(n):
    try:
        if n: raise TypeError("t")
    except (ValueError, TypeError) as e:
        return "caught " + str(e)
    else:
        return "else"
    finally:
        print("f8 fin", n)
print(f8(0), f8(1))
def f9():
    for i in range(3):
        try:
            try:
                if i == 0: raise ValueError(i)
                if i == 1: continue
                print("body", i)
            except ValueError:
                print("except", i)
                continue
            finally:
                print("inner fin", i)
        finally:
            print("outer fin", i)
f9()
class CM:
    def __init__(self, name, swallow=False): self.name = name; self.swallow = swallow
    def __enter__(self): print("enter", self.name); return self.name
    def __exit__(self, et, ev, tb):
        print("exit", self.name, et.__name__ if et else None)
        return self.swallow
with CM("a") as a, CM("b") as b: print("body", a, b)
with CM("outer", True):
    with CM("inner"):
        raise ValueError("x")
print("swallowed")
def wret():
    with CM("r"):
        return "from with"
print(wret())
def wbreak():
    for i in range(3):
        with CM("loop%d" % i):
            if i == 1: break
            continue
wbreak()
try:
    with CM("err"):
        raise KeyError("z")
except KeyError: print("propagated")
class Suppress:
    def __init__(self, *exc): self.exc = exc
    def __enter__(self): return self
    def __exit__(self, et, ev, tb): return et is not None and issubclass(et, self.exc)
with Suppress(ZeroDivisionError): 1 / 0
print("suppressed")
try:
    with Suppress(KeyError): 1 / 0
except ZeroDivisionError: print("not suppressed")
try:
    raise ValueError("a") from None
except ValueError as e: print(e.__cause__, e.__suppress_context__)
e1 = ValueError("x", 2); print(e1.args, str(e1), repr(ValueError()), str(KeyError()), len(e1.args))
try: raise OSError(2, "No such file")
except OSError as e: print(e.errno, e.strerror, e.args)
class CustomErr(Exception):
    def __str__(self): return "custom!"
try: raise CustomErr(1, 2)
except Exception as e: print(e, e.args, type(e).__mro__[0].__name__ if hasattr(type(e), "__mro__") else "CustomErr")
def gen_fin():
    try:
        yield 1
    finally:
        print("gen fin")
for x in gen_fin(): print("x", x)
try:
    try: raise ValueError("first")
    finally: print("cleanup runs")
except ValueError: print("then caught")
def deep(n):
    if n == 0: raise RuntimeError("bottom")
    try: deep(n - 1)
    finally: print("unwind", n)
try: deep(3)
except RuntimeError as e: print(e)
def loop_else():
    for i in range(3):
        try:
            pass
        except Exception:
            pass
    else:
        return "else-ran"
print(loop_else())
x = 0
while x < 5:
    x += 1
    try:
        if x % 2: continue
    finally:
        pass
    print("even", x)
