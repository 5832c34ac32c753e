"""A host tool that runs a program on a board through its raw prompt, as deployment tools do.

    python3 raw_client.py DEVICE FILE.py

DEVICE is the board's serial device (a pseudo-terminal here). The program is sent by raw
paste with the board's flow control (plain raw mode when the board refuses raw paste); its
output goes to stdout, its error output to stderr, and the exit status is 1 when there was
error output.
"""
import os
import select
import sys
import termios
import time
import tty

TIMEOUT = 60.0


class Link:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.buf = b""

    def write(self, data):
        os.write(self.fd, data)

    def read_until(self, marker):
        end = time.monotonic() + TIMEOUT
        while marker not in self.buf:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError("no %r from the board; got %r" % (marker, self.buf[-200:]))
            self.buf += os.read(self.fd, 4096)
        before, _, self.buf = self.buf.partition(marker)
        return before

    def read_exact(self, n):
        while len(self.buf) < n:
            if not select.select([self.fd], [], [], TIMEOUT)[0]:
                raise TimeoutError("board went quiet")
            self.buf += os.read(self.fd, 4096)
        data, self.buf = self.buf[:n], self.buf[n:]
        return data


def enter_raw(link):
    # A key leaves the wait after a program, Ctrl-C stops a running one, Ctrl-A asks for raw.
    link.write(b"\r\x03\x03")
    time.sleep(0.2)
    termios.tcflush(link.fd, termios.TCIFLUSH)
    link.buf = b""
    link.write(b"\x01")
    link.read_until(b"raw REPL; CTRL-B to exit\r\n>")


def send_raw_paste(link, source):
    """Returns False when the board does not do raw paste."""
    link.write(b"\x05A\x01")
    if link.read_exact(2) != b"R\x01":
        link.read_until(b">")
        return False
    window = int.from_bytes(link.read_exact(2), "little")
    credits = 0
    at = 0
    while at < len(source):
        while credits == 0:
            byte = link.read_exact(1)
            if byte == b"\x01":
                credits += 1
            elif byte == b"\x04":  # the board ended the paste early (a syntax error)
                link.write(b"\x04")
                return True
        chunk = source[at:at + window]
        link.write(chunk)
        at += len(chunk)
        credits -= 1
    link.write(b"\x04")
    # Whatever credits are still on the way come before the acknowledging 0x04.
    link.read_until(b"\x04")
    return True


def run(path, source):
    link = Link(path)
    enter_raw(link)
    if not send_raw_paste(link, source):
        link.write(source + b"\x04")
        ack = link.read_exact(2)
        if ack != b"OK":
            raise RuntimeError("board did not accept the program: %r" % ack)
    out = link.read_until(b"\x04")
    err = link.read_until(b"\x04")
    link.read_until(b">")
    link.write(b"\x02")  # back to the friendly prompt
    os.close(link.fd)
    return out, err


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[2], "rb") as f:
        source = f.read()
    out, err = run(sys.argv[1], source)
    sys.stdout.buffer.write(out)
    sys.stderr.buffer.write(err)
    return 1 if err else 0


if __name__ == "__main__":
    sys.exit(main())
