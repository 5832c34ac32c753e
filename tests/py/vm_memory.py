# Running out of heap in the middle of calls raises MemoryError in the frame that asked,
# unwinds the frames above it, and leaves the interpreter usable (the board has 320 KiB).
def deep(n):
    if n == 0:
        return [0] * 100000
    return deep(n - 1)

for depth in [0, 10]:
    try:
        deep(depth)
        print("allocated")
    except MemoryError:
        print("MemoryError at depth", depth)

def build(n):
    try:
        return len([n] * 1000)
    finally:
        print("finally ran")
print(build(3), sum(range(100)))
