# Where this system's integers deliberately differ: its messages, hashes that keep the low
# machine word, and floats that are single precision.
for e in ("(2 ** 40) // 0", "(2 ** 40) % 0", "divmod(2 ** 40, 0)", "(2 ** 40) / 0", "(2 ** 40) << -1",
          "1 << (2 ** 40)", "int(float('nan'))", "int(float('inf'))", "int(float('-inf'))", "int([])",
          "(256).to_bytes(1, 'big')", "(2 ** 64).to_bytes(8, 'big')", "(-1).to_bytes(-1, 'big')",
          "int.from_bytes(b'1', 'middle')", "int.from_bytes(b'1', 'big', signed=True)"):
    try:
        eval(e)
        print("no error", e)
    except Exception as exc:
        print(type(exc).__name__, exc)
print(hash(2 ** 40), hash(2 ** 40 + 7), hash(-(2 ** 40) - 7), hash(2 ** 31), hash(2 ** 30) == hash(2 ** 30 + 2 ** 64))
print(int(2.0 ** 66), int(-(2.0 ** 66) * 1.5), int(2.0 ** 24 + 1.0), int(2.0 ** 30), int(-(2.0 ** 30)))
print((2 ** 100) ** -1 > 0, 2 ** 100 / 2 ** 99)
