# json.dumps and json.dump of the common value types, separators and the errors for values
# JSON cannot hold.
import io
import json
from collections import OrderedDict

for v in [None, True, False, 0, -17, 123456789, 2**70, -(2**65), 1.0, -0.5, 2.25, 1e20, 1e-5,
          "", "plain", 'q"uote', "back\\slash", "ctl\x01\x1f", [], (), {},
          [1, [2, [3, []]]], (1, (2,)), {"a": [1, 2.5, None, True]}, {"k": {"n": {}}}]:
    print(json.dumps(v))

od = OrderedDict([("z", 1), ("a", [True, False]), ("m", {"x": None})])
print(json.dumps(od))
print(json.dumps(od, separators=(",", ":")))
print(json.dumps(od, separators=[" , ", " : "]))
print(json.dumps([1, 2], separators=("", "")))

# Non-string keys are written as strings.
print(json.dumps({1: "one"}), json.dumps({None: 0}), json.dumps({True: 0}), json.dumps({2.5: 0}))

s = io.StringIO()
json.dump(od, s)
json.dump([1, "two"], s, separators=(",", ":"))
print(s.getvalue())

for bad in [b"x", {1, 2}, object(), [1, {"k": b"y"}], {"k": bytearray(2)}]:
    try:
        json.dumps(bad)
    except TypeError:
        print("TypeError", type(bad).__name__)

for sep in [(",", ":", "x"), (",",)]:
    try:
        json.dumps([1], separators=sep)
    except ValueError:
        print("ValueError", len(sep))

try:
    json.dumps([1], separators=(1, ":"))
except TypeError:
    print("TypeError separator")

# A list holding itself ends in a clean error (the depth guard, or the text outgrowing the heap).
loop = []
loop.append(loop)
try:
    json.dumps(loop)
except (RuntimeError, MemoryError, ValueError):
    print("too deep")

# control characters: the short escapes where JSON has them, \u00XX for the rest
print(json.dumps("a\nb\rc\td\x01e\x1f\"\\"))
print(json.dumps({"k\n": ["\t", "x\x1b"]}))
