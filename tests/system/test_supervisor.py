"""The supervisor module on the booted board: runtime state and its errors, reload() restarting
at once, the next-code request and its stickiness, and the previous traceback."""
import re
import unittest

from test_settings import Drive, FAST  # takes the binary's path from the command line
from board import INVITATION

# A program that tells who it is and why it runs, then does what the test types.
DRIVER = """import os, supervisor
print("RUN %s %s %s" % ("NAME", supervisor.runtime.run_reason, os.getcwd()))
exec(input())
"""


def driver(name):
    return DRIVER.replace("NAME", name)


def run_line(name, reason, cwd="/"):
    return ("RUN %s supervisor.RunReason.%s %s\r\n" % (name, reason, cwd)).encode()


RUNTIME_PROGRAM = """import supervisor
r = supervisor.runtime
print("REASON", r.run_reason, supervisor.RunReason.REPL_RELOAD)
if r.run_reason == supervisor.RunReason.STARTUP:
    print("STATE", r.serial_connected, r.usb_connected, r.serial_bytes_available, r.autoreload,
          r.ble_workflow, r.rgb_status_brightness, r.display, supervisor.SafeModeReason)
    def safe_mode_reason():
        return r.safe_mode_reason
    def ble():
        r.ble_workflow = True
    def brightness():
        r.rgb_status_brightness = 256
    for f, args in ((safe_mode_reason, ()), (ble, ()), (brightness, ()),
                    (supervisor.set_next_code_file, (3,)), (supervisor.set_next_code_file, ("nope.py",)),
                    (supervisor.get_setting, (1,)), (supervisor.set_usb_identification, ("x",))):
        try:
            f(*args)
        except Exception as e:
            print("ERROR %s: %s" % (type(e).__name__, e))
    for d in ("/nope", "code.py", 4):
        try:
            supervisor.set_next_code_file(None, working_directory=d)
        except Exception as e:
            print("ERROR %s: %s" % (type(e).__name__, e))
    t1 = supervisor.ticks_ms()
    t2 = supervisor.ticks_ms()
    print("TICKS", type(t1).__name__, 0 <= t1 < 2**29, (t2 - t1) % 2**29 < 1000)
    r.autoreload = False
    r.rgb_status_brightness = 7
    supervisor.reload()
    while True:
        pass
print("AFTER", r.autoreload, r.rgb_status_brightness)
"""


class Runtime(unittest.TestCase):
    def test_state_errors_and_reload_at_once(self):
        board = Drive.boot({"settings.toml": FAST, "code.py": RUNTIME_PROGRAM}, self)
        first = board.expect(b"REASON supervisor.RunReason.SUPERVISOR_RELOAD supervisor.RunReason.REPL_RELOAD\r\n")
        self.assertIn(b"REASON supervisor.RunReason.STARTUP supervisor.RunReason.REPL_RELOAD\r\n", first)
        self.assertIn(b"STATE True False 0 True False 255 None None\r\n", first)
        self.assertIn(b"TICKS int True True\r\n", first)
        errors = re.findall(rb"ERROR (.*)\r\n", first)
        self.assertEqual(errors, [
            b"NotImplementedError: ",
            b"NotImplementedError: ",
            b"ValueError: brightness must be 0-255",
            b"TypeError: filename must be of type str or None, not int",
            b"ValueError: File not found",
            b"TypeError: key must be of type str, not int",
            b"NotImplementedError: ",
            b"ValueError: Invalid working_directory",
            b"ValueError: Invalid working_directory",
            b"TypeError: working_directory must be of type str or None, not int",
        ])
        # No wait between the two runs: the reload restarts the program at once.
        self.assertNotIn(INVITATION, first)
        self.assertNotIn(b"Code stopped by auto-reload", first)
        self.assertIn(b"\r\nCode done running.\r\nsoft reboot\r\n", first)
        # What the first run switched survives the reload.
        self.assertIn(b"AFTER False 7\r\n", board.expect(b"Auto-reload is off.\r\n"))
        board.expect(INVITATION)
        self.assertEqual(board.quit(), 0)


