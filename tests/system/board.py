"""Boots the simulated board on a pseudo-terminal for system tests.

The board runs in its own session with a private flash image and log; whatever happens in a
test, close() leaves no process behind.
"""
import os
import pty
import select
import shutil
import signal
import subprocess
import tempfile
import time

INVITATION = b"Press any key to enter the REPL. Use CTRL-D to reload.\r\n"
TIMEOUT = 60.0  # generous: a loaded CI machine, sanitizer builds


class Board:
    def __init__(self, binary, workdir=None, extra_args=(), keep_slave=False):
        self.own_dir = workdir is None
        self.dir = workdir or tempfile.mkdtemp(prefix="kelvantir-system-")
        self.flash = os.path.join(self.dir, "flash.bin")
        self.log = os.path.join(self.dir, "board.log")
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen(
            [binary, "--flash", self.flash, "--log", self.log, *extra_args],
            stdin=slave, stdout=slave, stderr=slave, close_fds=True, start_new_session=True)
        self.slave = slave if keep_slave else None
        if not keep_slave:
            os.close(slave)
        self.output = b""
        self.seen = 0  # start of what expect() has not consumed yet

    def read_some(self, wait):
        ready, _, _ = select.select([self.master], [], [], wait)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:
            return False
        self.output += data
        return bool(data)

    def expect(self, text, timeout=TIMEOUT):
        """Waits for `text` after what earlier expects consumed; returns what came before it."""
        end = time.monotonic() + timeout
        while True:
            at = self.output.find(text, self.seen)
            if at >= 0:
                before = self.output[self.seen:at]
                self.seen = at + len(text)
                return before
            if time.monotonic() > end or self.proc.poll() is not None and not self.read_some(0):
                raise AssertionError("timed out waiting for %r; got %r" % (text, self.output[self.seen:]))
            self.read_some(0.1)

    def send(self, data):
        os.write(self.master, data)

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_some(0.05)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])  # utime + stime
        return ticks / os.sysconf("SC_CLK_TCK")

    def quit(self, timeout=TIMEOUT):
        """Leaves the simulator with its escape; returns the exit status."""
        self.send(b"\x1dq")
        return self.proc.wait(timeout=timeout)

    def close(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        os.close(self.master)
        if self.slave is not None:
            os.close(self.slave)
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
