"""sdcardio.SDCard against the simulated SD card on the Arduino SPI bus: FAT images made by
mkfs.fat and mtools, mounted at /sd by scripts run with `kelvantir --board-config FILE run`
and by the booted board; what the board wrote is checked with fsck.fat and mtools."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)
TOOLS_ENV = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin", MTOOLS_SKIP_CHECK="1")
DEINIT = "Object has been deinitialized and can no longer be used. Create a new object."

# The card's chip select is D10 (P0_26).
CARD = "sdcard arduino_spi cs=P0_26 image={dir}/card.img trace={dir}/trace.log {options}\n"
HEADER = """
import board, os, storage, sdcardio
spi = board.SPI()
def make():
    return sdcardio.SDCard(spi, board.D10)
"""


def tool(*args):
    p = subprocess.run(args, capture_output=True, env=TOOLS_ENV, timeout=60)
    return p.returncode, p.stdout.decode(errors="replace") + p.stderr.decode(errors="replace")


def make_image(path, kib=8192, files=()):
    """A FAT volume without partition table, made by mkfs.fat, with files copied in by mtools."""
    if os.path.exists(path):
        os.unlink(path)
    rc, out = tool("mkfs.fat", "-C", path, str(kib))
    assert rc == 0, out
    for name, data in files:
        src = path + ".src"
        with open(src, "wb") as f:
            f.write(data)
        rc, out = tool("mcopy", "-i", path, src, "::" + name)
        assert rc == 0, out
        os.unlink(src)


class Card(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        os.mkdir(os.path.join(self.dir, "sd"))
        self.image = os.path.join(self.dir, "card.img")

    def tearDown(self):
        self.tmp.cleanup()

    def run_board(self, source, options="kind=sdhc", extra_config=""):
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(CARD.format(dir=self.dir, options=options) + extra_config)
        with open(os.path.join(self.dir, "script.py"), "w") as f:
            f.write(HEADER + textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=self.dir,
                           capture_output=True, timeout=120)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def check(self, source, expected, options="kind=sdhc"):
        rc, out, err = self.run_board(source, options)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertEqual(out, textwrap.dedent(expected).lstrip("\n"))

    def trace(self):
        with open(os.path.join(self.dir, "trace.log")) as f:
            return f.read().split("\n")

    def fsck(self):
        rc, out = tool("fsck.fat", "-n", self.image)
        self.assertEqual(rc, 0, out)

    def mtype(self, name):
        rc, out = tool("mtype", "-i", self.image, "::" + name)
        self.assertEqual(rc, 0, out)
        return out

    def test_files_on_each_kind_of_card(self):
        for kind in ("v1", "sdsc", "sdhc"):
            with self.subTest(kind=kind):
                make_image(self.image, files=[("HELLO.TXT", b"written by mtools\n")])
                self.check("""
                    card = make()
                    print(card.count())
                    storage.mount(storage.VfsFat(card), "/sd")
                    print(open("/sd/hello.txt").read(), end="")
                    os.mkdir("/sd/logs")
                    with open("/sd/logs/run.txt", "w") as f:
                        for i in range(300):
                            f.write("line %d of the board's log\\n" % i)
                    with open("/sd/blob.bin", "wb") as f:
                        f.write(bytes(range(256)) * 40)
                    print(sorted(os.listdir("/sd")), os.listdir("/sd/logs"))
                    print(os.stat("/sd/blob.bin")[6], open("/sd/blob.bin", "rb").read() == bytes(range(256)) * 40)
                    st = os.statvfs("/sd")
                    print(st[0] * st[2] <= card.count() * 512, st[3] < st[2], st[9])
                    storage.umount("/sd")
                    """, """
                    16384
                    written by mtools
                    ['HELLO.TXT', 'blob.bin', 'logs'] ['run.txt']
                    10240 True
                    True True 255
                    """, options="kind=" + kind)
                self.fsck()
                log = self.mtype("logs/run.txt")
                self.assertEqual(log, "".join("line %d of the board's log\n" % i for i in range(300)))
                rc, out = tool("mdir", "-b", "-i", self.image, "::")
                self.assertEqual(sorted(os.path.basename(p.rstrip("/")) for p in out.split()),
                                 ["HELLO.TXT", "blob.bin", "logs"])
                # Byte addresses for cards of standard capacity, block numbers for high capacity.
                reads = [line.split() for line in self.trace() if line.startswith(("CMD17 ", "CMD18 "))]
                self.assertTrue(reads)
                unit = 1 if kind == "sdhc" else 512
                self.assertTrue(all(int(arg, 16) % unit == 0 for _, arg in reads), reads[:5])

    def test_capacity_from_the_csd(self):
        for options, blocks in (("kind=v1 blocks=2097152", 2097152),
                                ("kind=sdsc blocks=8388608", 8388608),
                                ("kind=sdhc blocks=%d" % ((0x3B37 + 1) * 1024), (0x3B37 + 1) * 1024),
                                ("kind=sdhc blocks=1073741824", 1073741824)):  # 512 GiB: C_SIZE above 16 bits
            with self.subTest(options=options):
                open(self.image, "wb").close()
                self.check("print(make().count())", "%d\n" % blocks, options=options)

    def test_start_up_failures(self):
        open(self.image, "wb").close()
        cases = [
            ("absent=1", "no SD card"),
            ("kind=sdhc init_polls=2000000000", "timeout waiting for v2 card"),
            ("kind=v1 init_polls=2000000000", "timeout waiting for v1 card"),
            ("kind=sdsc cmd8_r1=3", "couldn't determine SD card version"),
            ("kind=sdhc reject_cmd9=1", "no response from SD card"),
            ("kind=sdhc csd_structure=2", "SD card CSD format not supported"),
            ("kind=sdsc reject_cmd16=1", "can't set 512 block size"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                self.check("""
                    try:
                        make()
                    except OSError as e:
                        print(type(e).__name__, e.args)
                    print(spi.try_lock())  # the bus was given back
                    """, "OSError (%r,)\nTrue\n" % message, options="blocks=16384 " + options)
        # The bus held by someone else: errno 11.
        self.check("""
            spi.try_lock()
            try:
                make()
            except OSError as e:
                print(e.errno)
            """, "11\n")

    def test_argument_errors(self):
        make_image(self.image)
        self.check("""
            for args in ((None, board.D10), (spi, None), (spi, 3)):
                try:
                    sdcardio.SDCard(*args)
                except Exception as e:
                    print(type(e).__name__, e)
            card = make()
            for f in (card.readblocks, card.writeblocks):
                try:
                    f(0, bytearray(1000))
                except ValueError as e:
                    print(e)
            # Beyond the card's end.
            for f in (card.readblocks, card.writeblocks):
                try:
                    f(card.count(), bytearray(512))
                except OSError as e:
                    print(e.errno)
            try:
                card.readblocks(card.count() - 1, bytearray(1024))
            except OSError as e:
                print(e.errno)
            card.readblocks(card.count() - 1, bytearray(512))
            card.readblocks(0, bytearray(0))
            print("ok")
            """, """
            TypeError spi must be of type SPI, not NoneType
            TypeError 'NoneType' object does not support 'DigitalInOut'
            TypeError 'int' object does not support 'DigitalInOut'
            Buffer must be a multiple of 512 bytes
            Buffer must be a multiple of 512 bytes
            5
            5
            5
            ok
            """)

    def test_write_stream_and_raw_blocks(self):
        for kind, unit in (("sdsc", 512), ("sdhc", 1)):
            with self.subTest(kind=kind):
                make_image(self.image)
                self.check("""
                    card = make()
                    a = bytes(range(256)) * 2
                    b = bytes(255 - (i & 255) for i in range(1024))
                    card.writeblocks(10, a)
                    card.writeblocks(11, b)
                    card.writeblocks(20, a)
                    card.sync()
                    card.sync()
                    buf = bytearray(4 * 512)
                    card.readblocks(10, buf)
                    print(buf[:512] == a, buf[512:1536] == b)
                    one = bytearray(512)
                    card.readblocks(20, one)
                    print(one == a)
                    """, """
                    True True
                    True
                    """, options="kind=" + kind)
                ops = [line for line in self.trace()
                       if line.startswith(("CMD25 ", "CMD17 ", "CMD18 ", "CMD12 ", "STOP "))]
                self.assertEqual(ops, [
                    "CMD25 %08x" % (10 * unit),   # blocks 10, 11 and 12 in one stream
                    "STOP 0 0000000d",             # block 20 starts a new one
                    "CMD25 %08x" % (20 * unit),
                    "STOP 0 00000015",             # the first sync; the second has nothing to close
                    "CMD18 %08x" % (10 * unit),
                    "CMD12 00000000",
                    "CMD17 %08x" % (20 * unit),
                ])
                with open(self.image, "rb") as f:
                    f.seek(10 * 512)
                    self.assertEqual(f.read(1536), bytes(range(256)) * 2 + bytes(255 - (i & 255) for i in range(1024)))

    def test_card_failing_during_writes(self):
        for options in ("fail_writes_after=40", "remove_after_writes=40"):
            with self.subTest(options=options):
                make_image(self.image)
                self.check("""
                    card = make()
                    storage.mount(storage.VfsFat(card), "/sd")
                    try:
                        with open("/sd/big.bin", "wb") as f:
                            for i in range(100):
                                f.write(bytes([i]) * 512)
                        print("written")
                    except OSError as e:
                        print("OSError", e.errno)
                    try:
                        card.writeblocks(100, bytes(512))
                    except OSError as e:
                        print("OSError", e.errno)
                    """, """
                    OSError 5
                    OSError 5
                    """, options="kind=sdhc " + options)
                # Nothing was written past the failure.
                written = [line for line in self.trace() if line.startswith("DATA 5 ")]
                self.assertEqual(len(written), 40)

    def test_deinit(self):
        make_image(self.image)
        self.check("""
            card = make()
            card.writeblocks(3, bytes([7]) * 512)
            card.deinit()
            card.deinit()
            for name, args in (("count", ()), ("sync", ()), ("readblocks", (0, bytearray(512))),
                               ("writeblocks", (0, bytes(512)))):
                try:
                    getattr(card, name)(*args)
                except ValueError as e:
                    print(name, e)
            # Deinit closed the write stream and gave the chip select back.
            card = make()
            buf = bytearray(512)
            card.readblocks(3, buf)
            print(buf == bytes([7]) * 512)
            # A card whose bus was deinitialised counts as deinitialised too.
            spi.deinit()
            try:
                card.count()
            except ValueError as e:
                print("count", e)
            card.deinit()
            """, """
            count %s
            sync %s
            readblocks %s
            writeblocks %s
            True
            count %s
            """ % ((DEINIT,) * 5))
        self.assertIn("STOP 0 00000004", self.trace())

    def test_shares_the_bus_with_another_device(self):
        # A second device on the bus, selected by D9: the card stays deselected while it talks,
        # and every card operation ends with one byte of clock with the card deselected.
        make_image(self.image)
        other = "spi_device arduino_spi cs=P0_24 mode=echo log={dir}/other.log\n".format(dir=self.dir)
        rc, out, err = self.run_board("""
            import digitalio
            card = make()
            other_cs = digitalio.DigitalInOut(board.D9)
            other_cs.switch_to_output(True)
            def talk():
                spi.try_lock()
                spi.configure(baudrate=1000000)
                other_cs.value = False
                buf = bytearray(3)
                spi.write_readinto(b"abc", buf)
                other_cs.value = True
                spi.unlock()
                return bytes(buf)
            card.writeblocks(1, bytes([1]) * 512)
            print(talk())
            card.writeblocks(2, bytes([2]) * 512)
            buf = bytearray(1024)
            card.readblocks(1, buf)
            print(buf == bytes([1]) * 512 + bytes([2]) * 512, talk())
            """, extra_config=other)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertEqual(out, "b'abc'\nTrue b'abc'\n")
        with open(os.path.join(self.dir, "other.log")) as f:
            self.assertEqual(f.read().split(), ["616263", "616263"])
        # The two writes were one stream, in spite of the other device between them.
        self.assertEqual(sum(line.startswith("CMD25 ") for line in self.trace()), 1)


class BootedBoard(unittest.TestCase):
    def test_code_py_mounts_the_card_on_every_run(self):
        with tempfile.TemporaryDirectory() as d:
            drive = os.path.join(d, "drive")
            os.makedirs(os.path.join(drive, "sd"))
            with open(os.path.join(drive, "code.py"), "w") as f:
                f.write(textwrap.dedent("""\
                    import board, os, storage, sdcardio
                    card = sdcardio.SDCard(board.SPI(), board.D10)
                    storage.mount(storage.VfsFat(card), "/sd")
                    with open("/sd/runs.txt", "a") as f:
                        f.write("run\\n")
                    print("runs:", open("/sd/runs.txt").read().count("run"), os.listdir("/sd"))
                    # A raw write left open: the card's finaliser closes it when the run ends.
                    card.writeblocks(card.count() - 1, bytes(512))
                    """))
            image = os.path.join(d, "card.img")
            make_image(image)
            config = os.path.join(d, "board.cfg")
            with open(config, "w") as f:
                f.write("sdcard arduino_spi cs=P0_26 image=%s kind=sdsc\n" % image)
            board_dir = os.path.join(d, "board")
            os.mkdir(board_dir)
            with Board(BINARY, workdir=board_dir, extra_args=("--board-config", config, "--drive", drive)) as b:
                b.expect(b"runs: 1 ['runs.txt']")
                b.expect(INVITATION)
                # A reload runs code.py again: the card of the first run closed its write and let
                # go of the bus, and the new one starts the card afresh.
                b.send(b"\x04")
                b.expect(b"runs: 2 ['runs.txt']")
                b.expect(INVITATION)
                self.assertEqual(b.quit(), 0)
            rc, out = tool("fsck.fat", "-n", image)
            self.assertEqual(rc, 0, out)
            rc, out = tool("mtype", "-i", image, "::runs.txt")
            self.assertEqual((rc, out), (0, "run\nrun\n"))


if __name__ == "__main__":
    unittest.main()