class NextCode(unittest.TestCase):
    def boot(self):
        board = Drive.boot({"settings.toml": FAST, "code.py": driver("code.py"), "a.py": driver("a.py"),
                            "lib/b.py": driver("b.py")}, self)
        board.expect(run_line("code.py", "STARTUP"))
        return board

    def step(self, board, line, name, reason, cwd="/"):
        """Types `line` for the running program; the next program run must be `name`."""
        board.send(line.encode() + b"\r")
        return board.expect(run_line(name, reason, cwd))

    def test_request_runs_once_in_its_directory(self):
        board = self.boot()
        self.step(board, 'supervisor.set_next_code_file("/lib/b.py", working_directory="/lib"); supervisor.reload()',
                  "b.py", "SUPERVISOR_RELOAD", "/lib")
        # Not sticky: the reload that ends this run drops it.
        self.step(board, "supervisor.reload()", "code.py", "SUPERVISOR_RELOAD")

    def test_none_clears_a_request(self):
        board = self.boot()
        self.step(board, 'supervisor.set_next_code_file("a.py"); supervisor.set_next_code_file(None); supervisor.reload()',
                  "code.py", "SUPERVISOR_RELOAD")

    def test_sticky_on_reload_survives_reloads_until_a_normal_end(self):
        board = self.boot()
        self.step(board, 'supervisor.set_next_code_file("a.py", sticky_on_reload=True); supervisor.reload()',
                  "a.py", "SUPERVISOR_RELOAD")
        for _ in range(2):
            self.step(board, "supervisor.reload()", "a.py", "SUPERVISOR_RELOAD")
        board.send(b"pass\r")
        board.expect(INVITATION)
        # Ctrl-D adds no reload to how the run ended: the request is gone.
        board.send(b"\x04")
        board.expect(run_line("code.py", "REPL_RELOAD"))

    def test_exit_value_never_reads_as_a_reload(self):
        board = self.boot()
        self.step(board, 'supervisor.set_next_code_file("a.py", sticky_on_reload=True); supervisor.reload()',
                  "a.py", "SUPERVISOR_RELOAD")
        # sys.exit goes to the prompt at once; its value's bits cannot pass for the reload flag,
        # so this run did not end by a reload and the request is dropped.
        board.send(b"import sys; sys.exit(0x800)\r")
        self.assertNotIn(INVITATION, board.expect(b">>> "))
        board.send(b"\x04")
        board.expect(run_line("code.py", "REPL_RELOAD"))

    def test_sticky_on_success_and_on_error(self):
        for option, keep, drop in (("sticky_on_success", "pass", "raise ValueError"),
                                   ("sticky_on_error", "raise ValueError", "pass")):
            with self.subTest(option=option):
                board = self.boot()
                self.step(board, 'supervisor.set_next_code_file("a.py", %s=True); supervisor.reload()' % option,
                          "a.py", "SUPERVISOR_RELOAD")
                board.send(keep.encode() + b"\r")
                board.expect(INVITATION)
                board.send(b"\x04")
                board.expect(run_line("a.py", "REPL_RELOAD"))
                board.send(drop.encode() + b"\r")
                board.expect(INVITATION)
                board.send(b"\x04")
                board.expect(run_line("code.py", "REPL_RELOAD"))
                board.quit()

    def test_options_only_request_reruns_once_without_waiting(self):
        board = self.boot()
        board.send(b"supervisor.set_next_code_file(None, reload_on_success=True)\r")
        # The run that made the request ends as usual.
        board.expect(INVITATION)
        board.send(b"\x04")
        board.expect(run_line("code.py", "REPL_RELOAD"))
        between = self.step(board, "pass", "code.py", "REPL_RELOAD")
        self.assertNotIn(INVITATION, between)
        self.assertIn(b"soft reboot\r\n", between)
        # Not sticky: the next normal end waits again.
        board.send(b"pass\r")
        board.expect(INVITATION)
        board.send(b"\x04")
        board.expect(run_line("code.py", "REPL_RELOAD"))
        board.send(b"pass\r")
        board.expect(INVITATION)


TRACEBACK_PROGRAM = """import supervisor
print("TB", repr(supervisor.get_previous_traceback()))
exec(input())
"""


class PreviousTraceback(unittest.TestCase):
    def test_kept_across_prompts_and_cleared_by_a_clean_run(self):
        board = Drive.boot({"settings.toml": FAST, "code.py": TRACEBACK_PROGRAM}, self)
        board.expect(b"TB None\r\n")
        board.send(b'raise ValueError("boom")\r')
        board.expect(INVITATION)
        # The text is the traceback as the console showed it (line ends and all).
        text = ("'Traceback (most recent call last):\\r\\n  File \"code.py\", line 3, in <module>\\r\\n"
                "  File \"<string>\", line 1, in <module>\\r\\nValueError: boom\\n'").encode()
        # Prompt runs keep it, whatever they do.
        board.send(b"\r")
        board.expect(b">>> ")
        board.send(b"import supervisor; supervisor.get_previous_traceback()\r")
        self.assertIn(text, board.expect(b">>> "))
        board.send(b"\x01")  # raw prompt and back: two more prompt runs
        board.expect(b"raw REPL; CTRL-B to exit\r\n>")
        board.send(b"\x02")
        board.expect(b">>> ")
        board.send(b"\x04")
        board.expect(b"TB " + text + b"\r\n")
        # An exception whose message is the stored text itself replaces it.
        board.send(b"raise RuntimeError(supervisor.get_previous_traceback())\r")
        board.expect(INVITATION)
        board.send(b"\x04")
        board.expect(b"TB ")
        replaced = board.expect(b"\r\n")
        self.assertTrue(replaced.startswith(b"'Traceback (most recent call last):\\r\\n"), replaced)
        self.assertIn(b"RuntimeError: " + text[1:-1], replaced)
        board.send(b"pass\r")
        board.expect(INVITATION)
        board.send(b"\x04")
        board.expect(b"TB None\r\n")


def tearDownModule():
    Drive.cleanup()


if __name__ == "__main__":
    unittest.main()
