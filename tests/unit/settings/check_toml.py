"""Checks the settings cases marked "toml" against Python's own TOML reader."""
import math
import os
import sys
import tomllib


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.txt")
    failures = checked = 0
    for n, line in enumerate(open(path, encoding="utf-8"), 1):
        if line.startswith("#") or not line.strip():
            continue
        agreement, key, expect, contents = line.rstrip("\n").split(" | ", 3)
        if agreement != "toml":
            continue
        getter, _, want = expect.partition(":")
        data = unescape(contents)
        try:
            doc = tomllib.loads(data.decode("utf-8"))
            # A key after a table header lands in the table: the top level lacks it.
            got = doc[key] if key in doc else "!NOT_FOUND"
        except (tomllib.TOMLDecodeError, UnicodeDecodeError):
            got = "!ERROR"
        if want.startswith("!"):
            ok = got == "!NOT_FOUND" if want == "!NOT_FOUND" else got == "!ERROR" or (
                getter == "bool" and not isinstance(got, bool))
        elif getter == "str":
            ok = isinstance(got, str) and got.encode("utf-8") == unescape(want)
        elif getter == "int":
            ok = type(got) is int and got == int(want)
        elif getter == "float":
            ok = isinstance(got, (int, float)) and float(got) == float(want)
        elif getter == "bool":
            ok = got is (want == "true")
        else:
            ok = False
        checked += 1
        if not ok:
            failures += 1
            print("line %d: tomllib gives %r for %r, the table says %s" % (n, got, contents, expect))
    print("%d passed, %d failed" % (checked - failures, failures))
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
