#!/usr/bin/env python3
"""Writes the linker script that gathers the code a run of the board binary touches.

The kernel maps a file-backed binary 64 KiB at a time around every page a process touches,
so a run's resident size follows how many 64 KiB windows of code it touches, not how much
code it runs. This tool runs a training set of Python scripts under a probe link of the board
binary (valgrind's callgrind, which records every instruction address executed), finds the
input sections that each run entered, and writes a linker script that places them first,
those that most runs need at the front, so that an ordinary run stays within a few windows:

  code_layout.py --binary PROBE --map PROBE.map --out layout.ld [--jobs N] SCRIPT-OR-DIR...

The probe must be linked from the same objects as the final binary; sections are named by
archive member and section name, which do not depend on where the probe put them. Without
valgrind, or when no run could be traced, the script it writes changes nothing.
"""
import argparse
import bisect
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Output sections whose input sections the layout orders.
TEXT = ".text"
RODATA = ".rodata"

# The C library carries several variants of its string functions and picks one by the CPU's
# features when the binary starts; valgrind's CPU has other features than the host's, so a
# traced run enters another variant than a native run does. A variant that was entered brings
# all its siblings (memcmp-ssse3.o, memcmp-sse4.o, memcmp-ia32.o, ...) along.
VARIANT = re.compile(r"^([A-Za-z0-9_]+?)-(?:c|ia32|i[3-6]86|sse\w*|ssse3\w*|avx\w*|evex\w*|atom\w*)"
                     r"(?:-[\w-]+)?\.o$")

# Folders whose libraries hold the optional modules: among sections that as many training runs
# entered, their code follows the core's. Libraries
# from outside the build tree (the map names them by absolute path) other than the C and C++
# runtime are there for modules too (a decoder, a crypto library).
MODULE_DIRS = ("shared-bindings/", "shared-module/", "lib/mp3/")
RUNTIME = re.compile(r"^(libc|libm|libgcc|libgcc_eh|libstdc\+\+|libsupc\+\+|libpthread)\.a$"
                     r"|^crt\w*\.o$")

# Small helper routines that many objects carry a copy of (the linker keeps the first copy
# it meets): where that copy came from says nothing about the rest of its object file.
SHARED_COPY = re.compile(r"^\.text\.__x86\.")


class Section:
    __slots__ = ("addr", "size", "name", "file", "out")

    def __init__(self, addr, size, name, file, out):
        self.addr, self.size, self.name, self.file, self.out = addr, size, name, file, out


def parse_map(text):
    """Input sections (with a size) of the memory map in a GNU ld map file, by address."""
    sections = []
    out = None
    pending = None
    lines = text.split("\n")
    try:
        start = next(i for i, l in enumerate(lines) if l.startswith("Linker script and memory map"))
    except StopIteration:
        return sections
    for line in lines[start + 1:]:
        if line.startswith("Cross Reference Table"):
            break
        m = re.match(r"^([._A-Za-z][\w.]*)(?:\s|$)", line)
        if m:  # an output section (its address may follow on the next line)
            out = m.group(1)
            pending = None
            continue
        m = re.match(r"^ ([._A-Za-z][^\s]*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$", line)
        if m and not line.startswith("  "):
            if m.group(2) is None:  # a long input section name: its figures are on the next line
                pending = m.group(1)
                continue
            name, addr, size, file = m.group(1), m.group(2), m.group(3), m.group(4)
        else:
            m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if not (m and pending):
                pending = None
                continue
            name, addr, size, file = pending, m.group(1), m.group(2), m.group(3)
        pending = None
        size = int(size, 16)
        if size and out is not None:
            sections.append(Section(int(addr, 16), size, name, file.strip(), out))
    sections.sort(key=lambda s: s.addr)
    return sections


