# Strings that live in read-only storage (sys.version, the empty bytes) hashed and compared
# where a heap string would keep its hash.
import sys

for order in (sys.version, b"".decode(), "big"):
    try:
        print(int.from_bytes(b"\x01\x02", order))
    except ValueError:
        print("ValueError")
d = {sys.version: 1, b"": 2}
print(d[sys.version], d[b""], sys.version in {sys.version}, hash(sys.version) == hash(sys.version[:]))
print(b"" == bytes(), {b"": 0} == {bytes(0): 0}, sys.version == "".join([sys.version]))
