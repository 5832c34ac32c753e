"""Who may write the drive: Python after boot.py's storage.remount (the simulated host then
meets write protection), the drive that stays in the USB device whatever Python asks, and
storage.erase_filesystem. Images are checked with fsck.fat and mtools."""
import os
import sys
import unittest

from board import INVITATION
from test_drive_mirror import DriveTest, OnceBoard, fsck, mtools, write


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
    def test_the_drive_cannot_be_taken_out_of_usb(self):
        # The device is set up before boot.py runs: every call refuses, there as later.
        calls = ("import storage\n"
                 "for f in (storage.disable_usb_drive, storage.enable_usb_drive, storage.unsafe_disable_usb_drive):\n"
                 "    try:\n"
                 "        f()\n"
                 "    except RuntimeError as e:\n"
                 "        print('%s:', e)\n")
        write(os.path.join(self.folder, "boot.py"), calls % "boot")
        write(os.path.join(self.folder, "code.py"), calls % "code")
        # The first start brings the files onto the drive; boot.py runs at the second.
        for _ in range(2):
            board = self.board()
            board.expect(b"code: Cannot change USB devices now\r\n" * 3)
            board.expect(INVITATION)
            board.wait_log(b"usb host: drive attached")
            self.quit(board)
        boot_out = mtools("mtype", "-b", "::/boot_out.txt", image=self.image)
        self.assertEqual(boot_out.count(b"boot: Cannot change USB devices now"), 3)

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
