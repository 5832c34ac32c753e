"""Control keys at the friendly prompt on a line that holds text, and Ctrl-B on an empty one,
byte for byte."""
import subprocess
import sys
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
BANNER = subprocess.check_output([BINARY, "--version"]).rstrip(b"\n")


class ControlKeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = Board(BINARY)
        cls.board.expect(INVITATION)
        cls.board.send(b"\r")
        cls.board.expect(b">>> ")

    @classmethod
    def tearDownClass(cls):
        cls.board.close()

    def type(self, text):
        self.board.send(text)
        return self.board.expect(b">>> ")

    def test_keys_on_a_line_with_text(self):
        cases = [
            # Ctrl-A to the start, Ctrl-E to the end (rewriting what it passes).
            (b"23\x01(\x05)\r", b"23\x08\x08(23\x08\x0823)\r\n23\r\n"),
            # Ctrl-B and Ctrl-D do nothing once something is typed.
            (b"12\x02\x043\r", b"123\r\n123\r\n"),
        ]
        for typed, shown in cases:
            self.assertEqual(self.type(typed), shown, typed)
        # Ctrl-L clears the screen, shows the prompt and the line, and puts the cursor back.
        self.assertEqual(self.type(b"12+3\x1b[D\x1b[D\x0c"), b"12+3\x08\x08\x1b[;H\x1b[2J")
        self.assertEqual(self.type(b"0\r"), b"12+3\x08\x080+3\x08\x08\r\n123\r\n")

    def test_ctrl_b_shows_the_banner_again(self):
        self.assertEqual(self.type(b"\x02"), b"\r\n\r\n" + BANNER + b"\r\n")
        self.assertEqual(self.type(b"1\r"), b"1\r\n1\r\n")  # the same interpreter goes on


if __name__ == "__main__":
    unittest.main()
