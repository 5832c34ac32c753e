# Subclasses of list and set: in-place operators update the instance itself.


class L(list):
    pass


class S(set):
    pass


def show_list(op, rhs):
    l = L([1, 2])
    m = l
    if op == "+=":
        l += rhs
    else:
        l *= rhs
    print(op, m is l, type(l).__name__, m)


show_list("+=", [3])
show_list("+=", (4, 5))
show_list("+=", L([6]))
show_list("*=", 2)
show_list("*=", 0)


def show_set(op, rhs):
    s = S({1, 2, 3})
    t = s
    if op == "|=":
        s |= rhs
    elif op == "&=":
        s &= rhs
    elif op == "-=":
        s -= rhs
    else:
        s ^= rhs
    print(op, t is s, type(s).__name__, sorted(t))


for op in ("|=", "&=", "-=", "^="):
    show_set(op, {2, 5})
    show_set(op, S({3, 6}))

# The plain operators still make new plain containers.
l = L([1])
print(type(l + [2]).__name__, type(l * 2).__name__, l)
s = S({1})
print(type(s | {2}).__name__, sorted(s))


# A subclass's own in-place addition wins over the native one.
class Acc(list):
    def __iadd__(self, other):
        self.append(("added", other))
        return self


a = Acc()
b = a
a += 5
print(a is b, a)


# An instance attribute survives an in-place update.
l = L([1])
l.tag = "kept"
l += [2]
print(l.tag, l)
