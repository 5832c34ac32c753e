"""The friendly prompt on the console: echo, blocks with auto-indent, history, completion,
paste mode, Ctrl-C stopping a running loop and Ctrl-D reloading."""
import sys
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)


class Prompt(unittest.TestCase):
    def setUp(self):
        self.board = Board(BINARY)
        self.addCleanup(self.board.close)
        self.board.expect(INVITATION)
        self.board.send(b"\r")
        self.board.expect(b">>> ")

    def type(self, text):
        """Sends `text` and returns the board's echo and output up to the next primary prompt."""
        self.board.send(text)
        return self.board.expect(b">>> ")

    def test_statements_echo_and_results(self):
        cases = [
            (b"1+2\r", b"1+2\r\n3\r\n"),
            (b"x = 'ab' * 2\r", b"x = 'ab' * 2\r\n"),
            (b"x\r", b"x\r\n'abab'\r\n"),
            (b"print(x, end='!')\r", b"print(x, end='!')\r\nabab!"),
            (b"None\r", b"None\r\n"),
            (b"\r", b"\r\n"),
        ]
        for typed, shown in cases:
            self.assertEqual(self.type(typed), shown, typed)
        shown = self.type(b"1/0\r")
        self.assertIn(b"ZeroDivisionError", shown)
        self.assertTrue(shown.startswith(b"1/0\r\nTraceback (most recent call last):\r\n"), shown)
        self.assertEqual(self.type(b"x\r"), b"x\r\n'abab'\r\n")  # still the same interpreter

    def test_block_is_indented_and_ended_by_a_blank_line(self):
        board = self.board
        board.send(b"for i in range(3):\r")
        board.expect(b"for i in range(3):\r\n...     ")
        board.send(b"print(i * 2)\r")
        board.expect(b"print(i * 2)\r\n...     ")
        # Backspace over four automatic spaces removes them in one step.
        board.send(b"\x7f")
        board.expect(b"\x08\x08\x08\x08\x1b[K")
        self.assertEqual(self.type(b"\r"), b"\r\n0\r\n2\r\n4\r\n")

    def test_backspace_over_leading_spaces(self):
        # Eight spaces go four at a time; three spaces one at a time.
        board = self.board
        board.send(b"if 1:\r")
        board.expect(b"...     ")
        board.send(b"\t")  # right after the automatic indent: only stops auto-indent
        board.send(b"    \x7f")  # eight spaces, one backspace: four remain
        board.expect(b"    \x08\x08\x08\x08\x1b[K")  # the tab added nothing
        board.send(b"y = 1\r")
        board.expect(b"y = 1\r\n... ")
        self.type(b"\r")
        board.send(b"   \x7f")
        board.expect(b"   \x08\x1b[K")
        board.send(b"\x7f\x7f\r")
        board.expect(b"\r\n>>> ")
        self.assertEqual(self.type(b"y\r"), b"y\r\n1\r\n")

    def test_pasted_indented_block_keeps_its_indentation(self):
        # The first pasted space after an automatic indent takes back three of the four.
        board = self.board
        board.send(b"def f(n):\r    if n:\r        return 7\r    return 8\r\r")
        board.expect(b">>> ")
        self.assertEqual(self.type(b"f(1), f(0)\r"), b"f(1), f(0)\r\n(7, 8)\r\n")

    def test_history_with_arrow_keys(self):
        for i in range(10):
            self.type(b"%d\r" % i)
        self.type(b"9\r")  # equal to the newest entry: stored once
        # Nine times up reaches no further than the 8th most recent line.
        self.assertTrue(self.type(b"\x1b[A" * 9 + b"\r").endswith(b"\r\n2\r\n"))
        self.type(b"7\r")
        self.type(b"8\r")
        # Newest first: 8, 7, 2, 9, ...; three up and one down is 7.
        self.assertTrue(self.type(b"\x1b[A\x1b[A\x1b[A\x1b[B\r").endswith(b"\r\n7\r\n"))
        # Down past the newest entry returns to an empty line.
        self.assertTrue(self.type(b"\x1b[A\x1b[B\r").endswith(b"\x1b[K\r\n"))

    def test_cursor_keys_edit_the_middle_of_a_line(self):
        # Left twice and insert, Home and Delete, End and append: 12+3 becomes 20+34.
        out = self.type(b"12+3\x1b[D\x1b[D0\x1b[H\x1b[3~\x1b[F4\r")
        self.assertEqual(out, b"12+3\x08\x080+3\x08\x08\x08\x08\x08\x1b[K20+3\x08\x08\x08\x0820+34\r\n54\r\n")

    def test_tab_completion(self):
        board = self.board
        self.type(b"import sys\r")
        board.send(b"sys.pa\t")
        board.expect(b"sys.path")
        self.assertEqual(self.type(b"\r"), b"\r\n['', '/', '/lib']\r\n")
        board.send(b"impo\t")
        board.expect(b"import ")
        board.send(b"\x03")
        board.expect(b">>> ")
        # Several candidates are listed in columns of 16, then the line is shown again.
        board.send(b"sys.\t")
        listing = board.expect(b">>> sys.")
        rows = listing.split(b"\r\n")
        self.assertEqual(rows[0], b"sys.")
        names = b" ".join(rows).split()
        for name in (b"argv", b"path", b"version"):
            self.assertIn(name, names)
        self.assertFalse(any(n.startswith(b"_") for n in names[1:]), names)
        for row in rows[1:-1]:
            self.assertLessEqual(len(row), 64, row)
            for word in row.split():
                self.assertEqual(row.index(word) % 16, 0, row)
        board.send(b"\x03")
        board.expect(b">>> ")

    def test_ctrl_c_interrupts_a_running_loop(self):
        board = self.board
        board.send(b"while True: pass\r\r")
        board.expect(b"... \r\n")
        time.sleep(0.5)
        board.send(b"\x03")
        out = board.expect(b">>> ")
        self.assertIn(b"Traceback (most recent call last):\r\n", out)
        self.assertIn(b"KeyboardInterrupt", out)
        self.assertEqual(self.type(b"6*7\r"), b"6*7\r\n42\r\n")

    def test_ctrl_c_at_the_prompt_and_in_a_block_cancels(self):
        self.assertEqual(self.type(b"abc\x03"), b"abc\r\n")
        board = self.board
        board.send(b"if 1:\r")
        board.expect(b"...     ")
        self.assertEqual(self.type(b"\x03"), b"\r\n")

    def test_input_reads_a_line_and_is_interrupted_by_ctrl_c(self):
        board = self.board
        board.send(b"s = input('name? ')\r")
        board.expect(b"name? ")
        board.send(b"bob\x1b[D\x1b[Dx\r")
        board.expect(b">>> ")
        self.assertEqual(self.type(b"s\r"), b"s\r\n'bxob'\r\n")
        board.send(b"input()\r")
        time.sleep(0.3)
        board.send(b"\x03")
        self.assertIn(b"KeyboardInterrupt", board.expect(b">>> "))

    def test_standard_streams(self):
        self.type(b"import sys\r")
        cases = [
            (b"sys.stdout\r", b"<io.TextIOWrapper 1>\r\n"),
            (b"sys.stderr.write('x\\ny')\r", b"x\r\ny3\r\n"),  # cooked, full length
            (b"sys.stdin.write('x')\r", b"OSError: [Errno 1] Operation not permitted\r\n"),
        ]
        for typed, tail in cases:
            out = self.type(typed)
            self.assertTrue(out.endswith(tail), out)
        # Reading takes exactly the bytes asked for, a carriage return as a line feed.
        self.board.send(b"sys.stdin.read(3)\r")
        self.board.expect(b"sys.stdin.read(3)\r\n")
        self.assertEqual(self.type(b"a\rb"), b"'a\\nb'\r\n")

    def test_paste_mode(self):
        board = self.board
        board.send(b"\x05")
        board.expect(b"\r\npaste mode; Ctrl-C to cancel, Ctrl-D to finish\r\n=== ")
        board.send(b"for i in range(2):\r    print(i)\r")
        board.expect(b"for i in range(2):\r\n===     print(i)\r\n=== ")
        self.assertEqual(self.type(b"\x04"), b"\r\n0\r\n1\r\n")
        board.send(b"\x05")
        board.expect(b"=== ")
        self.assertEqual(self.type(b"print('no')\x03"), b"print('no')\r\n")

    def test_ctrl_d_soft_reboots_with_a_fresh_interpreter(self):
        board = self.board
        self.type(b"z = 1\r")
        board.send(b"\x04")
        board.expect(b"soft reboot\r\n")
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        self.assertIn(b"NameError", self.type(b"z\r"))


if __name__ == "__main__":
    unittest.main()
