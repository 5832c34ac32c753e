# Streams written by CPython's zlib and gzip modules and by the gzip tool, at several levels and
# strategies and in all three containers, inflate to exactly the original bytes.
import zlib

import _zlib_fixtures as fx

original_name = original = None
for name, wanted, wbits in fx.STREAMS:
    if wanted != original_name:
        original_name, original = wanted, None
        original = fx.ORIGINALS[wanted]()
    data = fx.stream(name)
    out = zlib.decompress(data, wbits)
    print(name, len(data), len(out), out == original)
    out = None

text = fx.ORIGINALS["text"]()
z = fx.stream("text.6.z")
# 0 takes the window size from the header.
print(zlib.decompress(z, 0) == text, zlib.decompress(z) == text)
print(zlib.decompress(fx.stream("text.6.raw"), -15) == text)
print(zlib.decompress(fx.stream("text.py.gz"), 31) == text)

# Any readable buffer is accepted; bufsize changes nothing.
print(zlib.decompress(bytearray(z)) == text)
print(zlib.decompress(memoryview(z)[:], 15, 1) == text)
