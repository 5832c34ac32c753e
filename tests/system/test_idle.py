"""A waiting board sleeps: it uses next to no processor time."""
import sys
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)


class Idle(unittest.TestCase):
    def test_waiting_board_uses_no_cpu(self):
        with Board(BINARY) as board:
            board.expect(INVITATION)
            board.drain(0.5)
            start = board.cpu_seconds()
            time.sleep(4)
            used = board.cpu_seconds() - start
            # A busy loop would use about 4 s; a sleeping board a few clock ticks at most.
            self.assertLess(used, 0.4, "board used %.2f s of CPU in 4 s while waiting" % used)
            # Still responsive after the sleep.
            board.send(b"\x04")
            board.expect(b"soft reboot\r\n")
            board.expect(INVITATION)


if __name__ == "__main__":
    unittest.main()
