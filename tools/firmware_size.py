#!/usr/bin/env python3
# Size report of the Cortex-M33 image: text, data and bss of the linked image, the static
# RAM it takes, and the object files that contribute the most code and RAM.
#
#   firmware_size.py --size arm-none-eabi-size --elf build-arm/kelvantir.elf --objects build-arm
#
# The per-object figures come from the linker map beside the image (kelvantir.map), so they
# count only what the image keeps.

import argparse
import collections
import os
import re
import subprocess
import sys

FLASH_BYTES = 2 * 1024 * 1024
RAM_BYTES = 512 * 1024
TEXT_TARGET = 600 * 1024


def berkeley(size_tool, paths):
    """(text, data, bss, path) of each file, as the size tool counts them."""
    out = subprocess.run([size_tool, "-B"] + paths, check=True, stdout=subprocess.PIPE,
                         text=True).stdout.splitlines()
    rows = []
    for line in out[1:]:
        f = line.split()
        if len(f) >= 6:
            rows.append((int(f[0]), int(f[1]), int(f[2]), " ".join(f[5:])))
    return rows



SECTION_RE = re.compile(r"^ (\.\S+|COMMON)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$")
PLACED_RE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def kept_by_object(map_path):
    """{object: [flash bytes, RAM bytes]} of the input sections the linker placed."""
    sizes = collections.defaultdict(lambda: [0, 0])
    with open(map_path, errors="replace") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        return sizes
    pending = None
    for line in lines[start:]:
        m = SECTION_RE.match(line)
        if m:
            pending = m.group(1)
            if m.group(2) is None:
                continue
            addr, size, obj = m.group(2), m.group(3), m.group(4)
        else:
            m = PLACED_RE.match(line)
            if not m or pending is None:
                pending = None
                continue
            addr, size, obj = m.groups()
        name, pending = pending, None
        addr, size = int(addr, 16), int(size, 16)
        if addr == 0 or size == 0 or "(size before relaxing)" in obj:
            continue
        obj = re.sub(r"^.*/", "", obj)
        if name.startswith((".text", ".rodata", ".ARM", ".init_array")):
            sizes[obj][0] += size
        elif name.startswith(".data"):
            sizes[obj][0] += size
            sizes[obj][1] += size
        elif name.startswith((".bss", "COMMON")):
            sizes[obj][1] += size
    return sizes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", default="arm-none-eabi-size")
    ap.add_argument("--elf", required=True)
    ap.add_argument("--top", type=int, default=12)
    a = ap.parse_args()

    (text, data, bss, _), = berkeley(a.size, [a.elf])
    syms = dict()
    for line in subprocess.run([a.size.replace("size", "nm"), a.elf], check=True,
                               stdout=subprocess.PIPE, text=True).stdout.splitlines():
        f = line.split()
        if len(f) == 3:
            syms[f[2]] = int(f[0], 16)
    heap = syms.get("__heap_end", 0) - syms.get("__heap_start", 0)
    stack = syms.get("__stack_top", 0) - syms.get("__stack_bottom", 0)
    static_ram = data + bss - heap - stack

    print("firmware image %s" % os.path.relpath(a.elf))
    print("  text %7d  data %6d  bss %7d  (flash %d of %d KiB; core text target %d KiB)"
          % (text, data, bss, (text + data + 1023) // 1024, FLASH_BYTES // 1024, TEXT_TARGET // 1024))
    print("  static RAM %d bytes (data + bss without the %d KiB outer heap and the %d KiB stack);"
          " RAM %d of %d KiB"
          % (static_ram, heap // 1024, stack // 1024, (data + bss + 1023) // 1024, RAM_BYTES // 1024))

    sizes = kept_by_object(os.path.splitext(a.elf)[0] + ".map")
    if sizes:
        print("  largest contributors (flash / RAM bytes kept in the image):")
        for obj, (fl, ram) in sorted(sizes.items(), key=lambda kv: kv[1][0], reverse=True)[:a.top]:
            print("    %7d  %6d  %s" % (fl, ram, obj))
        print("  largest static RAM users:")
        for obj, (fl, ram) in sorted(sizes.items(), key=lambda kv: kv[1][1], reverse=True)[:5]:
            if ram:
                print("    %7d  %s" % (ram, obj))
    if text > TEXT_TARGET:
        print("  warning: text exceeds the %d KiB target" % (TEXT_TARGET // 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
