#!/usr/bin/env python3
"""Runs the benchmark programs under `kelvantir run` and under CPython, alternating, and
prints median wall times, their ratio, peak memory and (with --callgrind) instruction counts.
Every program prints a checksum; the two interpreters must print the same one.

  bench/run.py --binary build-release/kelvantir [--runs 5] [--callgrind] [NAME...]
  bench/run.py --binary build/kelvantir --smoke      # tiny sizes, checksums only
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Each program with the tiny size the smoke check runs it at; the timed runs use the
# program's own default size (about a second under CPython) unless --size says otherwise.
PROGRAMS = {
    "richards": 1,
    "nqueens": 6,
    "fannkuch": 6,
    "nbody": 200,
    "spectral_norm": 12,
    "deltablue": 1,
    "raytrace": 12,
    "float_loop": 5000,
    "str_build": 3000,
    "dict_set": 5000,
    "generators": 3000,
    "method_calls": 3000,
}


class RunError(Exception):
    pass


def run_once(argv, timeout):
    """Runs argv; returns (stdout, wall seconds). Memory is measured on a run of its own."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=HERE)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise RunError("%s: timed out after %d s" % (" ".join(argv), timeout))
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RunError("%s: exit status %d\n%s" % (" ".join(argv), proc.returncode,
                                                   err.decode(errors="replace")[-2000:]))
    # The board's console ends lines with CR LF; the checksum is the text, not the line end.
    return out.replace(b"\r\n", b"\n").decode(errors="replace"), wall