def parse_cref(text):
    """[(symbol, defining file, set of files that refer to it)] from the cross reference
    table that GNU ld writes into the map with --cref."""
    refs = []
    at = text.find("\nCross Reference Table")
    if at < 0:
        return refs
    for line in text[at:].split("\n")[4:]:
        m = re.match(r"^(\S+)\s+(\S.*)$", line)
        if m:
            refs.append((m.group(1), m.group(2).strip(), set()))
            continue
        m = re.match(r"^\s+(\S.*)$", line)
        if m and refs:
            refs[-1][2].add(m.group(1).strip())
    return refs


def parse_symbols(text):
    """{symbol: address} of the global symbols that the map lists under their sections."""
    end = text.find("\nCross Reference Table")
    symbols = {}
    for m in re.finditer(r"^\s+0x([0-9a-f]+)\s+([A-Za-z_.$][\w.$@]*)$",
                         text if end < 0 else text[:end], re.M):
        symbols[m.group(2)] = int(m.group(1), 16)
    return symbols


def member(file):
    """(archive base name or None, object name) of a map file column."""
    m = re.match(r"^(.*)\(([^()]*)\)$", file)
    if m:
        return os.path.basename(m.group(1)), m.group(2)
    return None, os.path.basename(file)


def pattern(sec):
    """The linker-script input section description that names sec."""
    archive, obj = member(sec.file)
    where = "*%s:%s" % (archive, obj) if archive else "*" + obj
    return "%s(%s)" % (where, sec.name)


def is_module(sec):
    if any(d in sec.file for d in MODULE_DIRS):
        return True
    archive, obj = member(sec.file)
    return os.path.isabs(sec.file) and not RUNTIME.match(archive or obj)


def touched_addresses(callgrind_out):
    """Instruction addresses recorded in a callgrind file written with --dump-instr=yes."""
    with open(callgrind_out, errors="replace") as f:
        for line in f:
            if line.startswith("0x"):
                yield int(line.split(None, 1)[0], 16)


