"""What the console shows around a program run, byte for byte: the header, the titles, the end
message and the invitation; tracebacks of syntax errors and of Ctrl-C; sys.exit; which file
runs; a next-code file that has gone; and boot.py's record in boot_out.txt."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from test_settings import BINARY, Drive, FAST, MTOOLS_ENV  # takes the binary's path from the command line
from board import Board, INVITATION

VERSION = re.match(rb"Kelvantir (\S+) on ", subprocess.check_output([BINARY, "--version"])).group(1)
BANNER = subprocess.check_output([BINARY, "--version"]).rstrip(b"\n")
LINE_CLEAR = b"\x1b[2K\x1b[0G"
WAITING = (LINE_CLEAR + b"Auto-reload is on. Simply save files over USB to run them or enter REPL to disable.\r\n"
           b"\r\n" + INVITATION)


def title(text):
    return b"\x1b]0;\xf0\x9f\x90\x8d" + text + b" | " + VERSION + b"\x1b\\"


def header(name):
    return LINE_CLEAR + name + b" output:\r\n" + title(name)


def mtools(*args, image):
    out = subprocess.run([args[0], "-i", image, *args[1:]], env=MTOOLS_ENV, capture_output=True, timeout=60)
    return out


class RunTest(unittest.TestCase):
    def boot(self, files, remove=()):
        """A board on a copy of the fresh drive with `files` added and `remove` deleted."""
        workdir = tempfile.mkdtemp(prefix="kelvantir-run-")
        self.addCleanup(shutil.rmtree, workdir, True)
        image = os.path.join(workdir, "flash.bin")
        shutil.copy(Drive.fresh_image(), image)
        for name, data in dict({"settings.toml": FAST}, **files).items():
            local = os.path.join(workdir, "upload")
            with open(local, "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())
            self.assertEqual(mtools("mcopy", "-o", local, "::/" + name, image=image).returncode, 0)
        for name in remove:
            self.assertEqual(mtools("mdel", "::/" + name, image=image).returncode, 0)
        board = Board(BINARY, workdir=workdir)
        self.addCleanup(board.close)
        return board

    def transcript(self, board, end=INVITATION):
        """Everything from the program's header to `end`, inclusive."""
        before = board.expect(end)
        return before[before.rindex(LINE_CLEAR, 0, before.index(b" output:\r\n")):] + end


class Transcripts(RunTest):
    def test_program_ends(self):
        cases = [
            # Output without a line end: the end message starts on a line of its own.
            ("print('hi', end='')\n", b"hi" + title(b"Done")),
            ("for i in range(2):\n    print(i)\n", b"0\r\n1\r\n" + title(b"Done")),
            ("x = (1,\nprint(2\n", b"Traceback (most recent call last):\r\n  File \"code.py\", line 3\r\n"
                                   b"SyntaxError: invalid syntax\r\n" + title(b"3@code.py SyntaxError")),
            ("def f():\n    return {}['k']\nf()\n",
             b"Traceback (most recent call last):\r\n  File \"code.py\", line 3, in <module>\r\n"
             b"  File \"code.py\", line 2, in f\r\nKeyError: k\r\n" + title(b"2@code.py KeyError")),
        ]
        for program, middle in cases:
            with self.subTest(program=program):
                board = self.boot({"code.py": program})
                self.assertEqual(self.transcript(board),
                                 header(b"code.py") + middle + b"\r\nCode done running.\r\n" + WAITING)
                board.quit()

    def test_sys_exit_goes_to_the_prompt_at_once(self):
        board = self.boot({"code.py": "import sys\nprint('a')\nsys.exit('bye')\n"})
        self.assertEqual(self.transcript(board, b">>> "),
                         header(b"code.py") + b"a\r\nbye\r\n" + title(b"Done") + b"\r\nCode done running.\r\n" +
                         title(b"REPL") + b"\r\n" + BANNER + b"\r\n>>> ")

    def test_ctrl_c_stops_the_program_with_its_line(self):
        board = self.boot({"code.py": "print('start')\nwhile True:\n    pass\n"})
        board.expect(b"start\r\n")
        time.sleep(0.3)
        board.send(b"\x03")
        self.assertEqual(board.expect(INVITATION),
                         b"Traceback (most recent call last):\r\n  File \"code.py\", line 3, in <module>\r\n"
                         b"KeyboardInterrupt: \r\n" + title(b"3@code.py KeyboardInterrupt") +
                         b"\r\nCode done running.\r\n" + WAITING[:-len(INVITATION)])
        # The wait takes the key; the prompt then starts with a fresh interpreter.
        board.send(b"\x03")
        board.expect(b">>> ")
        board.send(b"'start' in dir()\r")
        self.assertIn(b"False\r\n", board.expect(b">>> "))


