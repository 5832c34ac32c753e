"""A /settings.toml written by mtools is what os.getenv reads on the booted board."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_drive import BINARY, mtools, Board, INVITATION  # noqa: E402

SETTINGS = 'NAME = "k\\u00e9y\\tx"\nNUM = 0x10\nBAD = "unterminated\n'
PROGRAM = """import os
print(repr(os.getenv("NAME")), repr(os.getenv("NUM")), os.getenv("MISSING", 5), os.getenv("BAD", "dflt"))
"""


class SettingsOnTheDrive(unittest.TestCase):
    def test_getenv_reads_the_drive_settings(self):
        with tempfile.TemporaryDirectory() as d:
            with Board(BINARY, workdir=d) as board:
                board.expect(INVITATION)
                board.quit()
            image = os.path.join(d, "flash.bin")
            for name, text in (("settings.toml", SETTINGS), ("code.py", PROGRAM)):
                path = os.path.join(d, name)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                mtools("mcopy", "-o", path, "::/" + name, image=image)
            with Board(BINARY, workdir=d) as board:
                board.expect(INVITATION)
                output = board.output
                board.quit()
        self.assertIn("'kéy\\tx' '0x10' 5 dflt".encode(), output)


if __name__ == "__main__":
    unittest.main()
