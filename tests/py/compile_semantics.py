# Evaluation order and unwinding as compiled: operands evaluated once, finally blocks on
# continue and return, closures over loop variables, nested scopes and unpacking targets.
log = []
def side(v):
    log.append(v)
    return v
print(side(1) < side(2) < side(0), log)
d = {0: 10}
def key():
    log.append('k')
    return 0
log.clear()
d[key()] += 5
print(d, log)
def f():
    for i in range(3):
        try:
            continue
        finally:
            log.append(('fin', i))
    return 'ok'
log.clear()
print(f(), log)
def g():
    for i in range(3):
        with_obj = i
        try:
            try:
                return i
            finally:
                log.append('inner')
        finally:
            log.append('outer')
log.clear()
print(g(), log)
x = 'module'
def outer():
    x = 'outer'
    def inner():
        global x
        x = 'set by inner'
    inner()
    return x
print(outer(), x)
def defaults(a, b=[1, 2], *, c=lambda q: q * 2):
    return a, b, c(3)
print(defaults(0))
for a, *b in [(1, 2, 3), (4,)]:
    print(a, b)
def dl():
    v = 1
    del v
    try:
        v
    except NameError:
        v = 2
    return v
print(dl())
def wl():
    n = 0
    out = []
    while n < 5:
        n += 1
        if n % 2:
            continue
        out.append(n)
    else:
        out.append('else')
    return out
print(wl())
def nested_gen():
    return [[j for j in range(i)] for i in range(4)]
print(nested_gen())
def closure_loop():
    fs = []
    for i in range(3):
        def f(i=i):
            return i
        fs.append(f)
    return [f() for f in fs]
print(closure_loop())
def deep_closure():
    a = 1
    def l1():
        b = 2
        def l2():
            c = 3
            def l3():
                return a + b + c
            return l3
        return l2
    return l1()()()
print(deep_closure())
def exc_chain():
    try:
        try:
            raise ValueError('a')
        finally:
            log.append('f1')
    except ValueError as e:
        return str(e)
log.clear()
print(exc_chain(), log)
def ret_in_except():
    try:
        raise KeyError
    except KeyError:
        return 'from except'
    finally:
        log.append('finally after except return')
log.clear()
print(ret_in_except(), log)
i = 10
print([i for i in range(3)], i)
t = (1, 2, 3)
a, b, c = t
print(c, b, a)
print(-2 ** 2, (-2) ** 2, 2 ** -1, 7 // -2, -7 % 3, ~5, +3, not 0)
print(1 if [] else 2, [] or {} or 'x', 0 and 1)
def kw(**k):
    return len(k), k.get('a'), k.get('b')
print(kw(a=1, **{'b': 2}))
