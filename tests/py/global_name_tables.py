# Global and builtin names read through one site while the namespaces change under it: the
# globals table grows and moves its names, a name is deleted and stored again, another name
# takes its slot, and the same code runs against other globals dictionaries.

G = "first"


def read_g():
    return G


print(read_g(), read_g())
for i in range(40):  # the globals table grows past several sizes
    globals()["filler%d" % i] = i
print(read_g(), filler39)
del G
try:
    read_g()
except NameError:
    print("NameError")
globals()["late"] = "takes a freed slot"
G = "again"
print(read_g(), late)
for i in range(40):
    del globals()["filler%d" % i]
print(read_g())

# The same code with globals of its own: each run sees its own namespace's names.
src = "def f():\n    return (N, len('ab'))\nr = f()"
spaces = [{"N": i} for i in range(4)]
spaces[2]["len"] = lambda s: "own len"
for ns in spaces + spaces:
    exec(src, ns)
    print(ns["r"])
spaces[0]["N"] = "changed"
del spaces[2]["len"]
for ns in spaces[:3]:
    print(ns["f"]())


# A name deleted from a small namespace and other names stored in its place.
for other in ("M", "P", "Q", "a_longer_name", "z"):
    ns = {"N": "n"}
    exec("def f():\n    return N", ns)
    first = ns["f"]()
    del ns["N"]
    ns[other] = "other"
    try:
        print(first, ns["f"]())
    except NameError:
        print(first, "NameError")


# Names in a class body, which has a namespace of its own in front of the globals.
class C:
    G = "class G"
    seen = (G, read_g())
    del G
    after = G


print(C.seen, C.after)
