"""Programs that use files on a FAT volume mounted at /sd print what CPython prints for the
same program in a host folder, and leave an image that fsck.fat accepts and mtools reads."""
import difflib
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")

# The board side: a RAM disk formatted and mounted at /sd, the program run there, the image
# saved to the host folder afterwards, even when the program fails.
BOARD_PRELUDE = """
import os, storage
class RamDisk:
    def __init__(self, blocks):
        self.blocks = blocks
        self.data = bytearray(blocks * 512)
    def readblocks(self, n, buf):
        buf[:] = self.data[n * 512:n * 512 + len(buf)]
    def writeblocks(self, n, buf):
        self.data[n * 512:n * 512 + len(buf)] = buf
    def ioctl(self, op, arg):
        if op == 4:
            return self.blocks
        if op == 5:
            return 512
        return 0
disk = RamDisk(%d)
storage.VfsFat.mkfs(disk)
storage.mount(storage.VfsFat(disk), "/sd")
os.chdir("/sd")
def program():
%s
try:
    program()
finally:
    os.chdir("/")
    storage.umount("/sd")
    with open("/disk.img", "wb") as f:
        f.write(disk.data)
"""

# Shared by both sides: prints what an operation raised, by errno or type.
HELPERS = """
import os
def attempt(label, fn, *args):
    try:
        print(label, fn(*args))
    except OSError as e:
        print(label, "errno", e.errno)
    except Exception as e:
        print(label, type(e).__name__)
"""


def mtools(*args, image):
    out = subprocess.run([args[0], "-i", image, *args[1:]], capture_output=True, timeout=60, env=MTOOLS_ENV)
    if out.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, out.stderr.decode()))
    return out.stdout


