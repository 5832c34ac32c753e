"""Boot messages and soft reboots of the board on its console."""
import sys
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)


class Boot(unittest.TestCase):
    def test_first_pass_then_soft_reboots(self):
        with Board(BINARY) as board:
            before = board.expect(INVITATION)
            # No program on a fresh drive: the run still reports its end; no "soft reboot" yet.
            self.assertIn(b"\r\nCode done running.\r\n", before)
            self.assertNotIn(b"soft reboot", before)
            self.assertIn(b"Auto-reload is on. Simply save files over USB to run them or enter REPL to disable.\r\n", before)
            # Ctrl-D reloads: "soft reboot" and the invitation again, every time.
            for _ in range(2):
                board.send(b"\x04")
                again = board.expect(INVITATION)
                self.assertTrue(again.startswith(b"soft reboot\r\n"), again)
                self.assertIn(b"\r\nCode done running.\r\n", again)
            self.assertEqual(board.quit(), 0)

    def test_diagnostics_stay_off_the_console(self):
        with Board(BINARY) as board:
            board.expect(INVITATION)
            self.assertEqual(board.quit(), 0)
            with open(board.log, "rb") as f:
                log = f.read()
            self.assertIn(b"Init heap at", log)
            self.assertNotIn(b"Init heap", board.output)


if __name__ == "__main__":
    unittest.main()
