#!/usr/bin/env python3
"""Runs the benchmark programs under `kelvantir run` and under CPython, alternating, and
prints median wall times, their ratio, peak memory (the interpreter heap's high-water mark and
each process's maximum resident size) and (with --callgrind) instruction counts. Every
program prints a checksum; the two interpreters must print the same one. It also times
`kelvantir run` of an empty file and checks that a program with about 50 KiB of live data
runs in a 64 KiB heap.

  bench/run.py --binary build-release/kelvantir [--runs 5] [--callgrind] [NAME...]
  bench/run.py --binary build/kelvantir --smoke        # tiny sizes, checksums only
  bench/run.py --binary build/kelvantir --heap-check   # the 64 KiB heap check alone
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

# The heap check: this program keeps about 50 KiB live for its whole run and must complete,
# with CPython's checksum, in a heap of HEAP_CHECK_BYTES, both as one area of that size and
# grown from the usual small first area up to that limit.
HEAP_CHECK_PROGRAM = "live_data"
HEAP_CHECK_BYTES = 64 * 1024
HEAP_CHECK_MIN_LIVE = 40 * 1024  # less live data would make the check say little
HEAP_CHECK_OPTIONS = (["--heap", "64k", "--heap-max", "64k"], ["--heap-max", "64k"])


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


def with_stats(argv, path):
    """argv of a `kelvantir run` that also writes the heap's figures to path at exit."""
    return argv[:2] + ["--stats", path] + argv[2:]


def read_stats(path):
    """The "name: value" lines that `kelvantir run --stats` writes, as a dict of ints."""
    stats = {}
    with open(path) as f:
        for line in f:
            name, sep, value = line.rpartition(":")
            if sep and value.strip().isdigit():
                stats[name.strip()] = int(value)
    return stats


def measure_kelvantir_memory(argv, timeout):
    """(max RSS in KiB, heap figures) of one run of argv under `kelvantir run --stats`."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "stats")
        rss = measure_rss(with_stats(argv, path), timeout)
        return rss, read_stats(path)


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


def heap_live(stats):
    """The heap live column: "-" when no collection ran, so none measured live data."""
    if stats.get("collections", 0) == 0:
        return "-"
    return fmt_kib(round(stats.get("heap peak live", 0) / 1024))


def spawn_time(argv):
    """Wall time of one run of argv with no pipes, from spawning to reaping."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=null, stderr=null, cwd=HERE)
        proc.wait()
        wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RunError("%s: exit status %d" % (" ".join(argv), proc.returncode))
    return wall


STARTUP_RUNS = 51


def startup_time(args):
    """Median wall times of `kelvantir run` on an empty file and, as the floor that starting
    any process costs here, of /bin/true, alternating."""
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as f:
        empty = f.name
    try:
        kv, floor = [], []
        for _ in range(STARTUP_RUNS):
            kv.append(spawn_time([args.binary, "run", empty]))
            floor.append(spawn_time(["/bin/true"]))
    finally:
        os.unlink(empty)
    return statistics.median(kv), statistics.median(floor)


