# json.loads of well-formed documents: every value kind, escapes, numbers, nesting and the
# readable buffers it accepts.
import json

def show(v):
    # Plain dicts are printed with their keys sorted: their iteration order is not insertion order.
    if isinstance(v, dict):
        return "{" + ", ".join(repr(k) + ": " + show(v[k]) for k in sorted(v)) + "}"
    if isinstance(v, list):
        return "[" + ", ".join(show(x) for x in v) + "]"
    return repr(v)

for text in ['null', 'true', 'false', '0', '-0', '42', '-17', '123456789012345678901234567890',
             '-98765432109876543210', '1.5', '-2.25', '1e3', '2E-2', '1.5e+2', '""', '"abc"',
             '"\\"\\\\\\/\\b\\f\\n\\r\\t"', '"\\u0041\\u00e9\\u20ac"', '"caf\u00e9"',
             '"\\ud83d\\ude00"', '[]', '{}', '[1, "two", 3.5, null, true, false]',
             '{"a": 1, "b": [1, 2, {"c": null}], "d": {"e": {}}}', ' \t\n\r [ 1 ] \n ',
             '[[[[[]]]]]', '[{"k": [{"k": []}]}]']:
    print(show(json.loads(text)))

v = json.loads('"\\u00e9"')
print(len(v), len(v.encode()), len(json.loads('"\\ud83d\\ude00"')))
print(len(json.loads('"\\ud83dx"')))

print(show(json.loads(b'{"k": [1, 2]}')), show(json.loads(bytearray(b'[true]'))))
print(len(json.loads("[" * 400 + "]" * 400)))

big = json.loads("[" + ", ".join(str(i) for i in range(300)) + "]")
print(len(big), sum(big))
print(show(json.loads('{"dup": 1, "dup": 2}')))

for bad in ['', '   ', '[1', '{"a": 1', 'nul', 'tru', 'fals', '+1', '[1] x', '"abc', ']', '}', 'x']:
    try:
        json.loads(bad)
    except ValueError:
        print("ValueError", repr(bad))
try:
    json.loads(5)
except TypeError:
    print("TypeError")
