# displayio.Bitmap: depth chosen from value_count, the storage layout seen through the buffer
# interface (word-aligned rows, first value in the high bits), item access, fill, errors, deinit.
import displayio


def attempt(f):
    try:
        print(f())
    except Exception as e:
        print(type(e).__name__, e)


for count in (1, 2, 3, 4, 5, 16, 17, 256, 257, 65536):
    b = displayio.Bitmap(3, 2, count)
    print(count, b.bits_per_value, len(bytes(b)))

# 1 bit, 9 wide: one word per row; value 8 is bit 7 of byte 1, (0, 1) is bit 7 of byte 4.
b = displayio.Bitmap(9, 2, 2)
b[8] = 1
b[0, 1] = 1
print(bytes(b).hex(), b[8, 0], b[9], b[1, 1])
b = displayio.Bitmap(9, 1, 2)
b[1] = 1
print(bytes(b).hex())
# 2 and 4 bits: values packed from the most significant end of each byte.
b = displayio.Bitmap(5, 1, 4)
for x in range(5):
    b[x] = x % 4
print(bytes(b).hex(), [b[x] for x in range(5)])
b = displayio.Bitmap(3, 1, 16)
b[0], b[1], b[2] = 1, 15, 7
print(bytes(b).hex(), [b[x] for x in range(3)])
# 8 and 16 bits: bytes and little-endian halfwords.
b = displayio.Bitmap(2, 2, 256)
b[1, 1] = 0xAB
print(bytes(b).hex())
b = displayio.Bitmap(3, 1, 65536)
b[0, 0] = 0x1234
b[2, 0] = 0xFFFF
print(bytes(b).hex(), memoryview(b)[0], memoryview(b)[2], len(memoryview(b)))

# Linear index: x = i mod width, y = i div width; tuple and list indexes.
b = displayio.Bitmap(10, 10, 256)
b[23] = 99
print(b[3, 2], b[[3, 2]], b[(3, 2)])

# fill at every depth, then one value changed.
for count in (2, 4, 16, 256, 65536):
    b = displayio.Bitmap(5, 2, count)
    b.fill(count - 1)
    b[4, 1] = 0
    print(count, bytes(b).hex(), b[3, 1], b[4, 1])

# Writes through the buffer interface show up in item access; dirty() takes any rectangle.
b = displayio.Bitmap(4, 1, 256)
memoryview(b)[2] = 7
b.dirty()
b.dirty(5, 5, 2, 2)
b.dirty(x1=1, y2=1)
print(b[2], b[2, 0])

b = displayio.Bitmap(4, 3, 4)
attempt(lambda: displayio.Bitmap(32768, 1, 2))
attempt(lambda: displayio.Bitmap(1, -1, 2))
attempt(lambda: displayio.Bitmap(1, 1, 0))
attempt(lambda: displayio.Bitmap(1, 1, 65537))
attempt(lambda: displayio.Bitmap(1, 1))
attempt(lambda: b[12])
attempt(lambda: b[-1])
attempt(lambda: b[4, 0])
attempt(lambda: b[0, 3])
attempt(lambda: b[-1, 0])
attempt(lambda: b[1, 2, 3])
attempt(lambda: b[0:2])
attempt(lambda: b.fill(4))
attempt(lambda: b.fill(-1))


def store(i, v):
    b[i] = v


def delete():
    del b[0]


attempt(lambda: store(0, 4))
attempt(lambda: store((0, 0), -1))
attempt(lambda: store(slice(0, 1), 1))
attempt(delete)
print(displayio.Bitmap(0, 0, 2).width, len(bytes(displayio.Bitmap(0, 5, 2))))

b.deinit()
b.deinit()
attempt(lambda: b.width)
attempt(lambda: b[0])
attempt(lambda: b.fill(0))
attempt(lambda: b.dirty())
attempt(lambda: bytes(b))