def trace(binary, script, starts, sections, timeout):
    """Indices of the text sections that one run of script entered (empty if it could not
    be traced)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        argv = ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--compress-strings=no",
                "--compress-pos=no", "--callgrind-out-file=" + out, binary, "run",
                os.path.basename(script)]
        try:
            subprocess.run(argv, cwd=os.path.dirname(script) or ".", stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return set()
        if not os.path.exists(out):
            return set()
        hit = set()
        for a in touched_addresses(out):
            i = bisect.bisect_right(starts, a) - 1
            if i >= 0 and a < sections[i].addr + sections[i].size:
                hit.add(i)
        return hit


PTRACE_TRACEME, PTRACE_PEEKUSER, PTRACE_SINGLESTEP, PTRACE_KILL = 0, 3, 9, 8
RIP_OFFSET = 16 * 8  # the instruction pointer's place in x86-64's user_regs_struct


def native_trace(binary, script, starts, sections, options=(), limit=5000000):
    """Indices of the text sections that one native run of script enters, found by stepping
    its main thread one instruction at a time. A run under valgrind differs from a native one
    where the C library asks the kernel or the CPU: the kernel's vDSO is set up only natively,
    and string functions pick their variant by the CPU's features. Start-up runs once per
    process, so the short run of an empty program is stepped natively. Empty if this host
    cannot trace (not x86-64 Linux, or tracing refused)."""
    import ctypes
    if sys.platform != "linux" or os.uname().machine != "x86_64":
        return set()
    try:
        libc = ctypes.CDLL(None, use_errno=True)
    except OSError:
        return set()
    libc.ptrace.restype = ctypes.c_long
    libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
    pid = os.fork()
    if pid == 0:
        try:
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            os.chdir(os.path.dirname(script) or ".")
            if libc.ptrace(PTRACE_TRACEME, 0, None, None) == 0:
                os.execv(binary, [binary, "run"] + list(options) + [os.path.basename(script)])
        finally:
            os._exit(127)
    hit = set()
    steps = 0
    try:
        _, status = os.waitpid(pid, 0)  # stopped at the exec
        while os.WIFSTOPPED(status) and steps < limit:
            ctypes.set_errno(0)
            ip = libc.ptrace(PTRACE_PEEKUSER, pid, ctypes.c_void_p(RIP_OFFSET), None)
            if ip == -1 and ctypes.get_errno():
                break
            i = bisect.bisect_right(starts, ip) - 1
            if i >= 0 and ip < sections[i].addr + sections[i].size:
                hit.add(i)
            sig = os.WSTOPSIG(status)
            sig = 0 if sig == 5 else sig  # SIGTRAP is the step itself
            if libc.ptrace(PTRACE_SINGLESTEP, pid, None, ctypes.c_void_p(sig)) != 0:
                break
            _, status = os.waitpid(pid, 0)
            steps += 1
    finally:
        if steps >= limit or os.WIFSTOPPED(status):
            libc.ptrace(PTRACE_KILL, pid, None, None)
            try:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            except OSError:
                pass
    return hit


def training_scripts(paths):
    """The scripts named, and those in the folders named (not helpers whose names start
    with an underscore, which the scripts import)."""
    found = []
    for p in paths:
        if os.path.isdir(p):
            for n in sorted(os.listdir(p)):
                if n.endswith(".py") and not n.startswith("_"):
                    found.append(os.path.abspath(os.path.join(p, n)))
        elif p.endswith(".py"):
            found.append(os.path.abspath(p))
    return found


def order(sections, counts):
    """Text sections to place first, in order: what every run enters (start-up, the compiler's
    and the VM's main paths), then by how many runs entered them (the core's before the
    modules' among equals), then where the probe had them (which keeps each file's code
    together). A module routine that most runs enter (a collector hook) sits with the core's
    code of that rank rather than behind all of it."""
    counts = dict(counts)
    # Spread each variant family's highest count over all its members.
    family = {}
    for i, s in enumerate(sections):
        archive, obj = member(s.file)
        m = VARIANT.match(obj)
        if archive and m:
            family.setdefault((archive, m.group(1)), []).append(i)
    for members in family.values():
        best = max(counts.get(i, 0) for i in members)
        if best:
            for i in members:
                counts[i] = max(counts.get(i, 0), best)
    chosen = [i for i in counts if counts[i] > 0]
    every = max(counts.values(), default=0)
    chosen.sort(key=lambda i: (counts[i] < every, -counts[i], is_module(sections[i]),
                               sections[i].addr))
    return chosen, counts


def data_order(data_sections, text_sections, text_order, refs, symbols):
    """Read-only data sections to place first: those of the object files whose code runs, in
    the order of that code's files (a file's tables are read by its own code), each followed
    by the data it refers to in other files: the sections holding the symbols it names, and
    whole files holding only data (no code), directly or through other such files (the C
    library's locale tables, reached through its global locale)."""
    rank = {}
    for pos, i in enumerate(text_order):
        if not SHARED_COPY.match(text_sections[i].name):
            rank.setdefault(text_sections[i].file, (pos, 0))
    has_code = set(s.file for s in text_sections)
    users = {}
    named = {}  # data section: the rank of the first file with code that runs and names it
    whole = {}  # file with code that does not run: the rank of the data it holds
    starts = [s.addr for s in data_sections]
    for symbol, definer, referrers in refs:
        if definer not in has_code:
            for r in referrers:
                users.setdefault(r, []).append(definer)
            continue
        addr = symbols.get(symbol)
        ranked = [rank[r] for r in referrers if r in rank]
        if addr is None or not ranked:
            continue
        i = bisect.bisect_right(starts, addr) - 1
        if i >= 0 and addr < starts[i] + data_sections[i].size and data_sections[i].file == definer:
            best = (min(ranked)[0], 1)
            named[i] = min(named.get(i, best), best)
            # The rest of that file's data is what the named object points into (a module
            # object's globals and their table), found through local symbols the map omits.
            rest = (best[0], 2)
            whole[definer] = min(whole.get(definer, rest), rest)
    frontier = sorted(rank, key=lambda f: rank[f])
    depth = 0
    while frontier:
        depth += 1
        nxt = []
        for f in frontier:
            for d in sorted(users.get(f, ())):
                if d not in rank:
                    rank[d] = (rank[f][0], depth)
                    nxt.append(d)
        frontier = nxt
    keys = {}
    for i, s in enumerate(data_sections):
        if s.file in rank:
            keys[i] = rank[s.file]
        elif s.file in whole:
            keys[i] = whole[s.file]
        if i in named:
            keys[i] = min(keys.get(i, named[i]), named[i])
    chosen = sorted(keys, key=lambda i: (keys[i], data_sections[i].addr))
    return [data_sections[i] for i in chosen]


def script(text, rodata):
    lines = ["/* Generated by cmake/code_layout.py: the code and read-only data that the",
             "   training runs touched, gathered ahead of the rest. */",
             "SECTIONS", "{"]
    if text:
        lines += ["  .text.hot :", "  {"] + ["    " + pattern(s) for s in text] + ["  }"]
    lines.append("}")
    lines.append("INSERT BEFORE .text;")
    if rodata:
        # After .rodata, hottest last: start-up reads the first word of .eh_frame, which comes
        # next, so that read falls in a window the start-up touches anyway. (Sections named
        # in an INSERT script are taken before the default script's patterns, wherever the
        # script is inserted.)
        lines += ["SECTIONS", "{", "  .rodata.hot :", "  {"]
        lines += ["    " + pattern(s) for s in reversed(rodata)] + ["  }", "}",
                                                                   "INSERT AFTER .rodata;"]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--map", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument("--timeout", type=int, default=120, help="seconds allowed for one traced run")
    ap.add_argument("paths", nargs="+", help="training scripts or folders of them")
    a = ap.parse_args()

    text_order, rodata_order = [], []
    scripts = training_scripts(a.paths)
    if shutil.which("valgrind") is None:
        print("code_layout: valgrind not found; the default layout stays", file=sys.stderr)
    else:
        with open(a.map) as f:
            map_text = f.read()
        all_sections = parse_map(map_text)
        text = [s for s in all_sections if s.out == TEXT]
        starts = [s.addr for s in text]
        binary = os.path.abspath(a.binary)
        counts = {}
        traced = 0
        with concurrent.futures.ThreadPoolExecutor(max(1, a.jobs)) as pool:
            for hit in pool.map(lambda s: trace(binary, s, starts, text, a.timeout), scripts):
                traced += 1 if hit else 0
                for i in hit:
                    counts[i] = counts.get(i, 0) + 1
        # Every process starts the same way: the native start-up counts as part of every run.
        # It runs with --stats, so that the few hundred bytes that write the heap's figures at
        # exit (which the benchmark harness asks for) do not cost windows of their own.
        with tempfile.TemporaryDirectory() as tmp:
            empty = os.path.join(tmp, "empty.py")
            open(empty, "w").close()
            stats = ("--stats", os.path.join(tmp, "stats"))
            for i in native_trace(binary, empty, starts, text, stats):
                counts[i] = max(counts.get(i, 0), traced)
        if traced == 0:
            print("code_layout: no training run could be traced; the default layout stays",
                  file=sys.stderr)
        else:
            chosen, counts = order(text, counts)
            text_order = [text[i] for i in chosen]
            rodata = [s for s in all_sections if s.out == RODATA]
            rodata_order = data_order(rodata, text, chosen, parse_cref(map_text),
                                      parse_symbols(map_text))
            print("code_layout: %d runs traced, %d KiB of code and %d KiB of read-only data "
                  "placed first" % (traced, sum(s.size for s in text_order) // 1024,
                                    sum(s.size for s in rodata_order) // 1024), file=sys.stderr)
    tmp = a.out + ".tmp"
    with open(tmp, "w") as f:
        f.write(script(text_order, rodata_order))
    os.replace(tmp, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
