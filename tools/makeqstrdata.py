#!/usr/bin/env python3
"""Interned-name tables: collects every OV_QSTR_<name> used by the firmware's sources and
writes the id enumeration and the two built-in pools (static pool in its fixed order, then the
constant pool sorted in byte order)."""

import json
import os
import re
import sys

# The static pool: ids 0..216 in this order (compiled module files refer to them by id).
STATIC_NAMES = [
    None, "", "__dir__", "\n", " ", "*", "/", "<module>", "_", "__call__", "__class__",
    "__delitem__", "__enter__", "__exit__", "__getattr__", "__getitem__", "__hash__",
    "__init__", "__int__", "__iter__", "__len__", "__main__", "__module__", "__name__",
    "__new__", "__next__", "__qualname__", "__repr__", "__setitem__", "__str__",
    "ArithmeticError", "AssertionError", "AttributeError", "BaseException", "EOFError",
    "Ellipsis", "Exception", "GeneratorExit", "ImportError", "IndentationError", "IndexError",
    "KeyError", "KeyboardInterrupt", "LookupError", "MemoryError", "NameError", "NoneType",
    "NotImplementedError", "OSError", "OverflowError", "RuntimeError", "StopIteration",
    "SyntaxError", "SystemExit", "TypeError", "ValueError", "ZeroDivisionError", "abs", "all",
    "any", "append", "args", "bool", "builtins", "bytearray", "bytecode", "bytes", "callable",
    "chr", "classmethod", "clear", "close", "const", "copy", "count", "dict", "dir", "divmod",
    "end", "endswith", "eval", "exec", "extend", "find", "format", "from_bytes", "get",
    "getattr", "globals", "hasattr", "hash", "id", "index", "insert", "int", "isalpha",
    "isdigit", "isinstance", "islower", "isspace", "issubclass", "isupper", "items", "iter",
    "join", "key", "keys", "len", "list", "little", "locals", "lower", "lstrip", "main", "map",
    "orvane", "next", "object", "open", "ord", "pop", "popitem", "pow", "print", "range",
    "read", "readinto", "readline", "remove", "replace", "repr", "reverse", "rfind", "rindex",
    "round", "rsplit", "rstrip", "self", "send", "sep", "set", "setattr", "setdefault", "sort",
    "sorted", "split", "start", "startswith", "staticmethod", "step", "stop", "str", "strip",
    "sum", "super", "throw", "to_bytes", "tuple", "type", "update", "upper", "utf-8", "value",
    "values", "write", "zip", "<dictcomp>", "<genexpr>", "<lambda>", "<listcomp>", "<setcomp>",
    "__abs__", "__add__", "__and__", "__bool__", "__complex__", "__contains__", "__delete__",
    "__divmod__", "__eq__", "__float__", "__floordiv__", "__ge__", "__get__", "__gt__",
    "__iadd__", "__invert__", "__isub__", "__le__", "__lshift__", "__lt__", "__matmul__",
    "__mod__", "__mul__", "__ne__", "__neg__", "__or__", "__pos__", "__pow__", "__radd__",
    "__rand__", "__rfloordiv__", "__rlshift__", "__rmatmul__", "__rmod__", "__rmul__",
    "__ror__", "__rpow__", "__rrshift__", "__rshift__", "__rsub__", "__rtruediv__", "__rxor__",
    "__set__", "__sub__", "__truediv__", "__xor__",
]
assert len(STATIC_NAMES) == 217

# Escapes for characters that cannot appear in a C name (see py/qstr.h).
ESCAPES = {
    " ": "space", "*": "star", "/": "slash", ".": "dot", "-": "dash", "<": "lt", ">": "gt",
    ":": "colon",
}
UNESCAPES = {v: k for k, v in ESCAPES.items()}
ESCAPE_RE = re.compile(r"_(?:(" + "|".join(UNESCAPES) + r")|0x([0-9a-f]{2}))_")

SOURCE_DIRS = ["py", "extmod", "shared", "supervisor", "shared-bindings", "shared-module",
               "ports", "lib", "platform"]
SOURCE_FILES = ["main.cpp"]
SOURCE_EXT = (".c", ".cpp", ".h", ".hpp", ".inc")

QSTR_USE_RE = re.compile(rb"\bOV_QSTR_([A-Za-z0-9_]*)")


def source_files(root):
    """Every firmware source under root (generated headers live in the build tree)."""
    out = []
    for d in SOURCE_DIRS:
        top = os.path.join(root, d)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(n for n in dirnames if not n.startswith("."))
            for f in sorted(filenames):
                if f.endswith(SOURCE_EXT):
                    out.append(os.path.join(dirpath, f))
    for f in SOURCE_FILES:
        p = os.path.join(root, f)
        if os.path.exists(p):
            out.append(p)
    return out


def read_sources(root):
    data = {}
    for path in source_files(root):
        with open(path, "rb") as fh:
            data[path] = fh.read()
    return data


