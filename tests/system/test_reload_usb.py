"""Automatic reload after writes of the simulated USB host: saves in quick succession give one
stop and one restart, writes in front of the first FAT do not reload, and the prompt is never
interrupted by a save."""
import os
import sys
import time
import unittest

from board import INVITATION
from test_drive_mirror import DriveTest, fsck, write

RELOAD = b"Code stopped by auto-reload. Reloading soon."
WRITTEN = b" sectors written\n"


def looping(n):
    return "print('run', %d)\nwhile True:\n    pass\n" % n


class AutoReload(DriveTest):
    def running(self):
        write(os.path.join(self.folder, "code.py"), looping(1))
        board = self.board()
        board.expect(b"run 1")
        return board

    def test_three_saves_within_half_a_second_stop_once_and_restart_once(self):
        board = self.running()
        start = len(board.output)
        for n in (2, 3, 4):
            board.save("code.py", looping(n))
            if n != 4:
                time.sleep(0.2)
        board.expect(b"run 4")
        board.drain(1.5)
        after = board.output[start:]
        self.assertEqual(after.count(RELOAD), 1, after)
        self.assertEqual(after.count(b"soft reboot"), 1, after)
        self.assertNotIn(b"run 2", after)
        self.assertNotIn(b"run 3", after)
        self.quit(board)
        fsck(self, self.image)

    def test_writes_before_the_first_fat_do_not_reload(self):
        board = self.running()
        with open(self.image, "rb") as f:
            volume = f.read(64 * 512)  # the image starts with the volume, drive sector 1
        boot = bytearray(volume[:512])
        reserved = int.from_bytes(boot[14:16], "little")
        boot[3:11] = b"KELVTEST"  # the OEM name: read by nobody
        mark = b"usb host: wrote 1 sectors at 1\n"
        seen = board.log_text().count(mark)
        start = len(board.output)
        board.host_write(1, bytes(boot))
        board.wait_log(mark, count=seen + 1)
        board.drain(1.5)
        self.assertNotIn(RELOAD, board.output[start:])
        # The same kind of write at the first FAT sector (its own contents) does reload.
        fat = 1 + reserved
        board.host_write(fat, volume[reserved * 512:(reserved + 1) * 512])
        board.expect(RELOAD)
        board.expect(b"run 1")
        self.quit(board)
        fsck(self, self.image)
        with open(self.image, "rb") as f:
            self.assertEqual(f.read(11)[3:], b"KELVTEST")

    def test_a_save_with_autoreload_off_changes_only_the_file(self):
        write(os.path.join(self.folder, "code.py"),
              "import supervisor\nsupervisor.runtime.autoreload = False\n" + looping(1))
        board = self.board()
        board.expect(b"run 1")
        written = board.log_text().count(WRITTEN)
        start = len(board.output)
        board.save("code.py", looping(2))
        board.wait_log(WRITTEN, count=written + 1)
        board.drain(1.5)
        self.assertNotIn(RELOAD, board.output[start:])
        self.assertNotIn(b"run 2", board.output[start:])
        self.quit(board)
        fsck(self, self.image)

    def test_a_save_while_the_prompt_runs_waits_for_the_next_run(self):
        write(os.path.join(self.folder, "code.py"), "print('run', 1)\n")
        board = self.board()
        board.expect(b"run 1")
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        written = board.log_text().count(WRITTEN)
        start = len(board.output)
        board.save("code.py", "print('run', 2)\n")
        board.wait_log(WRITTEN, count=written + 1)
        board.drain(1.5)
        board.send(b"6*7\r")
        board.expect(b"42\r\n>>> ")
        self.assertNotIn(RELOAD, board.output[start:])
        self.assertNotIn(b"soft reboot", board.output[start:])
        # Leaving the prompt runs the new program, once: the save left no reload behind.
        board.send(b"\x04")
        board.expect(b"run 2")
        board.expect(INVITATION)
        board.drain(1.5)
        self.assertEqual(board.output[start:].count(b"soft reboot"), 1)
        self.quit(board)


if __name__ == "__main__":
    DriveTest.binary = sys.argv.pop(1)
    unittest.main()
