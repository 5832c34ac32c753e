# The argument-binding errors of bytecode and native functions.
def f(a, b=2):
    pass
def g(a, b):
    pass
def h(*, k):
    pass
def m(*, k, m=1):
    pass
def v(*args, **kw):
    return args, kw

cases = [
    ("f()", lambda: f()),
    ("f(1, 2, 3)", lambda: f(1, 2, 3)),
    ("g(b=1)", lambda: g(b=1)),
    ("g(1, a=2)", lambda: g(1, a=2)),
    ("g(1, z=2)", lambda: g(1, z=2)),
    ("h()", lambda: h()),
    ("h(x=1)", lambda: h(x=1)),
    ("m(m=2)", lambda: m(m=2)),
    ("len()", lambda: len()),
    ("len(1, 2)", lambda: len(1, 2)),
    ("len(x=1)", lambda: len(x=1)),
    ("int(1, 2, 3)", lambda: int(1, 2, 3)),
    ("v(**{'a': 1}, a=2)", lambda: v(**{"a": 1}, a=2)),
    ("5()", lambda: (5)()),
]
for text, call in cases:
    try:
        call()
        print(text, "no error")
    except TypeError as e:
        print(text, "->", e)

print(v())
