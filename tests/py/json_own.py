# This system's own json behaviour: the lenient reader, its messages, load() leaving the rest
# of a stream for the next call, the readinto path, and text written without escaping.
import io
import json

# Commas and colons count as white space; either bracket closes the innermost container.
for text in ['[1 2 3]', '[1,,2,]', '[1, 2}', '{"a" 1 "b" 2}', '{"a": [1, 2], "b": {"c" 3]}',
             '{1: 2}', '{null: 1}', '[1]\x0c', '[1]\x00junk', '-0', '1e3']:
    v = json.loads(text)
    print(repr(text), sorted(v.items()) if isinstance(v, dict) else v)

for text in ['', '   ', '[1', 'nul', 'nulx', '+1', '.5', '[1] x', '[1,\x0c2]', '{[1]: 2}', '{{}: 2}',
             ']', '"\x00"', '"ab', '"ab\\', '-', '1-2', '1.5e', b'"\xff"']:
    try:
        print(repr(text), json.loads(text))
    except ValueError as e:
        print(repr(text), type(e).__name__, e)

for bad in [5, None, [1]]:
    try:
        json.loads(bad)
    except TypeError as e:
        print("TypeError", e)

# A lone surrogate escape stays one character; a zero byte ends the input.
print(len(json.loads('"\\ud83dx"')), len(json.loads('"\\udc00\\ud800"')))

# load() reads one value and one character past it.
s = io.StringIO('{"a": 1}\n\n[2, 3] 4 "x" true')
print(json.load(s), repr(s.read(1)))
print(json.load(s), json.load(s), json.load(s), json.load(s))
try:
    json.load(s)
except ValueError as e:
    print("end:", e)
print(json.load(io.BytesIO(b'[1, {"k": null}]')))

# Objects with only readinto are read 64 bytes per call (so a value read this way may take
# up to a chunk of what follows it).
class Chunks:
    def __init__(self, data):
        self.data = data
        self.calls = 0

    def readinto(self, buf):
        self.calls += 1
        n = min(len(buf), len(self.data))
        buf[:n] = self.data[:n]
        self.data = self.data[n:]
        return n

r = Chunks(b'[' + b'1, ' * 100 + b'2]  ')
v = json.load(r)
print(len(v), sum(v), r.calls)

class Oversize(Chunks):
    def readinto(self, buf):
        Chunks.readinto(self, buf)
        return 1000

print(json.load(Oversize(b'[7]' + b' ' * 100)))

class NoData:
    def readinto(self, buf):
        return None

class NotInt:
    def readinto(self, buf):
        return "x"

for src in [NoData(), NotInt(), 3, object()]:
    try:
        json.load(src)
    except (OSError, TypeError, AttributeError) as e:
        print(type(e).__name__, e.args[0] if type(e) is OSError else "")

# Writing: UTF-8 text is copied unchanged; floats are written as repr writes them.
print(json.dumps(["caf\u00e9", "\u20ac", float("inf"), 1.5]))
print(json.dumps({1: [None], None: 2}, separators=(",", ":")) in ('{"1":[null],"null":2}', '{"null":2,"1":[null]}'))
for bad in [b"x", {1, 2}, object()]:
    try:
        json.dumps(bad)
    except TypeError as e:
        print("TypeError", e)
for sep in [(",", ":", "x"), 5, (1, ":"), (",", None)]:
    try:
        json.dumps([1], separators=sep)
    except (TypeError, ValueError) as e:
        print(type(e).__name__, e)
for call in [lambda: json.dumps(1, 2), lambda: json.dump(1), lambda: json.dump(1, 2), lambda: json.dumps(1, indent=2)]:
    try:
        call()
    except (TypeError, OSError) as e:
        print(type(e).__name__, e)
