# hashlib where this firmware differs from CPython: only "sha1" and "sha256", spelled exactly.
import hashlib

for name in ("SHA256", "Sha1", "md5", "sha512", "sha-256", ""):
    try:
        hashlib.new(name)
    except ValueError as e:
        print(repr(name), e)
h = hashlib.new("sha256")
try:
    h.digest_size = 5
except AttributeError:
    print("AttributeError")
print(h.digest_size, len(h.digest()))
