# from ... import * takes the names of a module; a replaced __import__ that returns something
# else is refused instead of being read as a module.
import builtins
real = builtins.__import__
builtins.__import__ = lambda *a: 5
try:
    from os import *
except TypeError as e:
    print("TypeError", e)
builtins.__import__ = real
from os import *
print(callable(listdir))
