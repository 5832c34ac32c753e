# complex: construction, printing, arithmetic with mixed operands, errors.
print(complex(), complex(1, 2), complex(0, -2), complex(2), complex("1+2j"), complex("3j"))
print(complex(1j, 1j), complex(1, 1j), (1 + 2j).real, (1 + 2j).imag)
a = 1 + 2j
b = 3 - 1j
print(a + b, a - b, a * b, a / 2, 2 - 1j, 2.5 * 1j, -a, +a, abs(3 + 4j))
print(a == complex(1, 2), a != b, 0j ** 0, 0j ** 2, hash(complex(2, 0)) == hash(2), bool(0j), bool(1j))
for bad in (lambda: a / 0, lambda: a // 1, lambda: 0j ** -1, lambda: 1j < 2j, lambda: complex("abc"), lambda: complex("1", 2)):
    try:
        bad()
    except (ZeroDivisionError, TypeError, ValueError) as e:
        print(type(e).__name__)
