# Where this system's strings deliberately differ: ASCII-only case and classes, centring with
# the odd space on the right, step-1 slices only, and its own error messages.
print("é".upper(), "ÀB".lower(), "é".isalpha(), "½".isdigit(), "ÉA".isupper())
for w in [5, 6, 2, 0, -1]:
    print(repr("ab".center(w)), repr("abc".center(w)), repr("é".center(w)))
for e in ['"abc"[::2]', 'b"abc"[::-1]', '"abc"[3]', '"abc"[-4]', '"abc"["x"]', '"a".find(1)', '"a" + 1',
          '1 in "a"', '",".join(["a", 1])', 'b",".join([b"a", "b"])', '"a".split("")', '"a".rpartition("")',
          '"abc".index("z")', '"a b".rsplit(None, 1)', 'bytes("abc")', 'bytes(-1)', 'bytes([256])',
          'bytes(1, 2)', 'bytes.fromhex("0g")', 'bytes.fromhex("a")', 'str(b"\\xff", "utf-8")', 'b"a" + "b"',
          '"%c" % 0x110000', '"%c" % -1', '"{:c}".format(0x110000)', '"%c" % 0x10ffff == chr(0x10ffff)',
          '"%s %s" % ("a",)', '"%d" % (1, 2)', '"%(a)s" % (1,)', '"%(a" % {"a": 1}', '"%" % ()', '"%y" % 1', '"%c" % "ab"',
          '"{0}{}".format(1, 2)', '"{}{0}".format(1, 2)', '"{:s}".format(3)', '"{".format(1)', '"}".format(1)',
          '"{2}".format(1)', '"{!x}".format(1)', '"{!r.}".format(1)', '"{:=5}".format("x")', '"{:+s}".format("x")',
          '"{:+c}".format(65)', '"{:q}".format(1.5)', '"{:5kk}".format(1)', '"{a.b}".format(a=1)', '"{k}".format(j=1)']:
    try:
        r = eval(e)
        print("ok", e, r)
    except Exception as exc:
        print(type(exc).__name__, exc)
print(bytes.fromhex("0a 0B"), b"".hex(), bytes.fromhex(""), b"\x01\xff".hex(), b"\x01\xff".hex(":"))
