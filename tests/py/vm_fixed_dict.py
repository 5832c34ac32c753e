# Names stored into a read-only dictionary: exec with a built-in module's table as its
# namespace must not write it; assignments to builtins go to its override dictionary.
import builtins
for src in ["y = 5", "del print", "global z\nz = 1"]:
    try:
        exec(src, builtins.__dict__)
        print(repr(src), "stored")
    except TypeError as e:
        print(repr(src), "TypeError", e.args)
print(hasattr(builtins, "y"), print is not None)

d = {}
exec("y = 5", d)
print(d["y"])

builtins.shared_name = 3
def read_it():
    return shared_name
print(read_it())
del builtins.shared_name
try:
    read_it()
except NameError:
    print("gone")
try:
    del builtins.shared_name
except KeyError:
    print("KeyError")