def measure_rss(argv, timeout):
    """Maximum resident size in KiB of one run of argv. A child's ru_maxrss keeps the
    high-water mark of the process it was forked from, so a child forked from this script
    would report this script's size; /usr/bin/time is small enough not to hide the figure."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as f:
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f.name] + argv,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              cwd=HERE, timeout=timeout)
        if proc.returncode != 0:
            raise RunError("%s: failed while measuring memory" % " ".join(argv))
        return int(f.read().split()[-1])


def callgrind_count(argv, timeout):
    """Instructions executed by one run of argv under callgrind (a noise-free figure)."""
    with tempfile.TemporaryDirectory() as tmp:
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + os.path.join(tmp, "cg.out")]
        proc = subprocess.run(cmd + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              cwd=HERE, timeout=timeout)
        m = re.search(rb"Collected\s*:\s*(\d+)", proc.stderr)
        if proc.returncode != 0 or m is None:
            raise RunError("%s: callgrind failed\n%s" % (" ".join(argv),
                                                        proc.stderr.decode(errors="replace")[-2000:]))
        return int(m.group(1))


def argv_for(interp, name, size):
    script = name + ".py"
    extra = [] if size is None else [str(size)]
    if interp["kind"] == "kelvantir":
        return [interp["path"], "run", script] + extra
    return [interp["path"], script] + extra


def smoke(args, names):
    kv = {"kind": "kelvantir", "path": args.binary}
    py = {"kind": "python", "path": args.python}
    passed = failed = 0
    for name in names:
        size = PROGRAMS[name]
        try:
            want, _ = run_once(argv_for(py, name, size), args.timeout)
            got, _ = run_once(argv_for(kv, name, size), args.timeout)
        except RunError as e:
            print("FAIL %s: %s" % (name, e))
            failed += 1
            continue
        if got != want:
            print("FAIL %s %s: kelvantir printed %r, CPython %r" % (name, size, got, want))
            failed += 1
        else:
            print("ok   %s %s: %s" % (name, size, got.strip()))
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def fmt_kib(k):
    return "%.1f MiB" % (k / 1024.0) if k >= 10240 else "%d KiB" % k


def startup_time(args):
    """Median wall time of `kelvantir run` on an empty file."""
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as f:
        empty = f.name
    try:
        times = [run_once([args.binary, "run", empty], args.timeout)[1] for _ in range(21)]
    finally:
        os.unlink(empty)
    return statistics.median(times)


def bench(args, names):
    kv = {"kind": "kelvantir", "path": args.binary}
    py = {"kind": "python", "path": args.python}
    sizes = {n: None for n in names}
    for spec in args.size:
        n, _, v = spec.partition("=")
        sizes[n] = int(v)

    rows = []
    mismatches = []
    for name in names:
        times = {"kelvantir": [], "python": []}
        outs = {"kelvantir": set(), "python": set()}
        for i in range(args.runs):
            # Alternate which interpreter goes first so that drift in the machine's load or
            # clock falls on both alike.
            order = (kv, py) if i % 2 == 0 else (py, kv)
            for interp in order:
                out, wall = run_once(argv_for(interp, name, sizes[name]), args.timeout)
                times[interp["kind"]].append(wall)
                outs[interp["kind"]].add(out)
        checksum = " ".join(sorted(outs["python"])).strip()
        if outs["kelvantir"] != outs["python"]:
            mismatches.append("%s: kelvantir printed %r, CPython %r"
                              % (name, sorted(outs["kelvantir"]), sorted(outs["python"])))
        row = {
            "name": name,
            "checksum": checksum,
            "kv": statistics.median(times["kelvantir"]),
            "py": statistics.median(times["python"]),
            "kv_rss": measure_rss(argv_for(kv, name, sizes[name]), args.timeout),
            "py_rss": measure_rss(argv_for(py, name, sizes[name]), args.timeout),
        }
        if args.callgrind:
            row["kv_ir"] = callgrind_count(argv_for(kv, name, sizes[name]), args.timeout * 100)
            row["py_ir"] = callgrind_count(argv_for(py, name, sizes[name]), args.timeout * 100)
        rows.append(row)
        print("  %-14s %s" % (name, checksum), file=sys.stderr, flush=True)

    head = "| program | kelvantir | CPython | ratio | kelvantir RSS | CPython RSS | RSS ratio |"
    rule = "|---|---:|---:|---:|---:|---:|---:|"
    if args.callgrind:
        head += " kelvantir Ir | CPython Ir | Ir ratio |"
        rule += "---:|---:|---:|"
    print(head)
    print(rule)
    for r in rows:
        line = "| %s | %.3f s | %.3f s | %.2f | %s | %s | %.3f |" % (
            r["name"], r["kv"], r["py"], r["kv"] / r["py"], fmt_kib(r["kv_rss"]),
            fmt_kib(r["py_rss"]), r["kv_rss"] / r["py_rss"])
        if args.callgrind:
            line += " %d M | %d M | %.2f |" % (round(r["kv_ir"] / 1e6), round(r["py_ir"] / 1e6),
                                              r["kv_ir"] / r["py_ir"])
        print(line)
    geo = math.exp(sum(math.log(r["kv"] / r["py"]) for r in rows) / len(rows))
    print()
    print("geometric mean of time ratios (kelvantir/CPython): %.2f" % geo)
    if args.callgrind:
        geo_ir = math.exp(sum(math.log(r["kv_ir"] / r["py_ir"]) for r in rows) / len(rows))
        print("geometric mean of instruction-count ratios: %.2f" % geo_ir)
    worst = max(rows, key=lambda r: r["kv"] / r["py"])
    print("worst time ratio: %s %.2f" % (worst["name"], worst["kv"] / worst["py"]))
    print("kelvantir run of an empty file: %.1f ms (median of 21)" % (startup_time(args) * 1000))
    print("heap high-water mark: not reported (the binary has no way to report it yet); "
          "RSS is the whole process's maximum resident size")
    print("median of %d runs each, alternating; %s; %s" % (args.runs, machine(), python_version(args)))
    if mismatches:
        print()
        for m in mismatches:
            print("CHECKSUM MISMATCH " + m)
        return 1
    return 0


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores" % (model, os.cpu_count() or 0)


def python_version(args):
    out = subprocess.run([args.python, "-c", "import sys; print(sys.version.split()[0])"],
                         capture_output=True, text=True)
    return "CPython " + out.stdout.strip()


def real_python(name):
    """The interpreter binary behind NAME: a launcher script in front of it (as version
    managers install) would add its own start-up to every timing and hide the interpreter
    from callgrind, which does not follow exec."""
    out = subprocess.run([name, "-c", "import sys; print(sys.executable)"],
                         capture_output=True, text=True)
    path = out.stdout.strip()
    return path if out.returncode == 0 and path else name


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True, help="the kelvantir binary")
    ap.add_argument("--python", default="python3", help="the CPython to compare with")
    ap.add_argument("--runs", type=int, default=5, help="runs of each program under each interpreter")
    ap.add_argument("--size", action="append", default=[], metavar="NAME=N",
                    help="run NAME with size N instead of its default")
    ap.add_argument("--callgrind", action="store_true", help="also count instructions under callgrind")
    ap.add_argument("--smoke", action="store_true", help="tiny sizes, compare checksums only")
    ap.add_argument("--timeout", type=int, default=120, help="seconds allowed for one run")
    ap.add_argument("names", nargs="*", help="programs to run (default: all)")
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.python = real_python(args.python)
    for n in args.names:
        if n not in PROGRAMS:
            ap.error("no benchmark named %r (have: %s)" % (n, ", ".join(PROGRAMS)))
    names = args.names or list(PROGRAMS)
    for spec in args.size:
        n, eq, v = spec.partition("=")
        if n not in PROGRAMS or not eq or not v.isdigit():
            ap.error("--size wants NAME=N with a benchmark's name, not %r" % spec)
    try:
        return smoke(args, names) if args.smoke else bench(args, names)
    except RunError as e:
        print("error: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
