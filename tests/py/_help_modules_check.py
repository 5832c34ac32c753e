#!/usr/bin/env python3
# help("modules") of a board binary: exactly the known modules this build can import, sorted,
# in 4 columns of width 18 filled column by column (a longer name runs into the next column),
# then the closing line. Which modules are linked depends on the build, so the listing is
# recomputed from an import probe rather than pinned to one text.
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
    failures = []
    # Which known modules this build links: the listing must name exactly those.
    probe = "".join(
        "try:\n    __import__(%r)\n    print(%r)\nexcept ImportError:\n    pass\n" % (n, n)
        for n in KNOWN if n != "__main__")
    rc, out = run(binary, probe)
    if rc != 0:
        failures.append("import probe exited with %r" % rc)
    linked = sorted(out.split() + ["__main__"])
    missing = sorted(set(ALWAYS) - set(linked))
    if missing:
        failures.append("core modules missing: %s" % missing)
    rc, out = run(binary, 'help("modules")\n')
    if rc != 0:
        failures.append("help('modules') exited with %r" % rc)
    # Names longer than a column run into the next one, as the fixed width makes them.
    if out != layout(linked):
        failures.append("listing differs:\n" + out + "--- expected ---\n" + layout(linked))
    for f in failures:
        print("FAIL:", f)
    print("help('modules'): %d modules, %s" % (len(linked), "ok" if not failures else "FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
