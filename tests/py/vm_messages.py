# This system's own texts for errors the interpreter and the runtime raise.
def unbound():
    print(x)
    x = 1
def deleted():
    y = 1
    del y
    return y
def bare_raise():
    raise
def unpack3():
    a, b, c = (1, 2)
def unpack2():
    a, b = [1, 2, 3]
def unpack_iter():
    a, b = {1}
def unpack_star():
    a, b, *c, d = [1, 2]
def attr():
    (1).nothing
def attr_store():
    (1).real = 2

cases = [
    ("unbound local", unbound, NameError),
    ("deleted local", deleted, NameError),
    ("bare raise", bare_raise, RuntimeError),
    ("unpack 3 from 2", unpack3, ValueError),
    ("unpack 2 from 3", unpack2, ValueError),
    ("unpack 2 from a set of 1", unpack_iter, ValueError),
    ("starred unpack", unpack_star, ValueError),
    ("1 + 'a'", lambda: 1 + "a", TypeError),
    ("'a' - 1", lambda: "a" - 1, TypeError),
    ("-'a'", lambda: -"a", TypeError),
    ("1 << -1", lambda: 1 << -1, ValueError),
    ("7 // 0", lambda: 7 // 0, ZeroDivisionError),
    ("7 % 0", lambda: 7 % 0, ZeroDivisionError),
    ("7 / 0", lambda: 7 / 0, ZeroDivisionError),
    ("3 in 4", lambda: 3 in 4, TypeError),
    ("missing attribute", attr, AttributeError),
    ("attribute store", attr_store, AttributeError),
    ("missing global", lambda: not_defined_anywhere, NameError),
    ("call an int", lambda: (1)(2), TypeError),
    ("iterate an int", lambda: [x for x in 5], TypeError),
]
for text, fn, cls in cases:
    try:
        fn()
        print(text, "-> no error")
    except Exception as e:
        print(text, "->", e.__class__ is cls, e)
