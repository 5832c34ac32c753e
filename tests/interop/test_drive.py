"""The board's flash image as other tools see it: a fresh drive passes fsck.fat and holds the
standard files; a file mtools put there is what the board runs next."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from board import Board, INVITATION  # noqa: E402

BINARY = sys.argv.pop(1)
# The volume starts at offset 0 of the image: the boot record in front of it is synthesized.
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")


def mtools(*args, image):
    out = subprocess.run([args[0], "-i", image, *args[1:]], capture_output=True, timeout=60, env=MTOOLS_ENV)
    if out.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, out.stderr.decode()))
    return out.stdout


def fsck(image):
    return subprocess.run(["fsck.fat", "-n", image], capture_output=True, timeout=60)


class FreshDrive(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def boot(self):
        with Board(BINARY, workdir=self.dir.name) as board:
            board.expect(INVITATION)
            output = board.output
            self.assertEqual(board.quit(), 0)
        return os.path.join(self.dir.name, "flash.bin"), output

    def test_fresh_drive_is_clean_and_holds_the_standard_files(self):
        image, output = self.boot()
        self.assertIn(b"Hello World!", output)
        check = fsck(image)
        self.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())
        self.assertIn(b"KELVANTIR", mtools("mlabel", "-s", "::", image=image))
        listing = mtools("mdir", "-/", "-b", "::", image=image).decode().split()
        expected = ["::/.fseventsd/", "::/.fseventsd/no_log", "::/.metadata_never_index", "::/.Trashes",
                    "::/.Trash-1000", "::/sd/", "::/sd/placeholder.txt", "::/settings.toml", "::/code.py",
                    "::/lib/", "::/boot_out.txt"]
        self.assertEqual(sorted(listing), sorted(expected))
        contents = {
            "::/code.py": b'print("Hello World!")\n',
            "::/sd/placeholder.txt": b"SD cards mounted at /sd will hide this file from Python.\n",
            "::/settings.toml": b"",
            "::/.fseventsd/no_log": b"",
            "::/.Trashes": b"",
        }
        for path, data in contents.items():
            self.assertEqual(mtools("mtype", "-b", path, image=image), data, path)
        self.assertIn(b"Kelvantir", mtools("mtype", "-b", "::/boot_out.txt", image=image))

    def test_a_drive_written_by_mtools_runs_its_program_and_stays_clean(self):
        image, _ = self.boot()
        src = os.path.join(self.dir.name, "code.py")
        # Several clusters, so the file crosses erase pages of the flash.
        with open(src, "w") as f:
            f.write("# " + "x" * 9000 + "\nprint('from mtools', sum(range(10)))\n")
        mtools("mcopy", "-o", src, "::/code.py", image=image)
        _, output = self.boot()
        self.assertIn(b"from mtools 45", output)
        check = fsck(image)
        self.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())
        # The board did not touch the program while running it.
        self.assertEqual(mtools("mtype", "-b", "::/code.py", image=image), open(src, "rb").read())


if __name__ == "__main__":
    unittest.main()
