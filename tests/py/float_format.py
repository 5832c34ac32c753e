# Float conversions of % and format, in single precision.
vals = (0.0, 3.14159, -2.5, 1234.5678, 1e-7, 6.02e23, float("inf"), float("-nan"))
for conv in ["%f", "%.2f", "%10.3f", "%-10.1f|", "%+.1f", "% .0f", "%e", "%.3E", "%g", "%.3g", "%G", "%08.2f", "%#.0f" if False else "%.0f"]:
    print(conv, [conv % v for v in vals])
for spec in ["", "f", ".2f", "10.3f", "<10.1f", "^10.2f", "=+10.2f", "010.3f", "e", ".2e", "g", ".10g", "G", "%", ".1%", "n", ",.2f", "8", ".3"]:
    print(repr(spec), [("{:" + spec + "}").format(v) for v in vals])
print("{:08.3f}".format(-3.14159), "{:.0f}".format(2.5), "{:.0f}".format(3.5), "{:.1f}".format(0.05), "%.2f" % 0.125, "{:.3}".format(1.0))
print(str(1e100 * 1e100), repr(-1e-40), 1.0e7, 12345678.0, 0.5e-4, 1.25e-5, 9.999999e-5, 2.0 ** 24, 2.0 ** 25 + 1)
