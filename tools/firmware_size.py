#!/usr/bin/env python3
# Size report of the Cortex-M33 image: text, data and bss of the linked image, the static
# RAM it takes, and the object files that contribute the most code and RAM.
#
#   firmware_size.py --size arm-none-eabi-size --elf build-arm/kelvantir.elf --objects build-arm

import argparse
import os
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



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", default="arm-none-eabi-size")
    ap.add_argument("--elf", required=True)
    ap.add_argument("--objects", required=True)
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

    objs = []
    for root, _, files in os.walk(a.objects):
        objs += [os.path.join(root, f) for f in files if f.endswith(".obj") or f.endswith(".o")]
    if objs:
        rows = berkeley(a.size, sorted(objs))
        rows.sort(key=lambda r: r[0], reverse=True)
        print("  largest object files (text / data+bss, before unused sections are dropped):")
        for t, d, b, path in rows[:a.top]:
            name = os.path.basename(path)
            for ext in (".obj", ".o"):
                if name.endswith(ext):
                    name = name[: -len(ext)]
            print("    %7d  %6d  %s" % (t, d + b, name))
    if text > TEXT_TARGET:
        print("  warning: text exceeds the %d KiB target" % (TEXT_TARGET // 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
