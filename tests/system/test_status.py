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

    def test_console_flag_clears_the_title_and_keeps_it_off(self):
        with Board(BINARY) as board:
            board.expect(INVITATION)
            board.send(b"\r")
            board.expect(b">>> ")
            board.send(b"import supervisor; supervisor.status_bar.console = False\r")
            # The title shown so far is cleared, and the update that follows stays off the console.
            after = board.expect(b">>> ")
            self.assertIn(b"\x1b]0;\x1b\\", after)
            self.assertEqual(after.count(b"\x1b]0;"), 1, after)
            board.send(b"supervisor.status_bar.console = False; supervisor.status_bar.console, supervisor.status_bar.display\r")
            after = board.expect(b">>> ")
            self.assertIn(b"(False, True)", after)
            # The flag outlives the run: a soft reboot and the program show no title.
            board.send(b"\x04")
            self.assertNotIn(b"\x1b]0;", board.expect(INVITATION))
            board.send(b"\r")
            board.expect(b">>> ")
            board.send(b"import supervisor; supervisor.status_bar.console = True\r")
            self.assertIn(title(b"REPL"), board.expect(b">>> "))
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

    def test_brightness_scales_the_colours(self):
        with Board(BINARY) as board:
            board.expect(INVITATION)
            for level, lit in ((5, False), (255, True)):
                with self.subTest(level=level):
                    board.send(b"\r")
                    board.expect(b">>> ")
                    board.send(b"import supervisor; supervisor.runtime.rgb_status_brightness = %d\r" % level)
                    board.expect(b">>> ")
                    with open(board.log, "rb") as f:
                        seen = len(f.read())
                    # A soft reboot and the normal end's green blink (0x003000): at 5 it is dark.
                    board.send(b"\x04")
                    board.expect(INVITATION)
                    time.sleep(0.6)
                    with open(board.log, "rb") as f:
                        events = f.read()[seen:]
                    self.assertEqual(b"status led: on" in events, lit, events)
            board.quit()


if __name__ == "__main__":
    unittest.main()
