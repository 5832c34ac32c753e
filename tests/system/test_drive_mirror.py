"""The board's drive shared with a folder of the computer (`kelvantir --drive DIR`): what the
mirror copies at start, saved and deleted files, the drive given to Python by boot.py, the
drive left out of the USB device, and erasing the drive. Images are checked with fsck.fat
and mtools."""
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


class PythonOwnsTheDrive(DriveTest):
    def test_remount_in_boot_py_write_protects_the_drive_for_the_host(self):
        write(os.path.join(self.folder, "boot.py"), 'import storage\nstorage.remount("/", readonly=False)\n')
        write(os.path.join(self.folder, "code.py"),
              "try:\n"
              "    with open('/data.txt', 'w') as f:\n"
              "        f.write('from python\\n')\n"
              "    print('python wrote')\n"
              "except OSError as e:\n"
              "    print('python refused', e.errno)\n")
        # First start: boot.py reaches the drive only after the board booted, so the host
        # still owns the drive and Python may not write.
        board = self.board()
        board.expect(b"python refused 30")
        board.expect(INVITATION)
        self.quit(board)

        board = self.board()
        board.expect(b"python wrote")
        board.expect(INVITATION)
        board.wait_log(b"usb host: drive attached, %d sectors, write-protected" % 16377)
        # An edit in the folder is not written, and a raw write is refused by the device.
        board.save("code.py", "print('never arrives')\n")
        board.wait_log(b"drive mirror: write refused: the drive is write-protected")
        with open(self.image, "rb") as f:
            boot_sector = f.read(512)
        board.host_write(1, boot_sector)
        board.wait_log(b"usb host: write of 1 sectors at 1 refused")
        board.drain(1.5)
        self.assertNotIn(b"soft reboot", board.output)
        self.quit(board)
        fsck(self, self.image)
        self.assertEqual(mtools("mtype", "-b", "::/data.txt", image=self.image), b"from python\n")
        self.assertNotIn(b"never arrives", mtools("mtype", "-b", "::/code.py", image=self.image))


class UsbDriveChoice(DriveTest):
    def test_disable_usb_drive_in_boot_py_leaves_the_drive_out(self):
        # The folder's files must be on the drive before boot.py can run from it.
        write(os.path.join(self.folder, "boot.py"), "import storage\nstorage.disable_usb_drive()\n")
        write(os.path.join(self.folder, "code.py"),
              "import storage\n"
              "for f in (storage.disable_usb_drive, storage.enable_usb_drive):\n"
              "    try:\n"
              "        f()\n"
              "    except RuntimeError as e:\n"
              "        print('late:', e)\n")
        board = self.board()
        board.expect(b"late: Cannot change USB devices now\r\nlate: Cannot change USB devices now")
        board.expect(INVITATION)
        self.assertIn(b"usb host: drive attached", board.log_text())
        self.quit(board)

        board = self.board()
        board.expect(b"late: Cannot change USB devices now")
        board.expect(INVITATION)
        board.save("code.py", "print('never arrives')\n")
        board.drain(2.0)
        log = board.log_text()
        self.assertNotIn(b"usb host: drive attached", log)
        self.assertNotIn(b"soft reboot", board.output)
        self.quit(board)

    def test_erase_filesystem_makes_a_fresh_drive_and_resets(self):
        # Without the mirror: the folder would bring the erasing program straight back.
        board = OnceBoard(self.binary, workdir=self.work)
        self.addCleanup(board.close)
        board.expect(INVITATION)
        self.quit(board)
        src = os.path.join(self.work, "erase.py")
        write(src, "import storage\n"
                   "try:\n"
                   "    storage.erase_filesystem(extended=True)\n"
                   "except NotImplementedError as e:\n"
                   "    print('refused:', e)\n"
                   "print('erasing')\n"
                   "storage.erase_filesystem()\n"
                   "print('still here')\n")
        mtools("mcopy", "-o", src, "::/code.py", image=self.image)
        mtools("mcopy", "-o", src, "::/lib/extra.py", image=self.image)
        board = OnceBoard(self.binary, workdir=self.work)
        self.addCleanup(board.close)
        board.expect(b"refused: extended=True")
        board.expect(b"erasing")
        board.expect(b"Hello World!")
        board.expect(INVITATION)
        self.assertNotIn(b"still here", board.output)
        self.assertEqual(board.quit(), 0)
        fsck(self, self.image)
        listing = mtools("mdir", "-/", "-b", "::", image=self.image).decode().split()
        self.assertNotIn("::/lib/extra.py", listing)
        self.assertIn("::/sd/placeholder.txt", listing)


if __name__ == "__main__":
    DriveTest.binary = sys.argv.pop(1)
    unittest.main()
