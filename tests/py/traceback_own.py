# The board's traceback module where it differs from CPython: a limit of 0 or None prints
# every entry, a negative limit prints the innermost entries innermost first, an explicit tb
# of None (or a limit of 0 with a tb) leaves the header out, and the text comes as one string.
import traceback


def show(text):
    # The script's name depends on how it was started (a file, or the console's "<stdin>").
    out = []
    for line in text.split("\n"):
        if line.startswith('  File "'):
            line = '  File "script"' + line[8:].split('"', 1)[1]
        out.append(line)
    print("\n".join(out), end="")


def f(n):
    if n == 0:
        raise ValueError("deep")
    f(n - 1)


try:
    f(2)
except ValueError as e:
    err = e

text = traceback.format_exception(err)
print(type(text), len(text))
show(text[0])
for limit in (0, -1, -2, -10):
    print(limit, end=" ")
    show(traceback.format_exception(err, limit=limit)[0])
show(traceback.format_exception(err, tb=None)[0])
show(traceback.format_exception(err, limit=0, tb=err.__traceback__)[0])
show(traceback.format_exception(err, tb=err.__traceback__, limit=-1)[0])
# value is printed instead of exc when given
show(traceback.format_exception(RuntimeError("unused"), err, None)[0])
print(traceback.format_exception(err, None)[0] == text[0])
traceback.print_exception(err, limit=1, tb=None)
# The exception keeps its own traceback afterwards.
print(traceback.format_exception(err)[0] == text[0])


class Sink:
    pass


for args, kwargs in (((err,), {"file": Sink()}), ((err,), {"tb": 5}), ((err,), {"file": 1}),
                     ((5,), {}), ((), {}), ((err,), {"bogus": 1})):
    try:
        traceback.print_exception(*args, **kwargs)
    except (TypeError, OSError) as x:
        print(type(x).__name__, x)
try:
    traceback.format_exception(err, file=None)
except TypeError as x:
    print("TypeError", x)
