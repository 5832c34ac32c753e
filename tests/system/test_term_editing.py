"""Line editing at the friendly prompt, byte for byte: control keys on a line that holds text
and Ctrl-B on an empty one; and text beyond ASCII, where the cursor keys, backspace and delete
move over whole characters, the screen cursor moves by columns, and a character whose
continuation bytes never come is dropped, so the line stays valid UTF-8."""
import subprocess
import sys
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
BANNER = subprocess.check_output([BINARY, "--version"]).rstrip(b"\n")
E_ACUTE = "é".encode()  # two bytes, one column
EURO = "€".encode()     # three bytes
SNAKE = "🐍".encode()   # four bytes
LEFT, RIGHT, HOME, END, DELETE = b"\x1b[D", b"\x1b[C", b"\x1b[H", b"\x1b[F", b"\x1b[3~"


class Editing(unittest.TestCase):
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


    def test_tab_after_import_lists_modules(self):
        board = self.board
        # Right after "import " Tab lists the modules rather than indenting.
        board.send(b"import \t")
        names = board.expect(b">>> import ").split()
        for name in (b"sys", b"math", b"supervisor", b"microcontroller"):
            self.assertIn(name, names)
        board.send(b"mi\t")
        board.expect(b"microcontroller")
        self.assertEqual(self.type(b"\r"), b"\r\n")
        # Elsewhere a Tab after a space still indents.
        self.assertEqual(self.type(b"x = 1 \t\r"), b"x = 1     \r\n")

    def test_keys_move_over_whole_characters(self):
        cases = [
            # Two lefts pass the quote and the whole é; backspace then takes the b.
            (b"'ab" + E_ACUTE + b"'" + LEFT + LEFT + b"\x7f\r",
             b"'ab" + E_ACUTE + b"'\x08\x08\x08\x1b[K" + E_ACUTE + b"'\x08\x08\r\n'a" + E_ACUTE + b"'\r\n"),
            # Insert before a three-byte character; the cursor steps back one column over it.
            (b"'" + EURO + b"'" + LEFT + LEFT + b"x\r",
             b"'" + EURO + b"'\x08\x08x" + EURO + b"'\x08\x08\r\n'x" + EURO + b"'\r\n"),
            # Backspace removes all four bytes of the snake, one column on the screen.
            (b"'a" + SNAKE + b"\x7f'\r", b"'a" + SNAKE + b"\x08\x1b[K'\r\n'a'\r\n"),
            # Right moves over a whole character, rewriting it; Delete removes one whole.
            (b"'" + E_ACUTE + EURO + b"'" + HOME + RIGHT + RIGHT + DELETE + b"\r",
             b"'" + E_ACUTE + EURO + b"'\x08\x08\x08\x08'" + E_ACUTE + b"\x1b[K'\x08\r\n'" + E_ACUTE + b"'\r\n"),
            # Moving to the end counts bytes in the line but writes the characters once.
            (b"'" + E_ACUTE + E_ACUTE + b"'" + HOME + END + b"\r",
             b"'" + E_ACUTE + E_ACUTE + b"'\x08\x08\x08\x08'" + E_ACUTE + E_ACUTE + b"'\r\n'" + E_ACUTE * 2 + b"'\r\n"),
        ]
        for typed, shown in cases:
            self.assertEqual(self.type(typed), shown, typed)

    def test_recalled_line_with_wide_characters(self):
        line = b"'" + SNAKE * 3 + b"'"
        self.type(line + b"\r")
        # Home goes back five columns, not fourteen bytes.
        self.assertEqual(self.type(b"\x1b[A" + HOME + END + b"\r"),
                         line + b"\x1b[5D" + line + b"\r\n" + line + b"\r\n")

    def test_a_cut_off_character_is_dropped(self):
        # A lead byte followed by a quote: the broken character never enters the line.
        out = self.type(b"'a\xc3'\r")
        self.assertEqual(out, b"'a'\r\n'a'\r\n")
        out = self.type(b"'" + EURO[:2] + b"b" + E_ACUTE + b"'\r")
        self.assertEqual(out, b"'b" + E_ACUTE + b"'\r\n'b" + E_ACUTE + b"'\r\n")


if __name__ == "__main__":
    unittest.main()
