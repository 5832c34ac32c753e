#!/usr/bin/env python3
# Python behaviour suite: runs every script under tests/py with `kelvantir run` and
# compares its output with CPython's output, or with the .exp file beside the script.
#
#   run.py --kelvantir build/kelvantir [--env NAME=VALUE ...] [--label TEXT] [SCRIPT-OR-DIR ...]
#
# A test is any *.py file below this folder whose name does not start with "_" (those are
# helper modules imported by tests). Standard output and the exit status must both match.
# The traceback of an uncaught exception goes to stderr, which is compared only when a .err
# file beside the script pins it (this system's traceback format).

import argparse
import concurrent.futures
import difflib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 30


def find_tests(paths):
    found = []
    for p in paths:
        p = os.path.abspath(p)
        if os.path.isfile(p):
            found.append(p)
            continue
        for root, dirs, files in os.walk(p):
            dirs[:] = sorted(d for d in dirs if not d.startswith(("_", ".")))
            for f in sorted(files):
                if f.endswith(".py") and not f.startswith("_") and f != "run.py":
                    found.append(os.path.join(root, f))
    return found


def set_timeout(seconds):
    global TIMEOUT
    TIMEOUT = seconds


def run(cmd, cwd, env):
    try:
        p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        return "timeout", e.stdout or b"", e.stderr or b""


def expected_for(script, variant=None):
    """(exit status, output) a script must give: its .exp (or, for a build variant such as
    "firmware" whose module set differs, its .<variant>.exp when there is one), else CPython's."""
    exp = script[:-3] + ".exp"
    if variant and os.path.exists(script[:-3] + "." + variant + ".exp"):
        exp = script[:-3] + "." + variant + ".exp"
    if os.path.exists(exp):
        with open(exp, "rb") as f:
            data = f.read()
        # An .exp may pin an uncaught exception with a last line "EXIT 1".
        lines = data.split(b"\n")
        if len(lines) >= 2 and lines[-1] == b"" and lines[-2].startswith(b"EXIT "):
            return int(lines[-2][5:]), b"\n".join(lines[:-2]) + (b"\n" if len(lines) > 2 else b"")
        return 0, data
    env = dict(os.environ, PYTHONHASHSEED="0", PYTHONIOENCODING="utf-8")
    rc, out, err = run([sys.executable, os.path.basename(script)], os.path.dirname(script), env)
    if rc == "timeout":
        raise RuntimeError("CPython timed out on " + script)
    return (0 if rc == 0 else 1), out


def check(script, binary, env):
    want_rc, want = expected_for(script)
    rc, out, err = run([binary, "run", os.path.basename(script)], os.path.dirname(script), env)
    # The board's console ends lines with CR LF; kelvantir run writes LF.
    out = out.replace(b"\r\n", b"\n")
    err = err.replace(b"\r\n", b"\n")
    got_rc = rc if rc == "timeout" else (0 if rc == 0 else (1 if rc == 1 else rc))
    err_file = script[:-3] + ".err"
    want_err = None
    if os.path.exists(err_file):
        with open(err_file, "rb") as f:
            want_err = f.read()
    if got_rc == want_rc and out == want and (want_err is None or err == want_err):
        return True, ""
    report = ["exit status: expected %s, got %s" % (want_rc, got_rc)] if got_rc != want_rc else []
    if out != want:
        diff = difflib.unified_diff(want.decode("utf-8", "replace").splitlines(),
                                    out.decode("utf-8", "replace").splitlines(),
                                    "expected", "kelvantir", lineterm="", n=2)
        report.extend(list(diff)[:60])
    if want_err is not None and err != want_err:
        report.append("stderr differs from " + os.path.basename(err_file) + ":")
        report.extend(difflib.unified_diff(want_err.decode("utf-8", "replace").splitlines(),
                                           err.decode("utf-8", "replace").splitlines(),
                                           "expected", "kelvantir", lineterm="", n=2))
    elif err:
        report.append("stderr:")
        report.extend(err.decode("utf-8", "replace").splitlines()[-15:])
    return False, "\n".join("    " + r for r in report)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kelvantir", required=True)
    ap.add_argument("--env", action="append", default=[])
    ap.add_argument("--label", default="")
    # A binary that collects before every allocation (and more so one under the sanitizers)
    # runs the heavier scripts many times slower.
    ap.add_argument("--timeout", type=int, default=TIMEOUT)
    ap.add_argument("-j", type=int, default=os.cpu_count() or 2)
    ap.add_argument("paths", nargs="*")
    a = ap.parse_args()
    set_timeout(a.timeout)
    binary = os.path.abspath(a.kelvantir)
    env = dict(os.environ)
    for kv in a.env:
        k, _, v = kv.partition("=")
        env[k] = v
    tests = find_tests(a.paths or [HERE])
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.j) as pool:
        results = list(pool.map(lambda t: (t, check(t, binary, env)), tests))
    for t, (ok, report) in results:
        name = os.path.relpath(t, HERE)
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAIL %s%s" % (name, a.label))
            print(report)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
