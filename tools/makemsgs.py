#!/usr/bin/env python3
"""Compressed message store: collects every OV_ERROR_TEXT("...") literal of the firmware's
sources and writes the compressed records with their decoding tables.

A record is one length byte (bytes of the UTF-8 text) followed by a bit stream, most
significant bit first, of canonical prefix codes of 2 to 13 bits. A symbol is a code point,
0x80 + w for dictionary word w, or 1 followed by an 11-bit interned-name id."""

import collections
import heapq
import json
import os
import re
import sys

import makeqstrdata

MSG_USE_RE = re.compile(rb'\bOV_ERROR_TEXT\(\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)\)')
LITERAL_RE = re.compile(rb'"((?:[^"\\\n]|\\.)*)"')

MAX_WORDS = 0xD3 - 0x80
MIN_CODE_LEN = 2
MAX_CODE_LEN = 13
WORD_RE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|%[a-zA-Z]")


def unescape_c(body):
    """Bytes of a C string literal body."""
    out = bytearray()
    i = 0
    simple = {b"n": 10, b"t": 9, b"r": 13, b"0": 0, b"\\": 92, b'"': 34, b"'": 39, b"a": 7,
              b"b": 8, b"f": 12, b"v": 11, b"?": 63}
    while i < len(body):
        c = body[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        n = body[i + 1:i + 2]
        if n == b"x":
            j = i + 2
            while j < len(body) and body[j:j + 1] in b"0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif n in b"01234567" and n != b"":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j:j + 1] in b"01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(simple[n])
            i += 2
    return bytes(out)


def collect_messages(sources):
    msgs = set()
    for path, text in sources.items():
        for m in MSG_USE_RE.finditer(text):
            data = b"".join(unescape_c(lit.group(1)) for lit in LITERAL_RE.finditer(m.group(1)))
            try:
                s = data.decode("utf-8")
            except UnicodeDecodeError:
                raise SystemExit("makemsgs: %s: message is not UTF-8: %r" % (path, data))
            if len(data) > 255:
                raise SystemExit("makemsgs: %s: message longer than 255 bytes: %r" % (path, s))
            for ch in s:
                if ch == "\x00" or ch == "\x01" or 0x80 <= ord(ch) <= 0xD2 or ord(ch) > 0xFFFF:
                    raise SystemExit("makemsgs: %s: character %r cannot be stored" % (path, ch))
            msgs.add(s)
    return sorted(msgs)


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def choose_words(msgs):
    """Dictionary words: the words saving the most bytes, lengths 2..11."""
    counts = collections.Counter()
    for m in msgs:
        for w in WORD_RE.findall(m):
            if 2 <= len(w) <= 11 and w.isascii():
                counts[w] += 1
    scored = sorted(((c * (len(w) - 1), w) for w, c in counts.items() if c > 1), reverse=True)
    words = [w for _, w in scored[:MAX_WORDS]]
    words.sort(key=lambda w: (len(w), w))
    return words


def tokenize(msg, words, qstr_ids):
    """Symbols of one message, longest dictionary match first."""
    by_first = collections.defaultdict(list)
    for i, w in enumerate(words):
        by_first[w[0]].append((w, i))
    for k in by_first:
        by_first[k].sort(key=lambda e: -len(e[0]))
    out = []
    i = 0
    while i < len(msg):
        hit = None
        for w, idx in by_first.get(msg[i], ()):
            if msg.startswith(w, i) and not _inside_word(msg, i, len(w)):
                hit = (w, ("w", idx))
                break
        if hit is None:
            m = WORD_RE.match(msg, i)
            if m and not _inside_word(msg, i, m.end() - i):
                w = m.group(0)
                q = qstr_ids.get(w)
                if q is not None and q < 2048 and len(w) >= 5:
                    hit = (w, ("q", q))
        if hit:
            out.append(hit[1])
            i += len(hit[0])
        else:
            out.append(("c", ord(msg[i])))
            i += 1
    return out


def _inside_word(msg, i, n):
    ident = re.compile(r"[A-Za-z0-9_]")
    before = i > 0 and ident.match(msg[i - 1]) and msg[i] != "%"
    after = i + n < len(msg) and ident.match(msg[i + n]) and not msg[i].startswith("%")
    return bool(before or after)


def code_lengths(freqs):
    """Length-limited prefix code lengths (package-merge), every length in 2..13."""
    syms = sorted(freqs)
    if len(syms) < 4:
        return {s: 2 for s in syms}
    items = sorted((freqs[s], [s]) for s in syms)
    lengths = collections.Counter()
    packages = list(items)
    for _ in range(MAX_CODE_LEN - 1):
        merged = []
        for k in range(0, len(packages) - 1, 2):
            merged.append((packages[k][0] + packages[k + 1][0], packages[k][1] + packages[k + 1][1]))
        packages = sorted(items + merged, key=lambda e: e[0])
    for weight, members in packages[:2 * len(syms) - 2]:
        for s in members:
            lengths[s] += 1
    result = {s: lengths[s] for s in syms}
    # No code of length 1: the decoder's first step cannot end a symbol.
    if min(result.values()) < MIN_CODE_LEN:
        for s in result:
            result[s] = max(result[s], MIN_CODE_LEN)
        while sum(2.0 ** -l for l in result.values()) > 1.0:
            s = max((s for s in result if result[s] < MAX_CODE_LEN), key=lambda s: (-result[s], freqs[s]))
            result[s] += 1
    assert sum(2.0 ** -l for l in result.values()) <= 1.0
    return result


def encode_symbol_value(sym):
    kind, v = sym
    if kind == "c":
        return v
    if kind == "w":
        return 0x80 + v
    return 1


def generate(sources, outdir, qstr_names):
    msgs = collect_messages(sources)
    qstr_ids = {n: i for i, n in enumerate(qstr_names) if i > 1}
    words = choose_words(msgs)
    toks = [tokenize(m, words, qstr_ids) for m in msgs]
    freqs = collections.Counter()
    for t in toks:
        for sym in t:
            freqs[encode_symbol_value(sym)] += 1
    for w in words:
        for ch in w:
            freqs.setdefault(ord(ch), 0)
    for k in list(freqs):
        freqs[k] += 1
    if len(freqs) < 2:
        freqs[ord(" ")] += 1
        freqs[ord("a")] += 1
    lens = code_lengths(freqs)
    order = sorted(lens, key=lambda s: (lens[s], s))
    codes = {}
    code = 0
    prev_len = order and lens[order[0]]
    for s in order:
        code <<= lens[s] - prev_len
        prev_len = lens[s]
        codes[s] = (code, lens[s])
        code += 1
    counts = collections.Counter(lens.values())
    lengths_table = [counts.get(k + 1, 0) for k in range(MAX_CODE_LEN)]  # [k]: codes of k+1 bits

    data = bytearray()
    index = []
    offsets = []
    for m, t in zip(msgs, toks):
        off = len(data)
        offsets.append(off)
        raw = m.encode("utf-8")
        data.append(len(raw))
        bits = []
        for sym in t:
            c, n = codes[encode_symbol_value(sym)]
            bits += [(c >> (n - 1 - k)) & 1 for k in range(n)]
            if sym[0] == "q":
                bits += [(sym[1] >> (10 - k)) & 1 for k in range(11)]
        while len(bits) % 8:
            bits.append(0)
        for k in range(0, len(bits), 8):
            byte = 0
            for b in bits[k:k + 8]:
                byte = (byte << 1) | b
            data.append(byte)
        index.append((fnv1a(raw), off))
    index.sort()
    for a, b in zip(index, index[1:]):
        if a[0] == b[0]:
            raise SystemExit("makemsgs: two messages share a hash; change one of them")

    wlencount = [sum(1 for w in words if len(w) == n) for n in range(2, 12)]
    words_blob = "".join(words)

    idx = ["// Generated by tools/makemsgs.py: message hash -> offset of its compressed record."]
    idx.append("constexpr ov_msg_index_entry_t ov_msg_index[] = {")
    if not index:
        idx.append("    {0, 0},")
    for h, off in index:
        idx.append("    {0x%08xu, %du}," % (h, off))
    idx.append("};")
    makeqstrdata.write_if_changed(os.path.join(outdir, "msgindex.generated.h"), "\n".join(idx) + "\n")

    def c_bytes(b):
        rows = []
        for k in range(0, len(b), 24):
            rows.append("    " + ", ".join(str(x) for x in b[k:k + 24]) + ",")
        return rows

    out = ["// Generated by tools/makemsgs.py: compressed messages and their decoding tables."]
    out.append("const uint8_t ov_msg_data[] = {")
    out += c_bytes(data or b"\0")
    out.append("};")
    out.append("static const uint8_t ov_msg_lengths[%d] = {%s};" % (MAX_CODE_LEN, ", ".join(map(str, lengths_table))))
    out.append("static const uint16_t ov_msg_values[%d] = {%s};" % (len(order), ", ".join(str(s) for s in order)))
    out.append("static const uint8_t ov_msg_wlencount[10] = {%s};" % ", ".join(map(str, wlencount)))
    out.append("static const char ov_msg_words[] = %s;" % makeqstrdata.c_string(words_blob.encode()))
    out.append("#define OV_MSG_COUNT (%d)" % len(msgs))
    makeqstrdata.write_if_changed(os.path.join(outdir, "msgdata.generated.h"), "\n".join(out) + "\n")

    # Every text with its record, for tests that decompress the whole catalogue.
    cat = ["// Generated by tools/makemsgs.py: the message catalogue (tests only)."]
    cat.append("static const struct { uint32_t offset; const char *text; } ov_msg_catalogue[] = {")
    for m, off in zip(msgs, offsets):
        cat.append("    {%d, %s}," % (off, makeqstrdata.c_string(m.encode())))
    if not msgs:
        cat.append("    {0, \"\"},")
    cat.append("};")
    makeqstrdata.write_if_changed(os.path.join(outdir, "msgcatalogue.generated.h"), "\n".join(cat) + "\n")


def main(argv):
    root, outdir = argv[1], argv[2]
    os.makedirs(outdir, exist_ok=True)
    sources = makeqstrdata.read_sources(root)
    names = makeqstrdata.generate(sources, outdir)
    generate(sources, outdir, ["" if n is None else n for n in names])


if __name__ == "__main__":
    main(sys.argv)
