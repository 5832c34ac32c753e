"""The status bar on the supervisor terminal of a display: switching its display flag off blanks
the status line on the panel, switching it on shows the text again."""
import unittest

import test_display_reload as display  # takes the binary's path from the command line
from test_settings import Drive

LOGO = 12  # the status line sits right of the logo, in its rows


class StatusLine(unittest.TestCase):
    boot = display.Reload.boot
    at_prompt = display.Reload.at_prompt

    def status_pixels(self, board, statement):
        board.send(b"import supervisor, time; " + statement.encode() +
                   b"; time.sleep(0.3); supervisor.runtime.display.bus.send(0, b'')\r")
        board.expect(b">>> ")
        w, h, pixels = display.read_ppm(self.panel)
        return sum(pixels[y * w + x] == (255, 255, 255) for y in range(LOGO) for x in range(LOGO + 1, w))

    def test_display_flag_blanks_and_restores_the_status_line(self):
        board = self.at_prompt()
        self.assertGreater(self.status_pixels(board, "pass"), 0)
        self.assertEqual(self.status_pixels(board, "supervisor.status_bar.display = False"), 0)
        # Updates while the flag is off stay off the display.
        board.send(b"\x01")
        board.expect(b"raw REPL; CTRL-B to exit\r\n>")
        board.send(b"\x02")
        board.expect(b">>> ")
        self.assertEqual(self.status_pixels(board, "pass"), 0)
        self.assertGreater(self.status_pixels(board, "supervisor.status_bar.display = True"), 0)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        Drive.cleanup()
