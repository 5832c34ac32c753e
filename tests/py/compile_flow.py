# Control flow through the compiler's jump and unwind forms: loops with break, continue and
# else, counted loops, try/except/finally with return and break, and with blocks.
def loops(n):
    out = []
    for i in range(n):
        if i % 2:
            continue
        if i > 6:
            break
        out.append(i)
    else:
        out.append('done')
    j = 0
    while j < 3:
        j += 1
    else:
        out.append(j)
    return out

print(loops(5), loops(20))

print([i for i in range(10, 0, -3)], [i for i in range(0, 10, 4)], [i for i in range(3, 3)])

def counted(n, m):
    got = []
    for i in range(n, m):
        got.append(i)
    for i in range(m, n, -1):
        got.append(-i)
    return got

print(counted(2, 5), counted(5, 2))

def step_var(s):
    return [i for i in range(0, 10, s)]

print(step_var(3), step_var(-1))

def finally_return():
    log = []
    def f():
        try:
            return 'try'
        finally:
            log.append('finally')
    return f(), log

print(finally_return())

def finally_overrides():
    try:
        return 1
    finally:
        return 2

print(finally_overrides())

def break_through_finally():
    log = []
    for i in range(5):
        try:
            if i == 2:
                break
            log.append(i)
        finally:
            log.append('f%d' % i)
    return log

print(break_through_finally())

def continue_through_except():
    log = []
    for i in range(4):
        try:
            if i % 2:
                raise ValueError(i)
            log.append(i)
        except ValueError:
            continue
        finally:
            log.append('f')
    return log

print(continue_through_except())

def nested_handlers():
    try:
        try:
            1 / 0
        except ZeroDivisionError:
            raise KeyError('k')
        finally:
            print('inner finally')
    except KeyError as e:
        return 'outer caught'

print(nested_handlers())

def reraise():
    try:
        try:
            raise ValueError('v')
        except ValueError:
            raise
    except ValueError as e:
        return str(e)

print(reraise())

def try_else():
    log = []
    try:
        log.append('body')
    except Exception:
        log.append('except')
    else:
        log.append('else')
    return log

print(try_else())

def while_else_break(n):
    while n:
        n -= 1
        if n == 1:
            break
    else:
        return 'exhausted'
    return 'broke'

print(while_else_break(5), while_else_break(0))

def chained(a, b, c):
    return a < b < c, a == b == c, a < b > c

print(chained(1, 2, 3), chained(1, 1, 1), chained(1, 3, 2))

def short_circuit(x):
    return x or 'default', x and 'yes', not x

print(short_circuit(0), short_circuit(5))

def conditional(x):
    return 'big' if x > 10 else 'small' if x > 1 else 'tiny'

print(conditional(20), conditional(5), conditional(0))

def gen():
    yield 1
    x = yield 2
    yield from range(x or 3, 5)

print(list(gen()))

# A return or break passing through a finally leaves more state under the finally body than a
# normal exit: the body's own deep expressions must still find their frame big enough.
def ret_through_finally(a):
    try:
        return a
    finally:
        print(a, 1, 2, [a, (a, a)], {a: (a, 1)})
        print(a)
print(ret_through_finally("A"))
def break_through_finally(x):
    for i in range(3):
        try:
            if i == 1:
                break
        finally:
            print(x, i, [i, (i, [x, x])])
    return x
print(break_through_finally("B"))
