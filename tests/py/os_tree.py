# os functions on a scratch tree in the script's folder (removed at the end).
import os

tag = "".join("%02x" % b for b in os.urandom(4))
top = "_os_tree_" + tag
os.mkdir(top)
os.mkdir(top + "/sub")
for name, data in (("a.txt", "alpha"), ("b.bin", "bb"), ("sub/c.txt", "")):
    with open(top + "/" + name, "w") as f:
        f.write(data)

print(sorted(os.listdir(top)), os.listdir(top + "/sub"))
print([os.stat(top + "/" + n)[0] & 0xF000 for n in ("a.txt", "b.bin", "sub")])
print([os.stat(top + "/" + n)[6] for n in ("a.txt", "b.bin", "sub/c.txt")])

# Relative paths follow the current directory, and ".." climbs back out.
os.chdir(top)
print(os.getcwd().endswith(top), sorted(os.listdir()))
os.chdir("sub")
print(os.getcwd().endswith(top + "/sub"), os.listdir("."), sorted(os.listdir("..")))
os.chdir("..")
print(os.getcwd().endswith(top))
os.chdir("./sub/../..")
print(top in os.listdir())

# Renames: a new name, onto an existing file (replaced), into a directory.
os.rename(top + "/a.txt", top + "/a2.txt")
os.rename(top + "/a2.txt", top + "/b.bin")
print(sorted(os.listdir(top)), open(top + "/b.bin").read())
os.rename(top + "/b.bin", top + "/sub/moved.txt")
print(sorted(os.listdir(top + "/sub")))

# Errors carry the errno CPython reports.
def err(label, fn, *args):
    try:
        fn(*args)
        print(label, "no error")
    except OSError as e:
        print(label, e.errno)

err("stat", os.stat, top + "/missing")
err("remove", os.remove, top + "/missing")
err("mkdir", os.mkdir, top + "/sub")
err("rmdir non-empty", os.rmdir, top + "/sub")
err("remove dir", os.remove, top + "/sub")
err("listdir", os.listdir, top + "/missing")
err("chdir", os.chdir, top + "/missing")
err("rename", os.rename, top + "/missing", top + "/x")
err("open dir", open, top + "/sub", "w")
# A refused chdir leaves the current directory as it was.
print(top in os.listdir())
print(os.sep, len(os.urandom(16)), os.urandom(0))

for name in ("sub/c.txt", "sub/moved.txt"):
    os.remove(top + "/" + name)
os.rmdir(top + "/sub")
os.rmdir(top)
print(top in os.listdir("."))
