# SHA-1 and SHA-256 digests of many inputs, compared with CPython's hashlib: every length
# around the 55/56/64-byte padding edges, large inputs, data fed in pieces of every size, and
# each readable buffer type.
import hashlib
from array import array


def data(n, seed=7):
    out = bytearray(n)
    x = seed
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = x >> 16 & 0xFF
    return bytes(out)


blob = data(3000)
for alg in ("sha1", "sha256"):
    h = hashlib.new(alg)
    print(alg, h.digest_size, h.digest().hex())
    for n in list(range(0, 130)) + [191, 192, 193, 1000, 3000]:
        print(n, hashlib.new(alg, blob[:n]).digest().hex())
    print(hashlib.new(alg, b"abc").digest().hex())
    print(hashlib.new(alg, b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").digest().hex())
    print(hashlib.new(alg, b"a" * 100000).digest().hex())

    # Pieces of every size give the one-shot digest; digest() can be taken at any point and
    # again, and the message goes on.
    whole = hashlib.new(alg, blob).digest()
    ok = True
    for step in list(range(1, 70)) + [127, 128, 129, 1000]:
        h = hashlib.new(alg)
        for i in range(0, len(blob), step):
            h.update(blob[i:i + step])
        ok = ok and h.digest() == whole
    print(alg, "pieces", ok)
    h = hashlib.new(alg, b"ab")
    first = h.digest()
    h.update(b"")
    print(h.digest() == first, h.digest() == first)
    h.update(b"c")
    print(h.digest() == hashlib.new(alg, b"abc").digest())

    # Any object with a readable buffer.
    for obj in (bytearray(b"xyz"), memoryview(b"--xyz--")[2:5], array("B", b"xyz")):
        print(type(obj).__name__, hashlib.new(alg, obj).digest() == hashlib.new(alg, b"xyz").digest())
    print(hashlib.new(alg, data=b"xyz").digest() == hashlib.new(alg, b"xyz").digest())
    try:
        hashlib.new(alg).update(12)
    except TypeError:
        print("TypeError")
