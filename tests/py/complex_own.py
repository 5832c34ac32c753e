# Where complex printing deliberately differs: a zero real part of either sign prints alone.
print(complex(-0.0, 1), complex(0.0, -1.5))
z = 1j ** 2
print(abs(z.real + 1) < 1e-6, abs(z.imag) < 1e-6)
