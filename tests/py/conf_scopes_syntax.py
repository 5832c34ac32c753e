def f():
    try:
        print(x)
        x = 1
    except NameError as e:
        print("NameError caught", type(e).__name__ in ("UnboundLocalError", "NameError"))
f()
def outer():
    def inner(): return later * 2
    later = 21
    return inner()
print(outer())
def cell_del():
    v = 1
    def g(): return v
    del v
    try: g()
    except NameError: print("free var deleted")
cell_del()
for a, *b in [(1, 2, 3), (4,)]: print(a, b)
for (a, b), c in [((1, 2), 3)]: print(a, b, c)
[a, b] = 1, 2; print(a, b)
(a, *b), c = "xyz", 5; print(a, b, c)
first, *_, last = range(10); print(first, last, _)
def swap_nested():
    x, (y, z) = 1, (2, 3)
    return z, y, x
print(swap_nested())
class K:
    a = 1
    b = a + 1
    def m(self): return K.a + self.b
    c = [a] * 2
    lam = lambda self: self.a * 100
print(K.b, K().m(), K.c, K().lam())
x = "global"
class Scope:
    x = "class"
    def m(self): return x
    y = x
print(Scope().m(), Scope.y)
def gen_scope():
    z = 5
    return [z + i for i in range(2)], list(z * j for j in range(2)), {k: z for k in range(1)}
print(gen_scope())
def nl():
    a = 0
    def inc():
        nonlocal a
        a += 1
        def inc2():
            nonlocal a
            a += 10
        inc2()
    inc(); inc()
    return a
print(nl())
def many_locals():
    a0 = 0; a1 = 1; a2 = 2; a3 = 3; a4 = 4; a5 = 5; a6 = 6; a7 = 7; a8 = 8; a9 = 9
    b0 = 10; b1 = 11; b2 = 12; b3 = 13; b4 = 14; b5 = 15; b6 = 16; b7 = 17; b8 = 18; b9 = 19
    def c(): return a0 + a9 + b0 + b9
    return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8 + b9, c()
print(many_locals())
lst = [lambda x, i=i: x + i for i in range(3)]
print([f(10) for f in lst])
def kwdefault(a, b=lambda: 5): return b()
print(kwdefault(1))
def yields_in_expr():
    x = (yield 1) + (yield 2)
    yield x
g = yields_in_expr(); print(next(g), g.send(10), g.send(20))
def while_else(n):
    i = 0
    while i < n:
        if i == 10: break
        i += 1
    else:
        return "no break"
    return "break"
print(while_else(3), while_else(20))
def loop_vars():
    for i in range(3): pass
    return i
print(loop_vars())
def comp_vars():
    i = "outer"
    [i for i in range(3)]
    return i
print(comp_vars())
try:
    exec("def bad():\n  return\n x = 1")
except SyntaxError as e:
    print("SyntaxError/IndentationError", type(e).__name__)
try: eval("1 +")
except SyntaxError: print("SyntaxError eval")
try: exec("nonlocal_thing = 1\ndef q():\n    nonlocal nonlocal_thing\n")
except SyntaxError: print("SyntaxError nonlocal")
try: exec("return 5")
except SyntaxError: print("SyntaxError return")
try: exec("break")
except SyntaxError: print("SyntaxError break")
try: exec("def f(a, a): pass")
except SyntaxError: print("SyntaxError dup arg")
try: exec("x = yield")
except SyntaxError: print("SyntaxError yield")
try: exec("f(**a, *b)")
except SyntaxError: print("SyntaxError star order")
except NameError: print("NameError star order")
try: exec("a + 1 = 2")
except SyntaxError: print("SyntaxError assign")
try: exec("del f()")
except SyntaxError: print("SyntaxError del")
try: exec("if 1:\npass")
except SyntaxError: print("SyntaxError indent")
try: exec("   x = 1")
except SyntaxError: print("SyntaxError unexpected indent")
try: exec("'abc")
except SyntaxError: print("SyntaxError unterminated")
try: exec("x = (1, 2")
except SyntaxError: print("SyntaxError unclosed")
try: exec("class A: x = 1\nclass B(A): pass\nprint(B.x)")
except SyntaxError: print("no")
try: exec("def g():\n    global gq\n    gq = 3\ng()\nprint(gq)")
except SyntaxError: print("no")
