"""Safe mode on the whole board: a request carried across a reset, its explanation, no user
code, the prompt still there, the reset button during the start-up window, and the way out."""
import os
import re
import sys
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
CRASH = b"Kelvantir core code crashed hard. Whoops!\r\n"
TRACKER = b"\r\nPlease file an issue with your program at https://kelvantir.dev/issues."
RESET_LINE = b"\r\nPress reset to exit safe mode.\r\n"

# The reasons this board can produce, one it cannot, and a value past the last reason.
REASONS = [
    (3, CRASH + b"Heap allocation when VM not running." + TRACKER),
    (5, CRASH + b"Interrupt error." + TRACKER),
    (7, CRASH + b"NLR jump failed. Likely memory corruption." + TRACKER),
    (8, b"KELVANTIR drive could not be found or created."),
    (9, CRASH + b"Unable to allocate to the heap." + TRACKER),
    (10, b"The `microcontroller` module was used to boot into safe mode."),
    (17, b"You pressed the reset button during boot."),
    (6, CRASH + b"Unknown reason." + TRACKER),
    (19, CRASH + b"Unknown reason." + TRACKER),
]


def saved_word(value):
    """Starts the board as after a warm reset that left `value` in the saved word."""
    env = dict(os.environ)
    if value is None:
        env.pop("KELVANTIR_SAVED_WORD", None)
    else:
        env["KELVANTIR_SAVED_WORD"] = "%08x" % value
    return env


def boot(env):
    old = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)
    try:
        return Board(BINARY)
    finally:
        os.environ.clear()
        os.environ.update(old)


def read_log(board):
    try:
        with open(board.log, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


class SafeMode(unittest.TestCase):
    def test_each_reason_explained_and_no_user_code(self):
        for reason, message in REASONS:
            with self.subTest(reason=reason), boot(saved_word(0xAD0000AF | reason << 8)) as board:
                before = board.expect(INVITATION)
                self.assertIn(b"Auto-reload is off.\r\nRunning in safe mode! Not running saved code.\r\n"
                              b"\r\nYou are in safe mode because:\r\n" + message + RESET_LINE, before)
                self.assertNotIn(b"Code done running.", before)
                # The prompt works as usual.
                board.send(b"\r")
                board.expect(b">>> ")
                board.send(b"6 * 7\r")
                self.assertIn(b"42", board.expect(b">>> "))
                self.assertEqual(board.quit(), 0)

    def test_bits_16_to_23_are_ignored_and_a_bad_guard_is_no_request(self):
        with boot(saved_word(0xAD1205AF)) as board:
            self.assertIn(CRASH + b"Interrupt error.", board.expect(INVITATION))
        for word in (0xAD0000AF, 0xAC0005AF, 0):
            with self.subTest(word=hex(word)), boot(saved_word(word)) as board:
                before = board.expect(INVITATION)
                self.assertNotIn(b"safe mode", before)
                self.assertIn(b"Code done running.", before)

    def test_reset_leaves_safe_mode(self):
        with boot(saved_word(0xAD0005AF)) as board:
            board.expect(b"You are in safe mode because:")
            board.expect(INVITATION)
            # The request was taken once: the reset button starts the board normally.
            board.send(b"\x1dr")
            after = board.expect(INVITATION)
            self.assertIn(b"Code done running.", after)
            self.assertIn(b"Auto-reload is on.", after)
            self.assertNotIn(b"safe mode", after)

    def test_reset_during_the_window_starts_in_safe_mode_once(self):
        with boot(saved_word(None)) as board:
            # The window blinks the status LED yellow; press reset while it does.
            end = time.monotonic() + 30
            while b"status led: on" not in read_log(board):
                self.assertLess(time.monotonic(), end, "no blink in the start-up window")
                board.read_some(0.01)
            board.send(b"\x1dr")
            first = board.expect(INVITATION)
            self.assertIn(b"You are in safe mode because:\r\nYou pressed the reset button during boot.", first)
            board.send(b"\x1dr")
            second = board.expect(INVITATION)
            self.assertNotIn(b"safe mode", second)


if __name__ == "__main__":
    unittest.main()