class FileChoice(unittest.TestCase):
    boot = RunTest.boot
    transcript = RunTest.transcript

    def test_code_txt_comes_first(self):
        board = self.boot({"code.txt": "print('txt')\n"})
        self.assertTrue(self.transcript(board).startswith(header(b"code.txt") + b"txt\r\n"))

    def test_main_py_without_code_files(self):
        board = self.boot({"main.py": "print('main')\n"}, remove=["code.py"])
        self.assertTrue(self.transcript(board).startswith(header(b"main.py") + b"main\r\n"))

    def test_two_extensions_run_with_a_warning(self):
        board = self.boot({"code.py.txt": "print('dbl')\n"}, remove=["code.py"])
        self.assertEqual(self.transcript(board),
                         header(b"code.py.txt") + b"dbl\r\n" + title(b"Done") +
                         b"WARNING: Your code filename has two extensions\r\n\r\nCode done running.\r\n" + WAITING)

    def test_no_program_still_reports_its_end(self):
        board = self.boot({}, remove=["code.py"])
        out = board.expect(INVITATION)
        self.assertIn(b"\r\nCode done running.\r\n", out)
        self.assertTrue(out.endswith(WAITING[:-len(INVITATION)]), out)
        self.assertNotIn(b" output:\r\n", out)

    def test_next_code_file_that_has_gone(self):
        # boot.py gives the drive to Python so that the program can delete the file it asked for.
        program = ("import os, supervisor\nif 'gone.py' in os.listdir('/'):\n"
                   "    supervisor.set_next_code_file('gone.py')\n    os.remove('gone.py')\n"
                   "    supervisor.reload()\nprint('default')\n")
        board = self.boot({"boot.py": "import storage\nstorage.remount('/', readonly=False)\n",
                           "code.py": program, "gone.py": "print('never')\n"})
        board.expect(b"soft reboot\r\n")
        out = board.expect(INVITATION)
        self.assertTrue(out.startswith(b"gone.py not found.\r\n" + header(b"code.py") + b"default\r\n"), out)
        self.assertNotIn(b"never", board.output)


class BootOutput(unittest.TestCase):
    boot = RunTest.boot

    def boot_out(self, board):
        board.quit()
        return mtools("mtype", "::/boot_out.txt", image=board.flash).stdout

    def test_record_of_a_failing_boot_py(self):
        board = self.boot({"boot.py": "print('boot')\n1/0\n"})
        board.expect(INVITATION)
        text = self.boot_out(board)
        self.assertTrue(text.startswith(BANNER + b"\r\nBoard ID:nxp_frdm_mcxn947\r\nUID:"), text)
        self.assertRegex(text, rb"^.*\r\n.*\r\nUID:[0-9A-F]{64}\r\n")
        self.assertTrue(text.endswith(b"\r\nboot.py output:\r\nboot\r\nTraceback (most recent call last):\r\n"
                                      b"  File \"boot.py\", line 2, in <module>\r\n"
                                      b"ZeroDivisionError: division by zero\r\n"), text)
        # boot.py's output is only recorded: the console starts after it.
        self.assertNotIn(b"boot.py output", board.output)
        self.assertNotIn(b"ZeroDivisionError", board.output)

    def test_long_output_is_cut_and_an_unchanged_record_is_not_rewritten(self):
        board = self.boot({"boot.py": "print('z' * 600)\n"})
        board.expect(INVITATION)
        text = self.boot_out(board)
        self.assertEqual(len(text), 512)
        self.assertTrue(text.endswith(b"z" * 20 + b"[truncated due to length]\n"), text)
        with open(board.flash, "rb") as f:
            image = f.read()
        again = Board(BINARY, workdir=os.path.dirname(board.flash))
        self.addCleanup(again.close)
        again.expect(INVITATION)
        again.quit()
        with open(board.flash, "rb") as f:
            self.assertEqual(f.read(), image)


def tearDownModule():
    Drive.cleanup()


if __name__ == "__main__":
    unittest.main()
