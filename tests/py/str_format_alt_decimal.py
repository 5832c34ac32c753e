# The alternate form "#" of a format field adds a prefix in bases 2, 8 and 16 and nothing to a
# decimal number, whatever the fill and alignment.
cases = ["{:0>#08}", "{: =#8_}", "{:=+#12_}", "{:*=#10d}", "{:#d}", "{:#08d}", "{:<#6}",
         "{:0>#08x}", "{:=#010b}", "{:*^#9o}", "{:#X}"]
for spec in cases:
    print(spec, repr(spec.format(7)), repr(spec.format(-42)))
