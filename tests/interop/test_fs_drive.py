"""Files a program writes on the board's own drive (given to Python by boot.py), as fsck.fat
and mtools see the flash image afterwards."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from board import Board, INVITATION  # noqa: E402

BINARY = sys.argv.pop(1)
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")

PROGRAM = r"""
import os
os.mkdir("/data")
blob = bytes(range(256)) * 150
with open("/data/blob.bin", "wb") as f:
    f.write(blob)
for i in range(120):
    with open("/data/note number %03d.txt" % i, "w") as f:
        print("note", i, file=f)
for i in range(0, 120, 2):
    os.remove("/data/note number %03d.txt" % i)
with open("/data/blob.bin", "r+b") as f:
    f.seek(20000)
    f.write(b"middle")
    f.seek(0, 2)
    f.write(b"end")
os.rename("/data/note number 001.txt", "/lib/first note.txt")
os.rename("/code.py", "/main.py")
os.rename("/main.py", "/code.py")
os.sync()
print("wrote", len(os.listdir("/data")))
"""


def mtools(*args, image):
    out = subprocess.run([args[0], "-i", image, *args[1:]], capture_output=True, timeout=60, env=MTOOLS_ENV)
    if out.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, out.stderr.decode()))
    return out.stdout


class PythonWritesTheDrive(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.image = os.path.join(self.dir.name, "flash.bin")

    def boot(self, expect):
        with Board(BINARY, workdir=self.dir.name) as board:
            board.expect(expect)
            board.expect(INVITATION)
            self.assertEqual(board.quit(), 0)

    def put(self, name, text):
        src = os.path.join(self.dir.name, name)
        with open(src, "w") as f:
            f.write(text)
        mtools("mcopy", "-o", src, "::/" + name, image=self.image)

    def test_written_files_reach_the_image_intact(self):
        self.boot(b"Hello World!")
        self.put("boot.py", 'import storage\nstorage.remount("/", readonly=False)\n')
        self.put("code.py", PROGRAM)
        self.boot(b"wrote 60")
        check = subprocess.run(["fsck.fat", "-n", self.image], capture_output=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())
        blob = bytearray(bytes(range(256)) * 150)
        blob[20000:20006] = b"middle"
        self.assertEqual(mtools("mtype", "-b", "::/data/blob.bin", image=self.image), bytes(blob) + b"end")
        listing = mtools("mdir", "-/", "-b", "::/data", image=self.image).decode().split("\n")
        notes = sorted(line for line in listing if "note number" in line)
        self.assertEqual(notes, ["::/data/note number %03d.txt" % i for i in range(3, 120, 2)])
        self.assertEqual(mtools("mtype", "-b", "::/lib/first note.txt", image=self.image), b"note 1\n")
        self.assertEqual(mtools("mtype", "-b", "::/data/note number 119.txt", image=self.image), b"note 119\n")
        self.assertEqual(mtools("mtype", "-b", "::/code.py", image=self.image), PROGRAM.encode())


if __name__ == "__main__":
    unittest.main()
