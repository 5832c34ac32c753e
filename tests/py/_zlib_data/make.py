#!/usr/bin/env python3
# Writes the compressed streams of the zlib suite: CPython's zlib at several levels and
# strategies (zlib and raw containers), its gzip module, and the gzip tool at three levels.
# Run from anywhere; the files land beside this script.
import gzip
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import _zlib_fixtures as fx  # noqa: E402


def deflate(data, level=6, wbits=15, strategy=zlib.Z_DEFAULT_STRATEGY, memlevel=8):
    c = zlib.compressobj(level, zlib.DEFLATED, wbits, memlevel, strategy)
    return c.compress(data) + c.flush()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


for name in fx.NAMES:
    data = fx.ORIGINALS[name]()
    for level in fx.LEVELS[name]:
        write("%s.%d.z" % (name, level), deflate(data, level))
        write("%s.%d.raw" % (name, level), deflate(data, level, -15))
    write("%s.fixed.raw" % name, deflate(data, 6, -15, zlib.Z_FIXED))
    write("%s.rle.z" % name, deflate(data, 9, 15, zlib.Z_RLE))
    write("%s.py.gz" % name, gzip.compress(data, 6, mtime=0))
    # The tool keeps the file's name in the header.
    src = os.path.join(HERE, name)
    with open(src, "wb") as f:
        f.write(data)
    for level in (1, 6, 9):
        out = subprocess.run(["gzip", "-c", "-%d" % level, src], stdout=subprocess.PIPE, check=True).stdout
        write("%s.tool%d.gz" % (name, level), out)
    os.remove(src)

write("text.small_window.z", deflate(fx.ORIGINALS["text"](), 9, 9, memlevel=1))

# Every optional gzip header field: extra data, name, comment and the header's own CRC.
data = fx.ORIGINALS["mixed"]()
head = bytes([0x1F, 0x8B, 8, 0x02 | 0x04 | 0x08 | 0x10]) + struct.pack("<I", 0) + b"\x00\x03"
head += struct.pack("<H", 6) + b"AB\x02\x00xy" + b"mixed.bin\x00" + b"a comment\x00"
head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
tail = struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)
write("mixed.headers.gz", head + deflate(data, 6, -15) + tail)
