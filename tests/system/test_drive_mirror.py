"""The board's drive shared with a folder of the computer (`kelvantir --drive DIR`): what the
mirror copies at start, saved and deleted files, the simulator's own files, a full drive.
Images are checked with fsck.fat and mtools. The helpers serve the other drive tests too."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

from board import Board, INVITATION, TIMEOUT

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")


def mtools(*args, image):
    out = subprocess.run([args[0], "-i", image, *args[1:]], capture_output=True, timeout=60, env=MTOOLS_ENV)
    if out.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, out.stderr.decode()))
    return out.stdout


def fsck(test, image):
    check = subprocess.run(["fsck.fat", "-n", image], capture_output=True, timeout=60)
    test.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class OnceBoard(Board):
    """A board that may be closed by the test and again by its cleanup."""

    closed = False

    def close(self):
        if not self.closed:
            self.closed = True
            super().close()


class MirrorBoard(OnceBoard):
    """A board whose drive mirrors `folder`; raw host writes go through `self.commands`."""

    def __init__(self, binary, workdir, folder):
        self.folder = folder
        self.commands = os.path.join(workdir, "usb-commands")
        open(self.commands, "w").close()
        super().__init__(binary, workdir=workdir,
                         extra_args=["--drive", folder, "--usb-host-commands", self.commands])

    def log_text(self):
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_log(self, text, count=1, timeout=TIMEOUT):
        """Waits until the system log holds `text` at least `count` times (reading the console
        meanwhile, so that the board never blocks on it)."""
        end = time.monotonic() + timeout
        while self.log_text().count(text) < count:
            if time.monotonic() > end:
                raise AssertionError("log never showed %r %d times:\n%s" % (text, count, self.log_text().decode()))
            self.read_some(0.05)

    def host_write(self, sector, data):
        with open(self.commands, "a") as f:
            f.write("write %d %s\n" % (sector, data.hex()))

    def save(self, name, text):
        write(os.path.join(self.folder, name), text)


class DriveTest(unittest.TestCase):
    binary = None

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.work = self.tmp.name
        self.folder = os.path.join(self.work, "drive")
        self.image = os.path.join(self.work, "flash.bin")

    def board(self):
        board = MirrorBoard(self.binary, self.work, self.folder)
        self.addCleanup(board.close)
        return board

    def quit(self, board):
        self.assertEqual(board.quit(), 0)
        board.close()
        if os.path.exists(board.log):
            os.rename(board.log, board.log + ".%d" % time.monotonic_ns())


class Mirror(DriveTest):
    def test_empty_folder_receives_the_drive(self):
        board = self.board()
        board.expect(b"Hello World!")
        board.wait_log(b"drive mirror: drive copied into")
        self.quit(board)
        with open(os.path.join(self.folder, "code.py")) as f:
            self.assertEqual(f.read(), 'print("Hello World!")\n')
        with open(os.path.join(self.folder, "sd", "placeholder.txt")) as f:
            self.assertIn("SD cards mounted at /sd", f.read())
        for name in ("lib", ".fseventsd", "settings.toml", "boot_out.txt"):
            self.assertTrue(os.path.exists(os.path.join(self.folder, name)), name)

    def test_folder_files_reach_the_drive_and_later_edits_follow(self):
        write(os.path.join(self.folder, "code.py"), "import helper\nprint('result', helper.value())\n")
        write(os.path.join(self.folder, "lib", "helper.py"), "def value():\n    return 6 * 7\n")
        board = self.board()
        board.expect(b"result 42")
        board.expect(INVITATION)
        # A new file, an edited library, a deleted one.
        board.save("notes.txt", "kept on the drive\n" * 100)
        board.save("lib/helper.py", "def value():\n    return 7 * 7\n")
        board.expect(b"result 49")
        board.expect(INVITATION)
        fsck(self, self.image)  # every write command ended with its sync: the image is whole
        os.remove(os.path.join(self.folder, "notes.txt"))
        board.expect(b"soft reboot")
        board.expect(INVITATION)
        self.quit(board)
        fsck(self, self.image)
        listing = mtools("mdir", "-/", "-b", "::", image=self.image).decode().split()
        self.assertNotIn("::/notes.txt", listing)
        self.assertIn("::/lib/helper.py", listing)
        self.assertIn("::/boot_out.txt", listing)  # only on the drive: left alone
        self.assertEqual(mtools("mtype", "-b", "::/lib/helper.py", image=self.image),
                         b"def value():\n    return 7 * 7\n")

        # The same folder again: nothing to write, so no reload; the program runs once.
        board = self.board()
        board.expect(INVITATION)
        board.wait_log(b"usb host: drive attached")
        board.drain(1.0)
        self.assertEqual(board.output.count(b"result 49"), 1)
        self.assertNotIn(b"usb host: wrote", board.log_text())
        self.quit(board)

    def test_the_simulators_own_files_in_the_folder_stay_out(self):
        # `--drive .` where the flash image and the log live: the log changes all the time.
        self.folder = self.work
        write(os.path.join(self.folder, "code.py"), "print('own files', 1 + 1)\n")
        board = self.board()
        board.expect(b"own files 2")
        board.expect(INVITATION)
        board.drain(2.0)
        self.assertEqual(board.output.count(b"soft reboot"), 1)
        self.quit(board)
        listing = mtools("mdir", "-/", "-b", "::", image=self.image).decode().split()
        self.assertIn("::/code.py", listing)
        self.assertNotIn("::/flash.bin", listing)
        self.assertFalse([name for name in listing if "board.log" in name], listing)

    def test_a_full_drive_leaves_a_clean_volume(self):
        write(os.path.join(self.folder, "code.py"), "print('small')\n")
        board = self.board()
        board.expect(b"small")
        board.expect(INVITATION)
        with open(os.path.join(self.folder, "big.bin"), "wb") as f:
            f.write(os.urandom(9 * 1024 * 1024))  # larger than the drive
        board.wait_log(b"drive mirror: cannot write big.bin")
        board.drain(1.5)
        self.quit(board)
        fsck(self, self.image)


if __name__ == "__main__":
    DriveTest.binary = sys.argv.pop(1)
    unittest.main()
