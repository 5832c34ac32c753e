#!/usr/bin/env python3
# Compiled modules behave as their source: every script of the behaviour suite that
# ovb-cross compiles is imported once from source and once as .ovb (with every helper
# module compiled too), and both runs must give the same output, errors and exit status.
#
#   run_ovb.py --kelvantir build/kelvantir --ovb-cross build/ovb-cross --scratch DIR
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

SUITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "py")
TIMEOUT = 30


def copy_suite(dest):
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(SUITE, dest, ignore=shutil.ignore_patterns("_awaiting_modules", "run.py", "*.exp", "*.err", "CMakeLists.txt",
                                                              "__pycache__"))


def sources(root):
    for d, dirs, files in os.walk(root):
        for f in sorted(files):
            if f.endswith(".py"):
                yield os.path.join(d, f)


def compile_tree(ovb_cross, root):
    """Replaces every source that compiles by its .ovb; returns the ones that did not."""
    failed = []
    for src in sources(root):
        # Compiled from the file's own folder, so that tracebacks name it as the source run does.
        p = subprocess.run([ovb_cross, os.path.basename(src)], cwd=os.path.dirname(src),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if p.returncode == 0:
            os.remove(src)
        else:
            failed.append(os.path.relpath(src, root))
    return failed


def run(binary, cwd, module):
    driver = "_ovbdrv_%s.py" % module
    with open(os.path.join(cwd, driver), "w") as f:
        f.write("import %s\n" % module)
    try:
        p = subprocess.run([binary, "run", driver], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=TIMEOUT)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kelvantir", required=True)
    ap.add_argument("--ovb-cross", required=True)
    ap.add_argument("--scratch", required=True)
    args = ap.parse_args()

    src_root = os.path.join(args.scratch, "source")
    ovb_root = os.path.join(args.scratch, "compiled")
    copy_suite(src_root)
    copy_suite(ovb_root)
    not_compiled = compile_tree(args.ovb_cross, ovb_root)
    modules = [f[:-4] for f in sorted(os.listdir(ovb_root))
               if f.endswith(".ovb") and not f.startswith("_")]
    if len(modules) < 10:
        print("only %d scripts compiled" % len(modules))
        return 1

    def check(m):
        want = run(args.kelvantir, src_root, m)
        got = run(args.kelvantir, ovb_root, m)
        return m, want == got and want[0] != "timeout", want, got

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for m, ok, want, got in pool.map(check, modules):
            if not ok:
                failures += 1
                print("FAIL %s as .ovb" % m)
                print("  source: exit %s\n%s%s" % (want[0], want[1].decode("utf-8", "replace")[-2000:],
                                                 want[2].decode("utf-8", "replace")[-2000:]))
                print("  .ovb:   exit %s\n%s%s" % (got[0], got[1].decode("utf-8", "replace")[-2000:],
                                                 got[2].decode("utf-8", "replace")[-2000:]))
    print("%d scripts run as .ovb, %d differ; kept as source (no compile): %s"
          % (len(modules), failures, ", ".join(not_compiled) or "none"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
