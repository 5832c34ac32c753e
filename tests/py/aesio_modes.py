# aesio's modes across calls, keying and checks. Expected blocks are built from single ECB
# blocks (themselves checked against the published vectors), so each line prints whether the
# mode did what it should.
import aesio

KEY = bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c")
IV = bytes.fromhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
DATA = bytes(range(100, 164))


def ecb(block, key=KEY):
    out = bytearray(16)
    aesio.AES(key).encrypt_into(block, out)
    return bytes(out)


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def plus(iv, n):
    return ((int.from_bytes(iv, "big") + n) % (1 << 128)).to_bytes(16, "big")


def call(a, src, encrypt=True):
    out = bytearray(len(src))
    (a.encrypt_into if encrypt else a.decrypt_into)(src, out)
    return bytes(out)


print(aesio.MODE_ECB, aesio.MODE_CBC, aesio.MODE_CTR, aesio.block_size, aesio.key_size)

# CBC: one call of 32 bytes equals two of 16; the chain goes on across calls both ways.
one = call(aesio.AES(KEY, aesio.MODE_CBC, IV), DATA[:32])
a = aesio.AES(KEY, aesio.MODE_CBC, IV)
print(one == call(a, DATA[:16]) + call(a, DATA[16:32]))
c1 = ecb(xor(DATA[:16], IV))
print(one[:16] == c1, one[16:] == ecb(xor(DATA[16:32], c1)))
d = aesio.AES(KEY, aesio.MODE_CBC, IV)
print(call(d, one[:16], False) + call(d, one[16:], False) == DATA[:32])
print(call(aesio.AES(KEY, aesio.MODE_CBC, IV), b"", True) == b"")

# CTR: the keystream restarts at every call from the counter block, which advances once per
# 16 bytes begun; so two calls of 10 bytes differ from one of 20.
ks = [ecb(plus(IV, i)) for i in range(5)]
a = aesio.AES(KEY, aesio.MODE_CTR, IV)
print(call(a, DATA[:20]) == xor(DATA[:20], ks[0] + ks[1]))
a = aesio.AES(KEY, aesio.MODE_CTR, IV)
ten = call(a, DATA[:10]) + call(a, DATA[10:20])
print(ten == xor(DATA[:10], ks[0]) + xor(DATA[10:20], ks[1]), ten != xor(DATA[:20], ks[0] + ks[1]))
a = aesio.AES(KEY, aesio.MODE_CTR, IV)
call(a, DATA[:17])
print(call(a, bytes(16)) == ks[2])
a = aesio.AES(KEY, aesio.MODE_CTR, IV)
secret = call(a, DATA)
print(call(aesio.AES(KEY, aesio.MODE_CTR, IV), secret, False) == DATA)
# The counter carries across bytes and wraps at 2^128.
for start in ("000000000000000000000000000000ff", "0000000000000000ffffffffffffffff",
              "ffffffffffffffffffffffffffffffff"):
    iv = bytes.fromhex(start)
    a = aesio.AES(KEY, aesio.MODE_CTR, iv)
    print(call(a, bytes(48)) == ecb(iv) + ecb(plus(iv, 1)) + ecb(plus(iv, 2)))

# In place: source and destination may be the same buffer.
buf = bytearray(DATA[:16])
aesio.AES(KEY).encrypt_into(buf, buf)
print(buf == ecb(DATA[:16]))

# Changing the mode keeps the key schedule and the current IV.
a = aesio.AES(KEY, aesio.MODE_CBC, IV)
c1 = call(a, DATA[:16])
a.mode = aesio.MODE_ECB
print(a.mode, call(a, DATA[16:32]) == ecb(DATA[16:32]))
a.mode = aesio.MODE_CBC
print(a.mode, call(a, DATA[32:48]) == ecb(xor(DATA[32:48], c1)))

# rekey: a fresh context; without an IV the chaining block is all zero.
a = aesio.AES(KEY, aesio.MODE_CBC, IV)
call(a, DATA[:16])
key2 = bytes(range(32))
a.rekey(key2)
print(call(a, DATA[:16]) == ecb(DATA[:16], key2))
a.rekey(KEY, IV)
print(call(a, DATA[:16]) == ecb(xor(DATA[:16], IV)))
a.rekey(key=KEY, IV=IV)
print(call(a, DATA[:16]) == ecb(xor(DATA[:16], IV)))
a = aesio.AES(KEY, aesio.MODE_CTR)
print(call(a, bytes(16)) == ecb(bytes(16)))
# An IV without the buffer protocol is ignored; counter and segment_size are accepted.
a = aesio.AES(KEY, aesio.MODE_CTR, IV=5, counter=7, segment_size=128)
print(call(a, bytes(16)) == ecb(bytes(16)))
a = aesio.AES(key=KEY, mode=aesio.MODE_CTR, IV=bytearray(IV))
print(call(a, bytes(16)) == ks[0])


def err(f, *args):
    try:
        f(*args)
    except Exception as e:
        print(type(e).__name__, e)


for k in (b"", bytes(15), bytes(17), bytes(33)):
    err(aesio.AES, k)
err(aesio.AES, KEY, 3)
err(aesio.AES, KEY, aesio.MODE_CBC, bytes(15))
err(aesio.AES(KEY).rekey, bytes(8))
err(aesio.AES(KEY).rekey, KEY, bytes(17))
a = aesio.AES(KEY)


def set_mode(m):
    a.mode = m


err(set_mode, 4)
print(a.mode)
err(a.encrypt_into, bytes(16), bytearray(15))
err(a.encrypt_into, bytes(15), bytearray(15))
err(a.decrypt_into, bytes(15), bytearray(16))
err(a.encrypt_into, bytes(32), bytearray(32))
a.mode = aesio.MODE_CBC
err(a.encrypt_into, bytes(20), bytearray(20))
err(a.decrypt_into, bytes(8), bytearray(8))
a.mode = aesio.MODE_CTR
err(a.encrypt_into, bytes(16), bytes(16))
