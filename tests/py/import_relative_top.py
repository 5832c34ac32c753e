# A relative import in a top-level module cannot climb out of it.
try:
    from . import anything
except ImportError as e:
    print("ImportError:", e)
import usys, sys
print(usys is sys)
