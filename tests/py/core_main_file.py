# The running program finds its own file through __file__.
import os

print(type(__file__).__name__, __file__.rsplit("/", 1)[-1].split(".")[0], "__file__" in globals())
print(os.stat(__file__)[6] > 0)
