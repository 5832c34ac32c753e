"""Status indication on the whole board: the status bar as the terminal title, byte for byte,
and the status LED's blinks as the kernel log records them."""
import re
import subprocess
import sys
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
VERSION = re.match(rb"Kelvantir (\S+) on ", subprocess.check_output([BINARY, "--version"])).group(1)


def title(text):
    return b"\x1b]0;\xf0\x9f\x90\x8d" + text + b" | " + VERSION + b"\x1b\\"


class StatusBar(unittest.TestCase):
    def test_title_through_a_run_and_the_prompt(self):
        with Board(BINARY) as board:
            self.assertIn(title(b"Done"), board.expect(INVITATION))
            board.send(b"\r")
            self.assertIn(title(b"REPL"), board.expect(b">>> "))
            board.send(b"\x04")
            self.assertIn(title(b"Done"), board.expect(INVITATION))
            # Nothing but whole titles: every one that opens is closed.
            self.assertEqual(board.output.count(b"\x1b]0;"), board.output.count(b"\x1b\\"))
            self.assertEqual(board.quit(), 0)


class StatusLed(unittest.TestCase):
    def test_window_blinks_then_the_run_result(self):
        with Board(BINARY) as board:
            board.expect(INVITATION)
            time.sleep(1.0)  # the end-of-run blink lasts 100 ms of each 400
            board.quit()
            with open(board.log, "rb") as f:
                events = re.findall(rb"status led: (on|off)", f.read())
        # The one-second window blinks four times, the end of a normal run once.
        self.assertGreaterEqual(events.count(b"on"), 5, events)
        self.assertEqual(events[0], b"on")
        # The LED alternates: no change is reported twice in a row.
        self.assertTrue(all(a != b for a, b in zip(events, events[1:])), events)


if __name__ == "__main__":
    unittest.main()
