"""The simulator as a program: options, its flash image, and leaving it."""
import os
import subprocess
import sys
import signal
import tempfile
import termios
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
FLASH_SIZE = 8 * 1024 * 1024  # the board's external NOR flash


class Host(unittest.TestCase):
    def test_version_banner(self):
        out = subprocess.run([BINARY, "--version"], capture_output=True, timeout=60)
        self.assertEqual(out.returncode, 0)
        self.assertRegex(out.stdout, rb"^Kelvantir \S+ on \d{4}-\d\d-\d\d; FRDM-MCXN947 with MCXN947\n$")

    def test_bad_option_is_refused(self):
        out = subprocess.run([BINARY, "--no-such-option"], capture_output=True, timeout=60)
        self.assertEqual(out.returncode, 2)
        self.assertIn(b"usage:", out.stderr)

    def test_flash_image_is_created_erased_and_kept(self):
        with tempfile.TemporaryDirectory() as d:
            with Board(BINARY, workdir=d) as board:
                board.expect(INVITATION)
                self.assertEqual(board.quit(), 0)
            self.assertEqual(os.path.getsize(board.flash), FLASH_SIZE)
            # Something the host put into the image survives the next boot.
            with open(board.flash, "r+b") as f:
                f.seek(FLASH_SIZE - 4096)
                f.write(b"keep me")
            with Board(BINARY, workdir=d) as board:
                board.expect(INVITATION)
                self.assertEqual(board.quit(), 0)
            with open(board.flash, "rb") as f:
                f.seek(FLASH_SIZE - 4096)
                self.assertEqual(f.read(7), b"keep me")

    def test_terminal_is_raw_while_running_and_restored_on_exit(self):
        for how in ("escape", "sigterm"):
            with Board(BINARY, keep_slave=True) as board:
                board.expect(INVITATION)
                self.assertFalse(termios.tcgetattr(board.slave)[3] & termios.ICANON)
                # Ctrl-C is a byte for the firmware, not a signal for the simulator.
                board.send(b"\x03")
                board.drain(1.0)
                self.assertIsNone(board.proc.poll())
                if how == "escape":
                    self.assertEqual(board.quit(), 0)
                else:
                    board.proc.send_signal(signal.SIGTERM)
                    board.proc.wait(timeout=60)
                self.assertTrue(termios.tcgetattr(board.slave)[3] & termios.ICANON, how)

    def test_hangup_ends_the_simulator(self):
        with Board(BINARY) as board:
            board.expect(INVITATION)
            os.close(board.master)
            board.master = os.open(os.devnull, os.O_RDONLY)  # for close()
            self.assertIsNotNone(board.proc.wait(timeout=60))


if __name__ == "__main__":
    unittest.main()
