# with_traceback: sets the traceback (None clears it) and returns the exception itself, also
# for subclasses; the usual re-raise idiom keeps the original traceback.
class AppError(Exception):
    pass


def fail():
    raise KeyError("k")


try:
    fail()
except KeyError as e:
    tb = e.__traceback__

for exc in (ValueError("v"), AppError("a"), OSError("x")):
    r = exc.with_traceback(tb)
    print(type(r).__name__, r is exc, exc.__traceback__ is tb)
    print(exc.with_traceback(None) is exc, exc.__traceback__)

try:
    try:
        fail()
    except KeyError as e:
        raise AppError("wrapped").with_traceback(e.__traceback__)
except AppError as e:
    print("caught", e, e.__traceback__ is not None, type(e.__context__).__name__)

for bad in (5, "tb"):
    try:
        ValueError().with_traceback(bad)
    except TypeError:
        print("TypeError for", type(bad).__name__)
