# The warnings module: one global action; by default every warning is printed as
# "Category: message", without CPython's once-per-location filtering.
import warnings


class Custom(Warning):
    pass


warnings.warn("x")
warnings.warn("x")
warnings.warn("future", FutureWarning)
warnings.warn(category=Warning, message="by keyword")
warnings.warn(42)
warnings.warn("own class", Custom)
warnings.simplefilter("ignore")
warnings.warn("never shown")
warnings.simplefilter("always")
warnings.warn("shown again")
warnings.simplefilter("error")
for category in (Warning, FutureWarning, Custom):
    try:
        warnings.warn("raised", category)
    except Warning as w:
        print(type(w).__name__, w.args)
try:
    warnings.warn("x")
except Warning as w:
    print(type(w) is Warning, w.args)

for bad in (ValueError, Exception, 1, "Warning", None):
    try:
        warnings.warn("x", bad)
    except TypeError as e:
        print("TypeError", e)
for action in ("default", "once", "ERROR", ""):
    try:
        warnings.simplefilter(action)
    except ValueError as e:
        print("ValueError", repr(e.args))
warnings.simplefilter("always")
