# The built-in functions against CPython where they agree.
print(abs(-3), abs(2.5), all([]), any([]), all([1, 2]), any([0, None]))
print(bin(10), bin(-3), hex(255), hex(-1), oct(64), chr(0x263A), ord("a"), ord(b"z"))
print(divmod(17, 5), divmod(-17, 5), pow(2, 10), pow(2, -1))
print(max([3, 1, 2]), max(1, 3, 3.0), min("bca"), max([], default=0), min([4, 5], key=lambda v: -v))
print(round(2.5), round(3.5), round(-2.5), round(25, -1), round(35, -1), round(7, 2), round(1.2345, 2))
print(sorted([3, 1, 2]), sorted("cab", reverse=True), sorted([(1, "b"), (0, "c")], key=lambda t: t[1]))
print(sum([1, 2, 3]), sum([[1], [2]], []), sum(range(10), 5))
print(callable(len), callable(3), callable(lambda: 0))
class O:
    pass
o = O()
setattr(o, "a", 5)
print(getattr(o, "a"), getattr(o, "b", "dflt"), hasattr(o, "a"), hasattr(o, "b"))
delattr(o, "a")
print(hasattr(o, "a"))
print(len("héllo"), len([1, 2]), len({1: 2}), repr("a'b"), repr([1, "x"]))
it = iter([1, 2])
print(next(it), next(it))
try:
    next(it)
except StopIteration as e:
    print("StopIteration", e.args)
print(eval("1 + 2 * 3"), eval("x * 2", {"x": 21}))
g = {}
exec("y = 5\ndef f(): return y + 1", g)
print(g["y"], g["f"]())
code = compile("z = 10", "<test>", "exec")
exec(code, g)
print(g["z"])
print(isinstance(True, int), issubclass(bool, int), isinstance([], (dict, list)))
print(type(3) is int, type("s") is str, type(type) is type)
for bad in (lambda: chr(0x110000), lambda: ord("ab"), lambda: max([]), lambda: sorted([3, 1], None)):
    try:
        bad()
    except (ValueError, TypeError) as e:
        print(type(e).__name__)
print(globals() is globals(), "o" in dir())
print(id(o) == id(o), hash(1) == hash(1.0))
