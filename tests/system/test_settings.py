"""/settings.toml on the booted board: the interpreter sizes and the safe-mode window it sets,
the fallbacks for bad values, and what supervisor.get_setting and os.getenv make of settings
lines, next to what tomllib reads from them."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import tomllib
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
# The volume starts at offset 0 of the flash image, behind a synthesized boot record.
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")
FAST = b"KELVANTIR_SAFE_MODE_DELAY = 0\n"


class Drive:
    """A fresh drive made once by booting the board; each scenario boots a copy of it with its
    own files put there by mtools, as a computer would have left them."""
    image = None

    @classmethod
    def fresh_image(cls):
        if cls.image is None:
            cls.dir = tempfile.mkdtemp(prefix="kelvantir-drive-")
            with Board(BINARY, workdir=cls.dir) as board:
                board.expect(INVITATION)
                board.quit()
            cls.image = os.path.join(cls.dir, "flash.bin")
        return cls.image

    @classmethod
    def cleanup(cls):
        if cls.image is not None:
            shutil.rmtree(cls.dir, ignore_errors=True)
            cls.image = None

    @classmethod
    def boot(cls, files, test):
        """A board on a copy of the fresh drive holding `files` (name: bytes or str)."""
        workdir = tempfile.mkdtemp(prefix="kelvantir-system-")
        test.addCleanup(shutil.rmtree, workdir, True)
        image = os.path.join(workdir, "flash.bin")
        shutil.copy(cls.fresh_image(), image)
        for name, data in files.items():
            local = os.path.join(workdir, "upload")
            with open(local, "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())
            if "/" in name:
                subprocess.run(["mmd", "-i", image, "::/" + name.rsplit("/", 1)[0]], env=MTOOLS_ENV,
                               capture_output=True, timeout=60)
            out = subprocess.run(["mcopy", "-i", image, "-o", local, "::/" + name], env=MTOOLS_ENV,
                                 capture_output=True, timeout=60)
            test.assertEqual(out.returncode, 0, out.stderr.decode())
        board = Board(BINARY, workdir=workdir)
        test.addCleanup(board.close)
        return board


def diagnostic(key):
    return b"An error occurred while retrieving '" + key + b"':\r\nInvalid format\n"


# How much of the heap's first area a program gets before the collector has to run: garbage
# objects with finalisers count the collections' work. And how deep Python calls can nest.
SIZES_PROGRAM = """class T:
    def __del__(self):
        global n
        n += 1
n = 0
for i in range(600):
    T()
depth = 0
def f():
    global depth
    depth += 1
    f()
try:
    f()
except RuntimeError as e:
    print("SIZES", n, depth, e)
