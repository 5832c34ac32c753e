# Results whose size would not fit a machine word raise MemoryError instead of wrapping
# around to a small buffer that the text is then written past.
def attempt(make):
    try:
        make()
        print("made")
    except MemoryError:
        print("MemoryError")


attempt(lambda: "a".center(2**30 + 1, "\U0001F600"))
attempt(lambda: "ab".rjust(2**31 - 1, "\u00e9"))
# (On a small heap the texts themselves may not fit: the answer is the same.)
attempt(lambda: ("x" * 65536).replace("x", "x" * 65536))
attempt(lambda: ("x" * 65536).replace("x", "y" * 65537, 65535))
