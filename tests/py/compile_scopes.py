# Name scopes as the compiler decides them: locals, cells shared by closures, nonlocal and
# global declarations, comprehension scopes and the walrus binding outside them.
g = 'global'

def read_global():
    return g

def shadow():
    g = 'local'
    return g

def declare_global():
    global g
    g = 'changed'

print(read_global(), shadow(), g)
declare_global()
print(g)

def counter():
    n = 0
    def inc(step=1):
        nonlocal n
        n += step
        return n
    def peek():
        return n
    return inc, peek

inc, peek = counter()
inc(); inc(5)
print(peek(), inc())

def deep():
    x = 'outer'
    def mid():
        def inner():
            return x
        return inner
    return mid()()

print(deep())

def param_cell(a, b=2):
    return lambda: a + b

print(param_cell(1)(), param_cell(1, 10)())

def late_binding():
    fs = [lambda: i for i in range(3)]
    return [f() for f in fs]

print(late_binding())

def comp_scope():
    x = 10
    r = [x + y for y in range(3)]
    return r, x

print(comp_scope())

def walrus():
    total = 0
    vals = [(total := total + v) for v in range(4)]
    return vals, total

print(walrus())
if (n := len('abc')) > 2:
    print('walrus', n)

def unbound():
    try:
        print(z)
        z = 1
    except NameError as e:
        print('NameError')

unbound()

def exc_name_unbound():
    try:
        raise KeyError(1)
    except KeyError as err:
        pass
    try:
        return err
    except NameError:
        return 'unbound'

print(exc_name_unbound())

def gen_scope():
    base = 100
    return list(base + i for i in range(3))

print(gen_scope())

def defaults_evaluated_once(acc=[]):
    acc.append(len(acc))
    return acc

defaults_evaluated_once()
print(defaults_evaluated_once())

def kwonly(a, *, b, c=3):
    return a, b, c

print(kwonly(1, b=2), kwonly(1, c=4, b=5))

def varargs(a, b=1, *args, c, d=2, **kw):
    return a, b, args, c, d, kw

print(varargs(1, 2, 3, 4, c=5, e=6))
