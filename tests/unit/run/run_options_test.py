#!/usr/bin/env python3
"""`kelvantir run` heap options: a heap limit too small for the program (or for the
interpreter itself) fails with MemoryError and exit status 1, --stats writes the heap's
figures without touching the program's output, and bad options are refused."""
import os
import subprocess
import sys
import tempfile
import unittest

BINARY = None

PROGRAM = """
data = [str(i) * 3 for i in range(300)]
print(len(data), data[-1])
"""


def run(*args, cwd):
    p = subprocess.run([BINARY, "run"] + list(args), cwd=cwd, capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode().replace("\r\n", "\n"), p.stderr.decode()


class RunOptions(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name
        with open(os.path.join(self.dir, "prog.py"), "w") as f:
            f.write(PROGRAM)

    def stats(self, *options):
        path = os.path.join(self.dir, "stats.txt")
        rc, out, err = run("--stats", path, *options, "prog.py", cwd=self.dir)
        with open(path) as f:
            lines = dict(line.rsplit(": ", 1) for line in f.read().splitlines())
        return rc, out, err, {k: int(v) for k, v in lines.items()}

    def test_stats_leave_output_alone_and_add_up(self):
        rc, out, err, st = self.stats()
        self.assertEqual((rc, out, err), (0, "300 299299299\n", ""))
        self.assertEqual(set(st), {"heap peak used", "heap peak live", "heap peak size",
                                   "heap used at exit", "heap size at exit", "collections"})
        # 300 strings of two blocks each and the list were all live at the end.
        self.assertGreater(st["heap used at exit"], 300 * 32)
        self.assertLessEqual(st["heap used at exit"], st["heap peak used"])
        self.assertLessEqual(st["heap peak used"], st["heap peak size"])
        self.assertLessEqual(st["heap peak live"], st["heap peak used"])
        rc, out, err = run("--stats", "-", "prog.py", cwd=self.dir)
        self.assertEqual(out, "300 299299299\n")
        self.assertIn("heap peak used: ", err)

    def test_heap_limit_holds_and_too_small_a_heap_fails(self):
        rc, out, err, st = self.stats("--heap-max", "24k")
        self.assertEqual((rc, out), (0, "300 299299299\n"))
        self.assertLessEqual(st["heap peak size"], 24 * 1024)
        self.assertGreater(st["collections"], 0)
        # Too small for the data, and too small for the interpreter's own set-up: both are
        # failures with a MemoryError, never a silent success.
        for limit in ("8k", "1k", "100"):
            with self.subTest(limit=limit):
                rc, out, err = run("--heap-max", limit, "prog.py", cwd=self.dir)
                self.assertEqual(rc, 1)
                self.assertIn("MemoryError", err)
                self.assertNotIn("299299299", out)

    def test_bad_options_are_refused(self):
        for args in (["--heap-max", "0"], ["--heap-max", "lots"], ["--stats"], ["--heap"],
                     ["--bogus", "1"]):
            with self.subTest(args=args):
                rc, out, err = run(*args, "prog.py", cwd=self.dir)
                self.assertEqual(rc, 2)
                self.assertIn("usage: kelvantir run", err)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
