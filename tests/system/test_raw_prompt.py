"""The raw prompt that host programs use: its transcript byte for byte, raw paste with flow
control, and a separate host tool driving a board whose console is on its own pseudo-terminal."""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
HERE = os.path.dirname(os.path.abspath(__file__))
BANNER = b"raw REPL; CTRL-B to exit\r\n"


class RawPrompt(unittest.TestCase):
    def setUp(self):
        self.board = Board(BINARY)
        self.addCleanup(self.board.close)
        self.board.expect(INVITATION)
        self.board.send(b"\r")
        self.board.expect(b">>> ")
        self.board.send(b"\x01")
        self.board.expect(BANNER + b">")

    def exchange(self, data):
        """Sends data and returns everything up to the next command prompt ">"."""
        self.board.send(data)
        return self.board.expect(b"\x04>") + b"\x04"

    def test_transcripts(self):
        cases = [
            (b"print('hi')\x04", b"OKhi\r\n\x04\x04"),
            (b"x = 6\x04", b"OK\x04\x04"),
            (b"print(x * 7)\x04", b"OK42\r\n\x04\x04"),  # one interpreter for all commands
            (b"junk\x03print(1)\x04", b"OK1\r\n\x04\x04"),  # Ctrl-C drops what was collected
            (b"1/0\x04", b"OK\x04Traceback (most recent call last):\r\n"
                         b"  File \"<stdin>\", line 1, in <module>\r\n"
                         b"ZeroDivisionError: division by zero\r\n\x04"),
        ]
        for sent, received in cases:
            self.assertEqual(self.exchange(sent), received, sent)
        out = self.exchange(b"print('a')\nfor\x04")
        self.assertTrue(out.startswith(b"OK\x04Traceback"), out)  # nothing ran
        self.assertIn(b"SyntaxError", out)

    def test_ctrl_a_repeats_banner_and_ctrl_b_leaves(self):
        board = self.board
        board.send(b"abc\x01")
        board.expect(BANNER + b">")
        board.send(b"\x02")
        # A line end, then a fresh interpreter's friendly banner and prompt.
        self.assertTrue(board.expect(b">>> ").startswith(b"\r\n"))

    def test_ctrl_d_without_code_soft_reboots_into_raw(self):
        board = self.board
        board.send(b"\x04")
        self.assertEqual(board.expect(b"soft reboot\r\n"), b"OK\r\n")
        # The mode survives the reboot: no program run, straight back to the raw prompt.
        before = board.expect(BANNER + b">")
        self.assertNotIn(b"Code done running", before)
        self.assertEqual(self.exchange(b"print(2)\x04"), b"OK2\r\n\x04\x04")

    def test_raw_paste_refused_for_other_kinds(self):
        self.board.send(b"\x05B\x01")
        self.assertEqual(self.board.expect(b">"), b"R\x00")

    def raw_paste(self, source):
        """Sends source by raw paste, honouring the windows; returns (credits, reply)."""
        board = self.board
        board.send(b"\x05A\x01")
        self.assertEqual(board.expect(b"R\x01"), b"")
        board.read_some(1)
        while len(board.output) - board.seen < 3:
            board.read_some(0.1)
        header = board.output[board.seen:board.seen + 3]
        board.seen += 3
        window = int.from_bytes(header[:2], "little")
        self.assertEqual(window, 128)
        self.assertEqual(header[2:], b"\x01")
        credits, got, at = 1, 1, 0
        while at < len(source):
            if credits == 0:
                board.expect(b"\x01")  # the board asks for more only after a whole window
                credits += 1
                got += 1
            # Until a window is used up, nothing further may arrive.
            board.drain(0.02)
            self.assertEqual(board.output[board.seen:], b"", at)
            board.send(source[at:at + window])
            at += window
            credits -= 1
        board.send(b"\x04")
        rest = board.expect(b"\x04>") + b"\x04"
        got += rest.count(b"\x01", 0, rest.index(b"\x04"))
        return got, rest[rest.index(b"\x04") + 1:]

    def test_raw_paste_of_many_windows(self):
        lines = [b"total = 0"] + [b"total += %d  # line %d of the program" % (i, i) for i in range(40)]
        lines.append(b"print('total', total)")
        source = b"\n".join(lines) + b"\n"
        self.assertGreater(len(source), 8 * 128)
        credits, reply = self.raw_paste(source)
        self.assertEqual(credits, 1 + len(source) // 128)
        self.assertEqual(reply, b"total 780\r\n\x04\x04")
        # An error in pasted code comes after the first 0x04, and the prompt goes on.
        credits, reply = self.raw_paste(b"print('before')\n[][1]\n")
        self.assertTrue(reply.startswith(b"before\r\n\x04Traceback"), reply)
        self.assertTrue(reply.endswith(b"\r\n\x04") and b"IndexError" in reply, reply)


class HostTool(unittest.TestCase):
    def test_separate_client_on_the_serial_pty(self):
        with Board(BINARY, extra_args=["--serial-pty"]) as board:
            path = board.expect(b"\n").strip().decode()
            self.assertTrue(re.match(r"^/dev/pts/\d+$", path), path)
            with tempfile.TemporaryDirectory() as tmp:
                prog = os.path.join(tmp, "prog.py")
                with open(prog, "w") as f:
                    f.write("def f(n):\n    return n * n\n")
                    f.write("".join("print(%d, f(%d))\n" % (i, i) for i in range(60)))
                run = subprocess.run([sys.executable, os.path.join(HERE, "raw_client.py"), path, prog],
                                     capture_output=True, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
                expected = "".join("%d %d\r\n" % (i, i * i) for i in range(60)).encode()
                self.assertEqual(run.stdout, expected)
                with open(prog, "w") as f:
                    f.write("print('x')\nint('y')\n")
                run = subprocess.run([sys.executable, os.path.join(HERE, "raw_client.py"), path, prog],
                                     capture_output=True, timeout=120)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout, b"x\r\n")
                self.assertIn(b"ValueError", run.stderr)


if __name__ == "__main__":
    unittest.main()
