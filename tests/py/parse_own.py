# Where this system's parser deliberately differs from CPython: its messages, const(), dropped
# docstrings, single-precision literals and tab width 8 for mixed indentation.
sources = ("x = 012", "x = 12abc", "x = 1e", "x = 1e+", "  x = 1", "if x:\n    y\n  z\n", "x = (1,",
           "X = const([1])", "X = const(y)", "x = '\\x4'", "x = f'{a'", "x = 'abc\n", "x = $", "a b",
           "x = '\\N{DASH}'", "x = b'\\400'", "if x:\npass\n", "def f(:\n  pass\n", ")")
for src in sources:
    try:
        exec(src)
        print("no error", repr(src))
    except (SyntaxError, NotImplementedError) as e:
        print(type(e).__name__, e)

for src in ("1e129", "3e127", "1e5000", "-1e5000", "1e-128", "-1e-128", "1e-45", "3.4e38"):
    print(src, eval(src), float(src))
print(float("inf"), float("-Infinity"), float(" nan "), float("1_0.5"))
for s in ("1e", "1e+", ".", "e5", "1.5x", "inf x"):
    try:
        float(s)
    except ValueError as e:
        print(repr(s), e)
for s, b in (("0x", 0), ("012", 0), ("12a", 10), ("", 10)):
    try:
        int(s, b)
    except ValueError as e:
        print(repr(s), e)

exec("FOO = const(3)\nprint(FOO * 2, FOO)\n_BAR = const(4)\nprint(_BAR + 1)\n")
print('FOO' in globals(), '_BAR' in globals())
exec("if 1:\n\tx = 8\n        print('tab is 8', x)\n")
