# zlib.decompress where this firmware has its own behaviour: the result is a bytearray, the
# errors are ValueError(status) (-3 malformed, -4 check mismatch, -5 reference before the
# start), wbits only picks the container, and the gzip length word is not compared.
import zlib

HELLO = b"hello hello hello hello"
HELLO_Z = b"x\x9c\xcbH\xcd\xc9\xc9W\xc8@'\x01h\x03\x08\xb1"
HELLO_GZ = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcbH\xcd\xc9\xc9W\xc8@'\x01\xe3Q=\x8d\x17\x00\x00\x00"
HELLO_RAW = HELLO_Z[2:-4]


def status(data, *args):
    try:
        out = zlib.decompress(data, *args)
    except ValueError as e:
        return e.args
    return out


r = zlib.decompress(HELLO_Z)
print(type(r).__name__, len(r), r == HELLO)
r.append(33)
print(r)

# Empty results: the zlib form of no data, and one empty stored block.
print(status(b"x\x9c\x03\x00\x00\x00\x00\x01"), status(b"\x01\x00\x00\xff\xff", -15))

# wbits picks the container only.
print([status(HELLO_Z, w) == HELLO for w in (0, 1, 9, 15)])
print([status(HELLO_GZ, w) == HELLO for w in (16, 25, 31, 47)])
print([status(HELLO_RAW, w) == HELLO for w in (-1, -9, -15, -100)])
print(status(HELLO_GZ, 0), status(HELLO_Z, 31), status(HELLO_GZ, -15))

# Headers: method, window field, preset dictionary, check value.
for head in (b"\x77\x9c", b"\x88\x98", b"\x78\xbb", b"\x78\x9d", b"\x78", b""):
    print(head, status(head + HELLO_Z[2:]))
gz = bytearray(HELLO_GZ)
gz[3] = 0x20  # a reserved flag
print(status(bytes(gz), 31), status(HELLO_GZ[:9], 31), status(b"\x1f\x8b\x08\x08" + bytes(6) + b"name", 31))

# Trailers: any changed byte of the zlib check or the gzip CRC is a mismatch; the gzip
# length word is read but not compared.
print([status(HELLO_Z[:i] + bytes([HELLO_Z[i] ^ 1]) + HELLO_Z[i + 1:]) for i in range(len(HELLO_Z) - 4, len(HELLO_Z))])
print(status(HELLO_GZ[:-8] + b"\x00\x00\x00\x00" + HELLO_GZ[-4:], 31))
print(status(HELLO_GZ[:-4] + b"\x99\x99\x99\x99", 31) == HELLO, status(HELLO_GZ[:-2], 31))

# Every truncation of a stream is malformed data.
print(set(status(HELLO_Z[:n]) for n in range(len(HELLO_Z))))
print(set(status(HELLO_GZ[:n], 31) for n in range(len(HELLO_GZ))))

# Damaged DEFLATE data: block type 3, a stored length whose complement does not match, a
# reference before the first byte (length code 257, distance 1 with no output yet), and one
# reaching two back after a single literal.
print(status(b"\x07\x00", -15), status(b"\x01\x05\x00\x00\x00hello", -15))
print(status(b"\x03\x02\x00", -15), status(b"K\x04B\x00", -15))

# A large expansion: 60000 bytes from 81, returned whole.
big = b"x\xda\xed\xc11\x01\x00\x00\x00\xc2\xa0\xf5Om\r\x0f\xa0\x00" + bytes(55) + b"\x00\x00\xbe\x0c\xea`\x00\x01"
r = zlib.decompress(big)
print(len(big), len(r), r == bytes(60000))
r = None

for bad in ((123,), (HELLO_Z, 15, 0, 1)):
    try:
        zlib.decompress(*bad)
    except TypeError:
        print("TypeError")
try:
    zlib.decompress(HELLO_Z, wbits=15)
except TypeError:
    print("TypeError")