"""


class InterpreterSizes(unittest.TestCase):
    def sizes(self, settings):
        board = Drive.boot({"settings.toml": FAST + settings, "code.py": SIZES_PROGRAM}, self)
        before = board.expect(INVITATION)
        m = re.search(rb"SIZES (\d+) (\d+) pystack exhausted\r\n", before)
        self.assertIsNotNone(m, before)
        board.quit()
        return before, int(m.group(1)), int(m.group(2))

    def assertLikeDefault(self, sizes, default):
        # The collector scans the stack conservatively, so a stale word can keep an object a
        # collection longer: the finaliser counts of two runs agree only roughly.
        (collected, depth), (default_collected, default_depth) = sizes, default
        self.assertEqual(depth, default_depth)
        self.assertLessEqual(abs(collected - default_collected), max(10, default_collected // 20))

    def test_sizes_take_effect_and_bad_values_fall_back(self):
        _, default_collected, default_depth = self.sizes(b"")
        self.assertGreater(default_collected, 0)
        # A first area that holds all the garbage: no collection; a deeper Python stack.
        _, collected, depth = self.sizes(b"KELVANTIR_HEAP_START_SIZE = 131072\nKELVANTIR_PYSTACK_SIZE = 8192\n")
        self.assertEqual(collected, 0)
        self.assertGreater(depth, 3 * default_depth)
        # A smaller first area than the default collects more often.
        _, collected, depth = self.sizes(b"KELVANTIR_HEAP_START_SIZE = 4096\nKELVANTIR_PYSTACK_SIZE = 1024\n")
        self.assertGreater(collected, default_collected * 1.1)
        self.assertLess(depth, default_depth)
        # Malformed values are reported and the defaults used.
        before, collected, depth = self.sizes(b'KELVANTIR_HEAP_START_SIZE = "131072"\nKELVANTIR_PYSTACK_SIZE = 8k\n')
        self.assertIn(diagnostic(b"KELVANTIR_HEAP_START_SIZE"), before)
        self.assertIn(diagnostic(b"KELVANTIR_PYSTACK_SIZE"), before)
        self.assertLikeDefault((collected, depth), (default_collected, default_depth))
        # Sizes too small to be of use are defaults too.
        before, collected, depth = self.sizes(b"KELVANTIR_HEAP_START_SIZE = 100\nKELVANTIR_PYSTACK_SIZE = -5\n")
        self.assertNotIn(b"An error occurred", before)
        self.assertLikeDefault((collected, depth), (default_collected, default_depth))


class SafeModeDelay(unittest.TestCase):
    def window(self, settings):
        """Seconds until the program ran, window blinks in the log, console output."""
        start = time.monotonic()
        # The program waits for a line, so that the end-of-run blink cannot join the count.
        board = Drive.boot({"settings.toml": settings, "code.py": "print('ran')\ninput()\n"}, self)
        before = board.expect(b"ran\r\n")
        elapsed = time.monotonic() - start
        with open(board.log, "rb") as f:
            blinks = f.read().count(b"status led: on")
        board.quit()
        return elapsed, blinks, before

    def test_delay_from_the_settings_file(self):
        elapsed, blinks, _ = self.window(b"KELVANTIR_SAFE_MODE_DELAY = 0\n")
        self.assertEqual(blinks, 0)
        # 2.5 s blink ten times, 125 ms on and 125 ms off.
        elapsed, blinks, _ = self.window(b"KELVANTIR_SAFE_MODE_DELAY = 2.5\n")
        self.assertGreaterEqual(elapsed, 2.5)
        self.assertTrue(8 <= blinks <= 10, blinks)

    def test_bad_or_out_of_range_delay_gives_one_second(self):
        # (The diagnostic for a malformed value comes before the console is up, so no one
        # sees it on this board.)
        for settings in (b"KELVANTIR_SAFE_MODE_DELAY = soon\n", b"KELVANTIR_SAFE_MODE_DELAY = -2\n",
                         b"KELVANTIR_SAFE_MODE_DELAY = 4294967297\n"):
            with self.subTest(settings=settings):
                elapsed, blinks, _ = self.window(settings)
                self.assertGreaterEqual(elapsed, 1.0)
                self.assertTrue(1 <= blinks <= 4, blinks)


# supervisor.get_setting on one settings line each. "toml": what tomllib reads from the same
# line (an error where it refuses the line); otherwise the result this reader gives where its
# grammar deliberately differs from TOML.
INVALID = "ValueError: Invalid value"
SETTING_CASES = [
    ("toml", b"1"),
    ("toml", b"-7"),
    ("toml", b"0x10"),
    ("toml", b"1 # note"),
    ("toml", b"1\r"),
    ("toml", b"+0.25"),
    ("toml", b"1.5e3"),
    ("toml", b"-inf"),
    ("toml", b"+inf"),
    ("toml", b"nan"),
    ("toml", b"true"),
    ("toml", b"false"),
    ("toml", b"True"),
    ("toml", b"infinity"),
    ("toml", b"hello"),
    ("toml", b""),
    ("toml", b'"1"'),
    ("toml", b'"a # b"'),
    ("toml", b'"\\u00e9t\\u00e9 \\U0001F40D"'),
    ("toml", b'"tab\\tx \\"q\\" \\\\"'),
    ("toml", b'"x"   # done'),
    ("toml", b'"\\U00110000"'),
    ("toml", b'"\\ud800"'),
    ("toml", b'"\\u12G4"'),
    ("toml", b'"abc" x'),
    ("toml", b'"abc'),
    ("toml", b'"\xff"'),
    ("toml", b'"\xed\xa0\x80"'),
    ("toml", '"été"'.encode()),
    ("8", b"010"),
    ("1000.0", b"1_000"),
    ("2147483647", b"3000000000"),
    ("-2147483648", b"-3000000000"),
    # Past the integer rule's 15 characters a run of digits is a (single-precision) float.
    ("1.234568e+16", b"12345678901234567"),
    # Past the float rule's 47 characters it is nothing at all; a quoted value has no limit.
    (INVALID, b"1" * 48),
    ("toml", b'"' + b"long " * 80 + b'"'),
    ("1.0", b"1."),
    ("0.5", b".5"),
    (INVALID, b"0b101"),
    (INVALID, b"1e"),
    (INVALID, b"'literal'"),
    ("'q'", b'"\\q"'),
    ("'\\x0b'", b'"\\v"'),
]


def toml_expectation(value):
    try:
        got = tomllib.loads((b"K = " + value + b"\n").decode("utf-8"))["K"]
    except (tomllib.TOMLDecodeError, UnicodeDecodeError):
        return INVALID
    return repr(got)


def getenv_expectation(expect, value):
    """os.getenv gives the text of any well-formed value, and its default for the rest."""
    if value.startswith(b'"'):
        typed = toml_expectation(value) if expect == "toml" else expect
        return "'DEFAULT'" if typed == INVALID else typed
    text = value.split(b"#")[0].rstrip(b" \t\r")
    return repr(text.decode()) if text else "'DEFAULT'"


SETTING_PROGRAM = """import os, supervisor
print()
def show(key, *default):
    try:
        value = repr(supervisor.get_setting(key, *default))
    except ValueError as e:
        value = "ValueError: %s" % e
    print("%s=%s" % (key, value))
for i in range(COUNT):
    show("K%d" % i)
    print("G%d=%r" % (i, os.getenv("K%d" % i, "DEFAULT")))
show("TWICE")
show("MISSING", 5)
show("ABSENT")
show("LATE", "dflt")
"""


class GetSetting(unittest.TestCase):
    def test_typed_values_against_tomllib(self):
        lines = [b"K%d = %s\n" % (i, value) for i, (_, value) in enumerate(SETTING_CASES)]
        # The first definition wins; keys after a table header are not found.
        settings = FAST + b"".join(lines) + b"TWICE = 1\nTWICE = 2\n[section]\nLATE = 3\n"
        program = SETTING_PROGRAM.replace("COUNT", str(len(SETTING_CASES)))
        board = Drive.boot({"settings.toml": settings, "code.py": program}, self)
        before = board.expect(INVITATION).decode("utf-8")
        board.quit()
        got = dict(re.findall(r"^(\w+)=(.*)\r$", before, re.M))
        for i, (expect, value) in enumerate(SETTING_CASES):
            with self.subTest(line=value):
                self.assertEqual(got.get("K%d" % i), toml_expectation(value) if expect == "toml" else expect)
                self.assertEqual(got.get("G%d" % i), getenv_expectation(expect, value))
        self.assertEqual(got["TWICE"], "1")
        self.assertEqual((got["MISSING"], got["ABSENT"], got["LATE"]), ("5", "None", "'dflt'"))


def tearDownModule():
    Drive.cleanup()


if __name__ == "__main__":
    unittest.main()
