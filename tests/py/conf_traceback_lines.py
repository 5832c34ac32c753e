# Where tracebacks point: the line and the function of every entry, for failures inside
# multi-line expressions, comprehensions, generators, properties, decorators, with blocks,
# chained exceptions and exec'd code. CPython's entries are compared through the traceback
# module; its quoted source lines and the messages (some are this system's own) are left out.
import traceback


def show(e):
    text = "".join(traceback.format_exception(e))
    for line in text.replace("\r", "").split("\n"):
        if line.startswith('  File "'):
            print('  File "script"' + line[8:].split('"', 1)[1])
        elif line and not line.startswith(" "):
            print(line.split(":")[0])

def run(f):
    try:
        f()
    except Exception as e:
        show(e)

def multi():
    x = [1,
         2,
         3]
    return (x[0] +
            x[5])
run(multi)
run(lambda: [1][2])
def comp():
    return [1 / (i - 2) for i in range(5)]
run(comp)
def gencomp():
    return sum(1 // (i - 1) for i in range(3))
run(gencomp)
def dictcomp():
    return {i: 1 // i for i in range(3)}
run(dictcomp)
class Bad:
    def method(self):
        return self.missing
    @property
    def prop(self):
        return 1 / 0
    def __repr__(self):
        raise RuntimeError("repr")
run(lambda: Bad().method())
run(lambda: Bad().prop)
run(lambda: repr(Bad()))
def deco(fn):
    def w(*a):
        return fn(*a)
    return w
@deco
def decorated(x):
    return x.upper()
run(lambda: decorated(5))
def gen():
    yield 1
    raise ValueError("in gen")
def usegen():
    for v in gen():
        pass
run(usegen)
def withf():
    class C:
        def __enter__(self): return self
        def __exit__(self, *a): return False
    with C():
        int("z")
run(withf)
def loop():
    for i in range(3):
        if i == 2:
            raise IndexError(i)
run(loop)
def nested():
    def a():
        def b():
            raise TypeError("deep")
        b()
    a()
run(nested)
def reraise():
    try:
        1 / 0
    except ZeroDivisionError as e:
        raise ValueError("converted") from e
run(reraise)
def ctx():
    try:
        [][0]
    except IndexError:
        {}["k"]
run(ctx)
def fin():
    try:
        raise ValueError("v")
    finally:
        pass
run(fin)
def reraise_named():
    try:
        raise ValueError("orig")
    except ValueError as e:
        raise e
run(reraise_named)
class Init:
    def __init__(self, v):
        self.v = int(v)
run(lambda: Init("q"))
def kw(a, b): return a
run(lambda: kw(1, c=2))
run(lambda: kw(1))
def ifexpr(x):
    return (1 if x else
            1 / 0)
run(lambda: ifexpr(0))
def while_loop():
    n = 0
    while True:
        n += 1
        if n > 3:
            assert n < 3, "too big"
run(while_loop)
src = "def q():\n    return 1/0\nq()\n"
run(lambda: exec(src))
run(lambda: eval("1 +\n 1/0"))