def heap_check(args):
    """Runs the heap check program in a 64 KiB heap; returns (passed, failed, report lines)."""
    py = {"kind": "python", "path": args.python}
    kv = {"kind": "kelvantir", "path": args.binary}
    want, _ = run_once(argv_for(py, HEAP_CHECK_PROGRAM, None), args.timeout)
    passed = failed = 0
    lines = []
    for options in HEAP_CHECK_OPTIONS:
        argv = argv_for(kv, HEAP_CHECK_PROGRAM, None)
        argv = argv[:2] + options + argv[2:]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "stats")
            try:
                got, _ = run_once(with_stats(argv, path), args.timeout)
                stats = read_stats(path)
            except RunError as e:
                failed += 1
                lines.append("FAIL %s %s: %s" % (HEAP_CHECK_PROGRAM, " ".join(options), e))
                continue
        live = stats.get("heap peak live", 0)
        size = stats.get("heap peak size", 0)
        problems = []
        if got != want:
            problems.append("printed %r, CPython %r" % (got, want))
        if size > HEAP_CHECK_BYTES:
            problems.append("heap grew to %d bytes" % size)
        if live < HEAP_CHECK_MIN_LIVE:
            problems.append("only %d bytes live, the check needs at least %d" % (live, HEAP_CHECK_MIN_LIVE))
        status = "FAIL" if problems else "ok  "
        failed += 1 if problems else 0
        passed += 0 if problems else 1
        lines.append("%s %s %s: %s; heap peak live %d bytes, peak used %d, heap size %d, %d collections%s"
                     % (status, HEAP_CHECK_PROGRAM, " ".join(options), got.strip(), live,
                        stats.get("heap peak used", 0), size, stats.get("collections", 0),
                        "".join("; " + p for p in problems)))
    return passed, failed, lines


def run_heap_check(args):
    passed, failed, lines = heap_check(args)
    for line in lines:
        print(line)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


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
            "py_rss": measure_rss(argv_for(py, name, sizes[name]), args.timeout),
        }
        row["kv_rss"], row["kv_heap"] = measure_kelvantir_memory(argv_for(kv, name, sizes[name]),
                                                                 args.timeout)
        if args.callgrind:
            row["kv_ir"] = callgrind_count(argv_for(kv, name, sizes[name]), args.timeout * 100)
            row["py_ir"] = callgrind_count(argv_for(py, name, sizes[name]), args.timeout * 100)
        rows.append(row)
        print("  %-14s %s" % (name, checksum), file=sys.stderr, flush=True)

    head = ("| program | kelvantir | CPython | ratio | heap peak | heap live | kelvantir RSS "
            "| CPython RSS | RSS ratio |")
    rule = "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
    if args.callgrind:
        head += " kelvantir Ir | CPython Ir | Ir ratio |"
        rule += "---:|---:|---:|"
    print(head)
    print(rule)
    for r in rows:
        line = "| %s | %.3f s | %.3f s | %.2f | %s | %s | %s | %s | %.3f |" % (
            r["name"], r["kv"], r["py"], r["kv"] / r["py"],
            fmt_kib(round(r["kv_heap"].get("heap peak used", 0) / 1024)),
            heap_live(r["kv_heap"]),
            fmt_kib(r["kv_rss"]), fmt_kib(r["py_rss"]), r["kv_rss"] / r["py_rss"])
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
    worst_rss = max(rows, key=lambda r: r["kv_rss"] / r["py_rss"])
    print("worst RSS ratio: %s %.3f" % (worst_rss["name"], worst_rss["kv_rss"] / worst_rss["py_rss"]))
    start, floor = startup_time(args)
    print("kelvantir run of an empty file: %.1f ms (median of %d; /bin/true: %.1f ms)"
          % (start * 1000, STARTUP_RUNS, floor * 1000))
    print("heap peak: most bytes in allocated blocks at any moment (garbage included); heap live: "
          "most bytes still allocated after a collection (- when none ran); RSS: the whole "
          "process's maximum resident size")
    _, check_failed, check_lines = heap_check(args)
    print("%d KiB heap check:" % (HEAP_CHECK_BYTES // 1024))
    for line in check_lines:
        print("  " + line)
    print("median of %d runs each, alternating; %s; %s" % (args.runs, machine(), python_version(args)))
    if mismatches:
        print()
        for m in mismatches:
            print("CHECKSUM MISMATCH " + m)
    return 1 if check_failed or mismatches else 0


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
    ap.add_argument("--heap-check", action="store_true",
                    help="only check that a program with about 50 KiB live data runs in a 64 KiB heap")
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
        if args.heap_check:
            return run_heap_check(args)
        return smoke(args, names) if args.smoke else bench(args, names)
    except RunError as e:
        print("error: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
