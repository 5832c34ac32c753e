# enumerate counts on past the small-integer range instead of wrapping.
e = enumerate("abc", 2**30 - 1)
print(list(e))
print(list(enumerate("xy", 2**40)))
