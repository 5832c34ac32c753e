#!/usr/bin/env python3
"""`kelvantir run` options and host conventions: a heap limit too small for the program (or
for the interpreter itself) fails with MemoryError and exit status 1, --stats writes the
heap's figures without touching the program's output, bad options are refused; input() reads
plain lines from a pipe or file as CPython does, sys.stdin ends with it and sys.stderr is the
process's stderr, and the default Python stack is deep enough
for a desktop program's recursion."""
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


def run(*args, cwd, stdin=b""):
    p = subprocess.run([BINARY, "run"] + list(args), cwd=cwd, capture_output=True, timeout=60, input=stdin)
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

    def test_input_from_a_pipe_matches_cpython(self):
        prog = os.path.join(self.dir, "ask.py")
        with open(prog, "w") as f:
            f.write('name = input("Name? ")\n'
                    'print("Hello,", name)\n'
                    'while True:\n'
                    '    try:\n'
                    '        line = input()\n'
                    '    except EOFError:\n'
                    '        print("EOF")\n'
                    '        break\n'
                    '    print(repr(line))\n')
        for data in (b"Bob\n1 2\n\nlast", b"Bob\r\nx\r\n", b"", "Zoë\n".encode()):
            with self.subTest(data=data):
                want = subprocess.run([sys.executable, prog], capture_output=True, input=data, timeout=60)
                rc, out, err = run("ask.py", cwd=self.dir, stdin=data)
                # run() reads "\r\n" as a board line end; CPython's output gets the same.
                self.assertEqual((rc, out), (want.returncode, want.stdout.decode().replace("\r\n", "\n")), err)

    def test_stdin_stream_ends_and_stderr_is_its_own(self):
        # sys.stdin read to its end from a pipe (iteration, read, readline mixed with input()),
        # and sys.stderr writes kept off stdout, both as CPython does.
        prog = os.path.join(self.dir, "cat.py")
        with open(prog, "w") as f:
            f.write('import sys\n'
                    'first = input()\n'
                    'print("first", repr(first), repr(sys.stdin.read(2)))\n'
                    'for line in sys.stdin:\n'
                    '    print(repr(line))\n'
                    '    print("seen", len(line), file=sys.stderr)\n'
                    'print(repr(sys.stdin.read()), repr(sys.stdin.readline()))\n'
                    'sys.stderr.write("done\\n")\n'
                    'print("end")\n')
        for data in (b"a\nbcd\r\ne\n\nf", b"only", b"", b"x\n"):
            with self.subTest(data=data):
                want = subprocess.run([sys.executable, prog], capture_output=True, input=data, timeout=60)
                rc, out, err = run("cat.py", cwd=self.dir, stdin=data)
                self.assertEqual((rc, out), (want.returncode, want.stdout.decode().replace("\r\n", "\n")), err)
                if rc == 0:
                    self.assertEqual(err, want.stderr.decode())

    def test_recursion_a_few_hundred_calls_deep(self):
        prog = os.path.join(self.dir, "deep.py")
        with open(prog, "w") as f:
            f.write("def depth(n):\n    return 0 if n == 0 else 1 + depth(n - 1)\n"
                    "def walk(t):\n    return 1 + sum(walk(c) for c in t)\n"
                    "t = ()\nfor _ in range(100):\n    t = (t,)\n"
                    "print(depth(400), walk(t))\n")
        self.assertEqual(run("deep.py", cwd=self.dir)[:2], (0, "400 101\n"))


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