def decode_ident(ident):
    """C name after OV_QSTR_ -> text."""
    out = []
    i = 0
    prev_plain_underscore = False
    while i < len(ident):
        if ident[i] == "_" and not prev_plain_underscore:
            m = ESCAPE_RE.match(ident, i)
            if m:
                out.append(UNESCAPES[m.group(1)] if m.group(1) else chr(int(m.group(2), 16)))
                i = m.end()
                prev_plain_underscore = False
                continue
        prev_plain_underscore = ident[i] == "_"
        out.append(ident[i])
        i += 1
    return "".join(out)


def encode_text(text):
    """Text -> C name after OV_QSTR_ (the inverse of decode_ident)."""
    out = []
    for ch in text:
        if ch.isascii() and (ch.isalnum() or ch == "_"):
            out.append(ch)
        elif ch in ESCAPES:
            out.append("_" + ESCAPES[ch] + "_")
        else:
            for b in ch.encode("utf-8"):
                out.append("_0x%02x_" % b)
    ident = "".join(out)
    if decode_ident(ident) != text:
        raise SystemExit("makeqstrdata: name %r has no unambiguous C spelling" % text)
    return ident


def compute_hash(data):
    h = 5381
    for c in data:
        h = ((h * 33) ^ c) & 0xFFFFFFFF
    h &= 0xFF
    return h or 1


def c_string(data):
    out = []
    for b in data:
        if b == 0x22 or b == 0x5C:
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' avoids trigraphs
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def collect_names(sources):
    names = set()
    for text in sources.values():
        for m in QSTR_USE_RE.finditer(text):
            names.add(decode_ident(m.group(1).decode()))
    return names


def write_if_changed(path, content):
    try:
        with open(path, "r", encoding="utf-8") as fh:
            if fh.read() == content:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(content)
    os.replace(tmp, path)


def generate(sources, outdir):
    used = collect_names(sources)
    static_set = set(n for n in STATIC_NAMES if n is not None)
    const_names = sorted((n for n in used if n not in static_set), key=lambda s: s.encode())
    for n in const_names:
        if len(n.encode()) > 255:
            raise SystemExit("makeqstrdata: name too long: %r" % n)

    all_names = list(STATIC_NAMES) + const_names
    defs = ["// Generated by tools/makeqstrdata.py: one line per built-in interned name."]
    defs.append("QDEF(OV_QSTRnull, \"\")")
    seen = {}
    for i, n in enumerate(all_names[1:], start=1):
        ident = "OV_QSTR_" + encode_text(n)
        if ident in seen:
            raise SystemExit("makeqstrdata: %r and %r share the C name %s" % (seen[ident], n, ident))
        seen[ident] = n
        defs.append("QDEF(%s, %s)" % (ident, c_string(n.encode())))
    write_if_changed(os.path.join(outdir, "qstrdefs.generated.h"), "\n".join(defs) + "\n")

    def pool(name, prev, first, names, alloc, is_sorted):
        # A record of the pool's own size (an open array cannot be initialised portably),
        # laid out exactly as qstr_pool_t.
        datas = [b"" if n is None else n.encode() for n in names]
        lines = []
        lines.append("static const qstr_hash_t %s_hashes[] = {%s};" % (
            name, ", ".join(str(compute_hash(d)) for d in datas)))
        lines.append("static const qstr_len_t %s_lengths[] = {%s};" % (
            name, ", ".join(str(len(d)) for d in datas)))
        lines.append("static const struct {")
        lines.append("    const qstr_pool_t *prev;")
        lines.append("    size_t total_prev_len : 31;")
        lines.append("    size_t is_sorted : 1;")
        lines.append("    size_t alloc;")
        lines.append("    size_t len;")
        lines.append("    qstr_hash_t *hashes;")
        lines.append("    qstr_len_t *lengths;")
        lines.append("    const char *qstrs[%d];" % max(1, len(datas)))
        lines.append("} %s = {" % name)
        lines.append("    %s, %d, %d, %d, %d," % (prev, first, 1 if is_sorted else 0, alloc, len(names)))
        lines.append("    (qstr_hash_t *)%s_hashes, (qstr_len_t *)%s_lengths," % (name, name))
        lines.append("    {")
        for d in datas:
            lines.append("        %s," % c_string(d))
        lines.append("    },")
        lines.append("};")
        return lines

    data = ["// Generated by tools/makeqstrdata.py: the built-in pools, included by py/qstr.cpp."]
    data += pool("ov_qstr_static_pool", "NULL", 0, STATIC_NAMES, len(STATIC_NAMES), False)
    data += pool("ov_qstr_const_pool_data", "(const qstr_pool_t *)&ov_qstr_static_pool", len(STATIC_NAMES),
                 const_names, 10, True)
    data.append("#define OV_QSTR_CONST_POOL ((const qstr_pool_t *)&ov_qstr_const_pool_data)")
    write_if_changed(os.path.join(outdir, "qstrpools.generated.h"), "\n".join(data) + "\n")

    write_if_changed(os.path.join(outdir, "qstrnames.generated.json"),
                     json.dumps(["" if n is None else n for n in all_names]) + "\n")
    return all_names


def main(argv):
    root, outdir = argv[1], argv[2]
    os.makedirs(outdir, exist_ok=True)
    generate(read_sources(root), outdir)


if __name__ == "__main__":
    main(sys.argv)
