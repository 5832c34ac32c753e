# String building: concatenation, join, %-formatting, f-strings, slicing and the common
# str methods, folded into a checksum of character codes.
import sys


def fold(s, acc):
    for i in range(0, len(s), 7):
        acc = (acc * 131 + ord(s[i])) % 1000000007
    return acc


def reverse_words(s):
    words = s.split(" ")
    words.reverse()
    return " ".join(words)


def build(n):
    acc = 0
    length = 0
    line = ""
    parts = []
    for i in range(n):
        word = "w%d" % (i * 7919 % 1000)
        line += word + ","
        parts.append(f"{word}:{i % 97:03d}")
        if len(line) > 120:
            up = line.upper().replace("W", "x")
            fields = up.split(",")
            joined = "-".join(f.strip() for f in fields if f)
            acc = fold(joined, acc)
            length += len(joined)
            line = line[60:]
        if len(parts) >= 64:
            block = " ".join(parts)
            acc = fold(reverse_words(block.lower()), acc)
            length += len(block) + block.count("w1") + block.find(":050")
            parts = []
    rest = "|".join(parts)
    tail = "*" * (200 - len(line)) + line + rest + "." * max(0, 30 - len(rest))
    return len(tail) + length, fold(tail, acc)


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    length, acc = build(n)
    print("str_build", n, length, acc)


main()
