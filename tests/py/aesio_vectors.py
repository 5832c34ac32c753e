# AES against the published test vectors: FIPS-197 appendix C (one block, each key size) and
# NIST SP 800-38A F.1, F.2 and F.5 (ECB, CBC and CTR, each key size), both directions.
import aesio

h = bytes.fromhex


def run(key, mode, iv, src, encrypt, pieces=1):
    a = aesio.AES(key, mode, iv)
    out = bytearray()
    step = len(src) // pieces
    for i in range(0, len(src), step):
        buf = bytearray(step)
        (a.encrypt_into if encrypt else a.decrypt_into)(src[i:i + step], buf)
        out += buf
    return out.hex()


pt = h("00112233445566778899aabbccddeeff")
for n in (16, 24, 32):
    key = bytes(range(n))
    ct = bytearray(16)
    aesio.AES(key).encrypt_into(pt, ct)
    back = bytearray(16)
    aesio.AES(key).decrypt_into(ct, back)
    print("C", n * 8, ct.hex(), back == pt)

KEYS = (
    (128, h("2b7e151628aed2a6abf7158809cf4f3c")),
    (192, h("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b")),
    (256, h("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")),
)
PLAIN = h("6bc1bee22e409f96e93d7e117393172a" "ae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52ef" "f69f2445df4f9b17ad2b417be66c3710")
CBC_IV = h("000102030405060708090a0b0c0d0e0f")
CTR_IV = h("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")

for bits, key in KEYS:
    ecb = run(key, aesio.MODE_ECB, None, PLAIN, True, 4)
    print("ECB", bits, ecb, run(key, aesio.MODE_ECB, None, h(ecb), False, 4) == PLAIN.hex())
    cbc = run(key, aesio.MODE_CBC, CBC_IV, PLAIN, True)
    print("CBC", bits, cbc, run(key, aesio.MODE_CBC, CBC_IV, h(cbc), False, 4) == PLAIN.hex())
    ctr = run(key, aesio.MODE_CTR, CTR_IV, PLAIN, True)
    print("CTR", bits, ctr, run(key, aesio.MODE_CTR, CTR_IV, h(ctr), False) == PLAIN.hex())
