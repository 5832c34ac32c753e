# A yield makes its function a generator even in code that can never run, such as the
# empty-generator idiom `if False: yield`; a yield inside a nested function of dead code
# belongs to that function only.
def empty():
    if False:
        yield

def empty_while():
    while 0:
        yield 1
    return "done"

def after_true(n):
    if True:
        return n * 2
    else:
        yield n

def in_elif(flag):
    if flag:
        return "flag"
    elif 0:
        yield "never"

def in_later_elif():
    if 1:
        pass
    elif flag_unknown:
        yield 1

def nested_only():
    if False:
        def inner():
            yield 1
    return "plain function"

lam = lambda: (yield) if False else None

for f in (empty, empty_while, in_later_elif):
    g = f()
    print(f.__name__, type(g).__name__, list(g))
for call in (lambda: after_true(21), lambda: in_elif(True), lambda: in_elif(False)):
    g = call()
    try:
        next(g)
    except StopIteration as e:
        print(type(g).__name__, "returned", e.value)
print(type(nested_only()).__name__, nested_only())
