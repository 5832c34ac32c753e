#!/usr/bin/env python3
# help("modules") of a board binary: the layout (sorted names, 4 columns of width 18, filled
# column by column, then the closing line) recomputed from the names it printed, and the names
# themselves checked against what the binary can import. Which modules are linked depends on
# the build, so the listing is not pinned to a fixed text.
#
#   _help_modules_check.py KELVANTIR

import os
import subprocess
import sys
import tempfile

# Every module name the firmware knows, in both built-in tables.
KNOWN = """brenmoor_bus_device brenmoor_bus_device.i2c_device brenmoor_bus_device.spi_device
aesio audiobusio audiocore audiodelays audiofilters audiofreeverb audiomixer audiomp3
bitmapfilter bitmaptools board builtins busdisplay busio digitalio displayio epaperdisplay
fontio fourwire framebufferio gc getpass gifio hashlib i2cdisplaybus jpegio lvfontio math
microcontroller orvane msgpack os rainbowio random rotaryio sdcardio sharpdisplay storage
struct supervisor synthio sys terminalio tilepalettemapper time traceback usb_cdc vectorio
warnings zlib __future__ __main__ array collections errno io json""".split()
# The core and the modules every board binary carries.
ALWAYS = "builtins sys gc orvane __future__ __main__ array collections errno io json math time os".split()
TAIL = "Plus any modules on the filesystem"


def run(binary, source):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.py")
        with open(path, "w") as f:
            f.write(source)
        p = subprocess.run([binary, "run", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def layout(names):
    rows = (len(names) + 3) // 4
    lines = []
    for r in range(rows):
        cells = [names[c * rows + r] for c in range(4) if c * rows + r < len(names)]
        lines.append("".join(n.ljust(18) for n in cells[:-1]) + cells[-1])
    return "\n".join(lines + [TAIL]) + "\n"


def main():
    binary = sys.argv[1]
    rc, out = run(binary, 'help("modules")\n')
    failures = []
    if rc != 0:
        failures.append("help('modules') exited with %r" % rc)
    names = out.split()
    tail_words = TAIL.split()
    if names[-len(tail_words):] != tail_words:
        failures.append("missing closing line")
    names = names[:-len(tail_words)]
    if layout(sorted(names)) != out:
        failures.append("layout differs:\n" + out + "--- expected ---\n" + layout(sorted(names)))
    unknown = sorted(set(names) - set(KNOWN))
    missing = sorted(set(ALWAYS) - set(names))
    if unknown:
        failures.append("unknown modules listed: %s" % unknown)
    if missing:
        failures.append("core modules not listed: %s" % missing)
    # Listed means importable; known but unlisted means absent from this build.
    probe = "".join(
        "try:\n    __import__(%r)\n    print(%r, 'yes')\nexcept ImportError:\n    print(%r, 'no')\n" % (n, n, n)
        for n in KNOWN if n != "__main__")
    rc, out = run(binary, probe)
    for line in out.splitlines():
        name, found = line.split()
        if (found == "yes") != (name in names):
            failures.append("%s: listed=%s but import %s" % (name, name in names,
                                                             "works" if found == "yes" else "fails"))
    for f in failures:
        print("FAIL:", f)
    print("help('modules'): %d modules, %s" % (len(names), "ok" if not failures else "FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
