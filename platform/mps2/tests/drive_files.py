# Files on the board's drive: write, append, list, read back, rename and remove, leaving the
# drive as it was.
import os

top = "_drive_files"
os.mkdir(top)
os.mkdir(top + "/sub")
with open(top + "/a.txt", "w") as f:
    print(f.write("line one\n"), f.write("two"))
with open(top + "/a.txt", "a") as f:
    f.write("\nthree\n")
with open(top + "/sub/b.bin", "wb") as f:
    f.write(bytes(range(256)) * 8)
print(sorted(os.listdir(top)), os.listdir(top + "/sub"))
with open(top + "/a.txt") as f:
    print(f.readlines())
with open(top + "/sub/b.bin", "rb") as f:
    data = f.read()
    print(len(data), data[255], data[256], data[-1])
print(os.stat(top + "/sub/b.bin")[6])
os.rename(top + "/a.txt", top + "/c.txt")
print(sorted(os.listdir(top)))
try:
    open(top + "/a.txt")
except OSError as e:
    print("gone", e.errno == 2)
os.remove(top + "/c.txt")
os.remove(top + "/sub/b.bin")
os.rmdir(top + "/sub")
os.rmdir(top)
print(top in os.listdir("."))
