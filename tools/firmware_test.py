#!/usr/bin/env python3
# Runs the Python behaviour suite (tests/py) on the Cortex-M33 image under QEMU's mps2-an505:
# each script goes to the firmware's console as raw input ended by Ctrl-D, and its output and
# exit status are compared with what tests/py/run.py expects (CPython's output or the .exp).
#
#   firmware_test.py --elf build-arm/kelvantir.elf [--qemu qemu-system-arm] [-j N] [SCRIPT-OR-DIR ...]
#
# Scripts that need the host (helper modules, sys.argv, random bytes) are left out; the
# others share the board's RAM drive. A fault or a hang restarts the board for the next script.

import argparse
import concurrent.futures
import difflib
import os
import re
import select
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "py"))
import run as pyrun  # noqa: E402  (the suite's own discovery and expectations)

TIMEOUT = 60
# What the board cannot give a script: helper modules beside it, its own path and arguments,
# and random bytes (no entropy source). Files it writes go to the RAM drive.
NEEDS_HOST = re.compile(rb"\bimport\s+_|\bfrom\s+_|\bsys\.argv|__file__|\burandom\b")


class Board:
    """One emulated board with its console on a pipe."""

    def __init__(self, qemu, elf):
        self.p = subprocess.Popen(
            [qemu, "-M", "mps2-an505", "-nographic", "-monitor", "none", "-serial", "stdio",
             "-semihosting-config", "enable=on,target=native", "-kernel", elf],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buf = b""
        self.read_until(b">")

    def read_until(self, marker, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while marker not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError
                self.buf += chunk
        i = self.buf.index(marker)
        out, self.buf = self.buf[:i], self.buf[i + len(marker):]
        return out

    def run(self, source):
        """(stdout, traceback) of one script."""
        self.p.stdin.write(source.replace(b"\x04", b"") + b"\x04")
        self.p.stdin.flush()
        self.read_until(b"OK")
        out = self.read_until(b"\x04")
        err = self.read_until(b"\x04")
        self.read_until(b">")
        return out, err

    def close(self):
        self.p.kill()
        self.p.wait()


def check(board_box, qemu, elf, script):
    want_rc, want = pyrun.expected_for(script, "firmware")
    with open(script, "rb") as f:
        source = f.read()
    try:
        if board_box[0] is None:
            board_box[0] = Board(qemu, elf)
        out, err = board_box[0].run(source)
    except (TimeoutError, EOFError, BrokenPipeError) as e:
        if board_box[0] is not None:
            board_box[0].close()
        board_box[0] = None
        return False, "    board %s" % ("timed out" if isinstance(e, TimeoutError) else "stopped")
    out = out.replace(b"\r\n", b"\n")
    got_rc = 1 if err else 0
    if got_rc == want_rc and out == want:
        return True, ""
    report = ["exit status: expected %s, got %s" % (want_rc, got_rc)] if got_rc != want_rc else []
    report.extend(list(difflib.unified_diff(want.decode("utf-8", "replace").splitlines(),
                                            out.decode("utf-8", "replace").splitlines(),
                                            "expected", "firmware", lineterm="", n=2))[:60])
    if err:
        report.append("traceback:")
        report.extend(err.replace(b"\r\n", b"\n").decode("utf-8", "replace").splitlines()[-15:])
    return False, "\n".join("    " + r for r in report)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--elf", required=True)
    ap.add_argument("--qemu", default="qemu-system-arm")
    ap.add_argument("-j", type=int, default=min(os.cpu_count() or 2, 8))
    ap.add_argument("paths", nargs="*")
    a = ap.parse_args()
    elf = os.path.abspath(a.elf)
    # The suite, and the board's own scripts (its drive).
    own = os.path.join(ROOT, "platform", "mps2", "tests")
    tests = []
    for t in pyrun.find_tests(a.paths or [pyrun.HERE, own]):
        with open(t, "rb") as f:
            if not NEEDS_HOST.search(f.read()):
                tests.append(t)
    # Each worker drives its own board through its share of the scripts.
    shares = [tests[i::a.j] for i in range(a.j)]

    def work(share):
        box = [None]
        results = []
        try:
            for t in share:
                ok, report = check(box, a.qemu, elf, t)
                if not ok:
                    # Once more on a fresh board: an emulator starved of CPU time can garble a
                    # transfer, while a fault of the firmware fails again. Both runs are shown.
                    if box[0] is not None:
                        box[0].close()
                    box[0] = None
                    ok, again = check(box, a.qemu, elf, t)
                    if ok:
                        print("FLAKY %s (firmware): passed on a fresh board after\n%s" % (os.path.relpath(t, ROOT), report))
                    else:
                        report += "\n    (the same on a fresh board)"
                results.append((t, (ok, report)))
            return results
        finally:
            if box[0] is not None:
                box[0].close()

    with concurrent.futures.ThreadPoolExecutor(max_workers=a.j) as pool:
        results = [r for rs in pool.map(work, shares) for r in rs]
    passed = failed = 0
    for t, (ok, report) in sorted(results):
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAIL %s (firmware)" % os.path.relpath(t, ROOT))
            print(report)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
