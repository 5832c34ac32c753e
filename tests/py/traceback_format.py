# traceback.format_exception and print_exception against CPython. CPython also quotes source
# lines (indented by four spaces); those are left out of the comparison, and so are the console
# line ends ("\r\n") of the board's text and the script's name.
import io
import traceback


def show(text):
    for line in text.replace("\r", "").split("\n"):
        if line.startswith('  File "'):
            # Scripts are named by their full path in CPython and "<stdin>" when the board
            # receives them over the console: compare the lines and functions only.
            line = '  File "script"' + line[8:].split('"', 1)[1]
        if not line.startswith("    "):
            print(line)


def inner(n):
    if n == 0:
        raise ValueError("bad value")
    inner(n - 1)


def outer():
    inner(2)


try:
    outer()
except ValueError as e:
    err = e

show("".join(traceback.format_exception(err)))
for limit in (None, 1, 2, 10):
    show("".join(traceback.format_exception(err, limit=limit)))
show("".join(traceback.format_exception(None, err, err.__traceback__)))
show("".join(traceback.format_exception(type(err), err, err.__traceback__, 2)))

s = io.StringIO()
traceback.print_exception(err, file=s)
show(s.getvalue())
s = io.StringIO()
print(traceback.print_exception(type(err), err, err.__traceback__, 1, s))
show(s.getvalue())

# Chains: the context and the cause come first, or are hidden.
try:
    try:
        1 / 0
    except ZeroDivisionError:
        raise RuntimeError("while handling")
except RuntimeError as e:
    chained = e
try:
    try:
        raise ValueError("no int")
    except ValueError as v:
        raise OSError("io") from v
except OSError as e:
    caused = e
for e in (chained, caused):
    show("".join(traceback.format_exception(e)))
    show("".join(traceback.format_exception(e, chain=False)))
# Hiding the chain lasts only for the call.
print(chained.__context__ is not None, caused.__cause__ is not None)
show("".join(traceback.format_exception(caused, limit=1)))

# A stream that fails part way leaves the exception as it was.
before = traceback.format_exception(err)
s = io.StringIO()
s.close()
try:
    traceback.print_exception(err, file=s, chain=False)
except ValueError:
    print("ValueError")
print(traceback.format_exception(err) == before)

# An exception that was never raised has no traceback.
show("".join(traceback.format_exception(TypeError("fresh"))))
show("".join(traceback.format_exception(KeyboardInterrupt("stop"))))

for bad in ((1,), (ValueError,), ("text",)):
    try:
        traceback.format_exception(*bad)
    except TypeError:
        print("TypeError")
