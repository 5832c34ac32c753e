"""The serial link itself: what a terminal sends faster than the board reads is held back, not
lost; Ctrl-C still gets through a backlog; and a console on its own pseudo-terminal that no
terminal program reads never stalls the board."""
import os
import select
import sys
import termios
import time
import tty
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)


class FlowControl(unittest.TestCase):
    def setUp(self):
        self.board = Board(BINARY)
        self.addCleanup(self.board.close)
        self.board.expect(INVITATION)
        self.board.send(b"\r")
        self.board.expect(b">>> ")

    def test_a_long_pasted_line_arrives_whole(self):
        text = bytes(b"0123456789abcdef"[i % 16] for i in range(20000))
        self.board.send(b"s = '" + text + b"'\r")
        self.assertEqual(self.board.expect(b">>> "), b"s = '" + text + b"'\r\n")
        self.board.send(b"len(s), s[-3:], hash(s) == hash('0123456789abcdef' * 1250)\r")
        self.assertIn(b"(20000, 'def', True)\r\n", self.board.expect(b">>> "))

    def test_input_typed_while_a_program_is_busy_waits_for_it(self):
        # The program reads nothing for a second while more than its queue holds arrives.
        board = self.board
        board.send(b"import time; time.sleep(1); a = input(); b = input(); print(len(a), len(b))\r")
        board.expect(b"\r\n")
        board.send(b"x" * 3000 + b"\r" + b"y" * 3000 + b"\r")
        self.assertIn(b"3000 3000\r\n", board.expect(b">>> "))

    def test_ctrl_c_overtakes_a_backlog(self):
        board = self.board
        board.send(b"while True: pass\r\r")
        board.expect(b"... \r\n")
        board.send(b"z" * 20000)
        time.sleep(0.5)
        board.send(b"\x03")
        out = board.expect(b">>> ", timeout=20)
        self.assertIn(b"KeyboardInterrupt: \r\n", out)
        # What was typed before the interrupt is gone; the prompt works as before.
        board.send(b"6 * 7\r")
        self.assertEqual(board.expect(b">>> "), b"6 * 7\r\n42\r\n")


class UnreadPty(unittest.TestCase):
    def test_board_runs_on_while_nobody_reads(self):
        with Board(BINARY, extra_args=["--serial-pty"]) as board:
            path = board.expect(b"\n").strip().decode()

            def attach():
                fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
                tty.setraw(fd, termios.TCSANOW)  # keeping what waits to be read
                return fd

            def read_until(fd, text):
                seen = b""
                end = time.monotonic() + 30
                while text not in seen:
                    self.assertLess(time.monotonic(), end, seen[-300:])
                    if select.select([fd], [], [], 0.1)[0]:
                        seen += os.read(fd, 65536)
                return seen

            fd = attach()
            os.write(fd, b"\r")
            read_until(fd, b">>> ")
            # Far more output than the link buffers, and the terminal program goes away.
            os.write(fd, b"for i in range(4000): print('line', i, 'x' * 40)\r\r")
            os.write(fd, b"print('AL' + 'IVE')\r")
            os.close(fd)
            time.sleep(4)
            # The board went on without a reader: what is waiting is the output's tail only.
            fd = attach()
            try:
                seen = read_until(fd, b"ALIVE\r\n>>> ")
                self.assertLess(len(seen), 100000)
                self.assertNotIn(b"line 0 ", seen)
            finally:
                os.close(fd)


if __name__ == "__main__":
    unittest.main()
