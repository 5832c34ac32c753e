# Argument parsing of native functions: keywords against their specification tables, and
# the self check of a native method called through its class.
tests = [
    lambda: print(1, foo=2),
    lambda: (5).to_bytes(1, length=2),
    lambda: (5).to_bytes(1, "big", 3),
    lambda: int.from_bytes(),
    lambda: int.from_bytes(b"\x01", "big", True),
    lambda: (5).to_bytes(1, "big", signed=True, extra=1),
    lambda: str.upper(3),
    lambda: int.bit_length("x"),
]
for t in tests:
    try:
        print(t())
    except TypeError as e:
        print("TypeError:", e)
print((258).to_bytes(2, "big"), int.from_bytes(b"\x01\x02", "little"))