class FilesLikeCPython(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.image = os.path.join(self.dir, "board", "disk.img")

    def run_board(self, body, blocks, heap):
        board_dir = os.path.join(self.dir, "board")
        os.makedirs(os.path.join(board_dir, "sd"))
        script = os.path.join(board_dir, "main.py")
        with open(script, "w") as f:
            f.write(BOARD_PRELUDE % (blocks, textwrap.indent(body, "    ")))
        p = subprocess.run([BINARY, "run", "--heap", heap, script], capture_output=True, timeout=180)
        board = p.stdout.decode().replace("\r\n", "\n")
        self.assertEqual(p.returncode, 0, board + p.stderr.decode())
        return board

    def fsck(self):
        check = subprocess.run(["fsck.fat", "-n", self.image], capture_output=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())

    def compare(self, body, blocks=2048, heap="4M"):
        """Runs body on the board (on /sd) and in CPython (in an empty folder); returns the output."""
        body = HELPERS + textwrap.dedent(body)
        board = self.run_board(body, blocks, heap)
        host_dir = os.path.join(self.dir, "host")
        os.makedirs(host_dir)
        q = subprocess.run([sys.executable, "-c", body], capture_output=True, timeout=180, cwd=host_dir)
        self.assertEqual(q.returncode, 0, q.stderr.decode())
        expected = q.stdout.decode()
        self.assertEqual(board, expected, "".join(difflib.unified_diff(
            expected.splitlines(True), board.splitlines(True), "cpython", "board")))
        self.fsck()
        return board

    def test_a_full_volume_refuses_more_and_stays_sound(self):
        out = self.run_board(HELPERS + textwrap.dedent("""
            with open("keep.txt", "w") as f:
                f.write("kept")
            chunk = bytes(range(256)) * 16
            f = open("fill.bin", "wb")
            try:
                for n in range(1000):
                    f.write(chunk)
            except OSError as e:
                print("full", e.errno)
            attempt("seek to grow", f.seek, 1 << 20)
            f.close()
            size = os.stat("fill.bin")[6]
            with open("fill.bin", "rb") as g:
                print(g.read() == (chunk * 40)[:size], os.statvfs("/sd")[3])
            def another():
                with open("more.txt", "w") as g:
                    g.write("x" * 600)
            attempt("another file", another)
            os.remove("fill.bin")
            with open("after.txt", "w") as g:
                g.write("after" * 1000)
            print(open("keep.txt").read(), len(open("after.txt").read()))
        """), 300, "4M")
        self.assertEqual(out.splitlines(), ["full 28", "seek to grow errno 28", "True 0",
                                            "another file errno 28", "kept 5000"])
        self.fsck()
        self.assertEqual(mtools("mtype", "-b", "::/keep.txt", image=self.image), b"kept")
        self.assertEqual(mtools("mtype", "-b", "::/after.txt", image=self.image), b"after" * 1000)

    def test_positions_reads_and_writes(self):
        self.compare("""
            with open("a.bin", "wb") as f:
                f.write(b"abc")
                print(f.seek(10), f.tell())       # past the end of a file open for writing
                f.write(b"Z")
                print(f.tell(), f.seek(-1, 1), f.read() if False else f.tell())
            with open("a.bin", "rb") as f:
                print(f.read())
                print(f.seek(100), f.tell(), f.read(), f.read(3))  # past the end, reading only
                print(f.seek(-5, 1), f.read(), f.seek(-2, 2), f.read())
                buf = bytearray(4)
                f.seek(0)
                print([f.readinto(buf) for _ in range(4)], buf)
            with open("a.bin", "r+b") as f:
                print(f.seek(20), f.write(b"!"), f.seek(0, 2))
            print(open("a.bin", "rb").read())
            with open("a.bin", "rb") as f, open("a.bin", "rb") as g:
                print(f.read(4), g.read(2), f.read(2), g.read())   # two handles, two positions
            data = bytes(range(256)) * 33
            with open("bytes.bin", "wb") as f:
                f.write(data)
            with open("bytes.bin", "rb") as f:
                print(f.read() == data, f.seek(4095), f.read(3) == data[4095:4098])
            with open("lines.txt", "w") as f:
                f.write("one\\ntwo\\n\\n")
                print("three", 3, sep="-", end="!", file=f)
            with open("lines.txt") as f:
                print(f.readline(), f.readline(2), f.readline(), f.readline(), f.readline(), repr(f.readline()))
            with open("lines.txt") as f:
                print(list(f))
            with open("lines.txt", "rb") as f:
                print(f.readlines())
            with open("u.txt", "w") as f:
                f.write("h\\u00e9llo \\u20ac \\U0001f600\\n")
            with open("u.txt") as f:
                print(repr(f.read(2)), repr(f.read(4)), repr(f.read()), os.stat("u.txt")[6])
        """)

    def test_append_writes_go_to_the_end(self):
        self.compare("""
            with open("a.txt", "w") as f:
                f.write("0123456789")
            with open("a.txt", "a+") as f:
                print(f.tell(), repr(f.read()), f.seek(0), f.read(3))
                f.write("END")
                print(f.tell(), f.seek(2), f.write("X"), f.tell())
            with open("a.txt", "ab") as f:
                f.seek(0)
                f.write(b"!")
            print(open("a.txt").read())
        """)

    def test_a_second_writer_retires_the_first_and_the_volume_stays_sound(self):
        # Two writers of one file would each grow it with clusters the other does not know of;
        # the older one is flushed and refuses further writes instead.
        out = self.run_board(HELPERS + textwrap.dedent("""
            a = open("s.bin", "wb")
            a.write(b"A" * 3000)
            b = open("s.bin", "r+b")
            b.seek(0, 2)
            b.write(b"B" * 5000)
            attempt("older writer", a.write, b"a" * 3000)
            a.close()
            b.close()
            w = open("w.bin", "wb")
            w.write(b"W" * 4000)
            os.remove("w.bin")
            attempt("writer of a removed file", w.write, b"w" * 4000)
            w.close()
            d = open("s.bin", "rb").read()
            print(len(d), d == b"A" * 3000 + b"B" * 5000, os.listdir())
        """), 512, "4M")
        self.assertEqual(out.splitlines(), ["older writer errno 5", "writer of a removed file errno 5",
                                            "8000 True ['s.bin']"])
        self.fsck()

    def test_errors_of_files_and_directories(self):
        self.compare("""
            with open("f.txt", "w") as f:
                f.write("file")
            os.mkdir("d")
            with open("d/in.txt", "w") as f:
                f.write("in")
            for mode in ("r", "rb", "w", "a", "r+"):
                attempt("open dir " + mode, open, "d", mode)
            attempt("open dot", open, ".")
            attempt("exclusive", open, "f.txt", "x")
            attempt("missing", open, "missing.txt")
            attempt("missing folder", open, "nowhere/f.txt", "w")
            attempt("mkdir existing", os.mkdir, "d")
            attempt("mkdir over file", os.mkdir, "f.txt")
            attempt("rmdir file", os.rmdir, "f.txt")
            attempt("remove dir", os.remove, "d")
            attempt("rmdir missing", os.rmdir, "zz")
            attempt("remove missing", os.remove, "zz")
            attempt("rename missing", os.rename, "zz", "yy")
            attempt("listdir file", os.listdir, "f.txt")
            attempt("stat missing", os.stat, "zz")
            open("f.txt", "w").close()
            print(open("f.txt").read() == "")
        """)

    def test_tree_operations(self):
        self.compare("""
            top = os.getcwd()
            path = ""
            for i in range(14):
                path += "level%d/" % i
                os.mkdir(path)
            with open(path + "deep.txt", "w") as f:
                f.write("deep")
            os.chdir(path)
            print(open("deep.txt").read(), os.listdir())
            os.chdir("../../..")
            print(os.listdir(), os.listdir("level11/level12"))
            os.chdir(top)
            os.mkdir("src")
            for name in ("a.txt", "b.txt"):
                with open("src/" + name, "w") as f:
                    f.write(name * 3)
            os.rename("src/a.txt", "moved.txt")           # into another directory
            os.rename("moved.txt", "src/b.txt")           # over an existing file
            os.rename("src", "dst")                       # a directory with its contents
            print(sorted(os.listdir()), os.listdir("dst"), open("dst/b.txt").read())
            os.remove("dst/b.txt")
            os.rmdir("dst")
            print(sorted(os.listdir()), os.stat("level0")[0] & 0o170000)
        """)
        listing = mtools("mdir", "-/", "-b", "::", image=self.image).decode().split()
        self.assertIn("::/level0/level1/level2/level3/level4/level5/level6/level7/level8/level9/level10/"
                      "level11/level12/level13/deep.txt", listing)

    def test_many_long_names_in_one_directory(self):
        # Enough entries that the directory spans several clusters, with holes left by removals
        # filled again; every long name and its alias must be what mtools lists.
        names = ["Hello World.txt", "hello world.TXT2", "README", "readme.md", "ReadMe.MD.bak", "a.b.c.d",
                 "x" * 200 + ".txt", "caf\u00e9.py", "\u65e5\u672c\u8a9e.txt", " lead space", "trail.dot",
                 "UPPER.TXT", "lower.txt", "MiXeD.TxT", "has+plus=eq;semi,comma.x", "Long Name Number One.py",
                 "Long Name Number Two.py", "Long Name Number Three.py", "Long Name Number Four.py",
                 "Long Name Number Five.py", "Long Name Number Six.py", "Long Name Number Seven.py"]
        self.compare("""
            names = %r
            for n in names:
                with open(n, "w") as f:
                    f.write(n)
            print(sorted(os.listdir()) == sorted(names), all(open(n).read() == n for n in names))
            os.mkdir("many")
            for i in range(300):
                with open("many/file with a long name %%03d.dat" %% i, "wb") as f:
                    f.write(bytes([i %% 256]) * (i * 7))
            for i in range(0, 300, 2):
                os.remove("many/file with a long name %%03d.dat" %% i)
            for i in range(0, 300, 3):
                with open("many/refill %%03d.txt" %% i, "w") as f:
                    f.write(str(i))
            listed = os.listdir("many")
            print(len(listed), sum(os.stat("many/" + n)[6] for n in listed))
        """ % names, blocks=4096, heap="8M")
        listing = mtools("mdir", "-/", "-b", "::", image=self.image).decode("utf-8").splitlines()
        for n in names:
            self.assertIn("::/" + n, listing)
            self.assertEqual(mtools("mtype", "-b", "::/" + n, image=self.image), n.encode())
        many = [line for line in listing if line.startswith("::/many/") and line != "::/many/"]
        self.assertEqual(len(many), 250)
        self.assertEqual(mtools("mtype", "-b", "::/many/file with a long name 299.dat", image=self.image),
                         bytes([299 % 256]) * 299 * 7)
        # The short aliases mtools sees are unique and valid 8.3 names.
        aliases = mtools("mdir", "::/many", image=self.image).decode().splitlines()
        shorts = [line[:12] for line in aliases if line[:1].isalnum()]
        self.assertEqual(len(shorts), len(set(shorts)))

    def test_large_file_across_many_clusters(self):
        self.compare("""
            big = bytes(range(251)) * 2400
            with open("big.bin", "wb") as f:
                for i in range(0, len(big), 3000):
                    f.write(big[i:i + 3000])
            with open("big.bin", "r+b") as f:
                f.seek(250001)
                f.write(b"PATCH")
                f.seek(0, 2)
                f.write(b"TAIL")
            with open("big.bin", "rb") as f:
                print(f.seek(555555), f.read(4) == big[555555:555559], f.seek(12345), f.read(3) == big[12345:12348])
                f.seek(0)
                data = f.read()
            print(len(data), data[250001:250006], data[-4:], data[:250001] == big[:250001])
            print(os.stat("big.bin")[6])
        """, heap="8M")
        data = mtools("mtype", "-b", "::/big.bin", image=self.image)
        self.assertEqual(len(data), 251 * 2400 + 4)
        self.assertEqual(data[250001:250006], b"PATCH")

    def test_utime_sets_dates_up_to_2107(self):
        out = self.compare("""
            import time
            with open("t.txt", "w") as f:
                f.write("x")
            for t in (1700000000, 4102444800, 4354819198):   # 2023, 2100, the last FAT second
                os.utime("t.txt", (t, t))
                print(os.stat("t.txt")[8] == t)
        """)
        self.assertEqual(out, "True\nTrue\nTrue\n")
        self.assertIn("2107-12-31  23:59", mtools("mdir", "::/", image=self.image).decode())


if __name__ == "__main__":
    unittest.main()
