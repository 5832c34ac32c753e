"""busio, board's bus accessors and the bus device helpers against the simulated board's
peripheral models: scripts run by `kelvantir --board-config FILE run`, and the booted board for
what lives across a soft reload and the USB serial channels."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)

# A register file at 0x50 and a second device at 0x3c on the Arduino I2C bus; on the SPI bus a
# shift-register device selected by D10 (P0_26) and a listener without chip select that logs
# every byte on the wire.
CONFIG = """
i2c_regs flexcomm2_lpi2c2 address=0x50 size=16 init=00112233445566778899aabbccddeeff
i2c_regs flexcomm2_lpi2c2 address=0x3c size=4
i2c_regs flexcomm2_lpi2c2 address=0x77 size=4
spi_device arduino_spi cs=P0_26 mode=shift log={dir}/selected.log
spi_device arduino_spi mode=script reply=ff log={dir}/wire.log
"""


# What a script's calls raise, one line each.
ATTEMPT = """
def attempt(f):
    try:
        f()
        print("ok")
    except Exception as e:
        print(type(e).__name__, e)
"""


def run_script(source, config=CONFIG):
    """(exit status, stdout, stderr, {log name: text}) of a script run with the configuration."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "board.cfg"), "w") as f:
            f.write(config.format(dir=d))
        with open(os.path.join(d, "script.py"), "w") as f:
            f.write(ATTEMPT + textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=d,
                           capture_output=True, timeout=60)
        logs = {}
        for name in os.listdir(d):
            if name.endswith(".log"):
                with open(os.path.join(d, name)) as f:
                    logs[name] = f.read()
    return p.returncode, p.stdout.decode(), p.stderr.decode(), logs


class BusTest(unittest.TestCase):
    def check(self, source, expected):
        rc, out, err, logs = run_script(source)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertEqual(out, textwrap.dedent(expected).lstrip("\n"))
        return logs


class I2C(BusTest):
    def test_scan_probe_and_transfers(self):
        self.check("""
            import board
            i2c = board.I2C()
            print(i2c is board.I2C() is board.ARDUINO_I2C(), i2c is board.MIKROBUS_I2C())
            print(i2c.try_lock(), i2c.try_lock())
            # Addresses are taken modulo 256.
            print(i2c.scan(), i2c.probe(0x50), i2c.probe(0x51), i2c.probe(0x150))
            buf = bytearray(4)
            i2c.writeto_then_readfrom(0x50, b"\\x02", buf)
            print(buf.hex())
            # The first byte of a write sets the register pointer; the rest is stored from there.
            i2c.writeto(0x50, b"\\x0e\\x01\\x02\\x03")
            i2c.writeto_then_readfrom(0x50, b"\\x0d", buf)
            print(buf.hex())
            # The pointer moves on with every byte and wraps; a read goes on from where it is.
            i2c.readfrom_into(0x50, buf, start=1, end=3)
            print(buf.hex())
            # Slices of the out buffer, negative bounds count from the end.
            i2c.writeto(0x50, b"xx\\x04\\xaa\\xbbyy", start=2, end=-2)
            i2c.writeto_then_readfrom(0x50, b"..\\x04", buf, out_start=2, in_end=2)
            print(buf.hex())
            # An array's bounds are in elements (register 0 was written by the wrap above).
            import array
            words = array.array("H", [0, 0, 0])
            i2c.writeto_then_readfrom(0x50, b"\\x00", words, in_start=1)
            print(words[0], hex(words[1]), hex(words[2]))
            i2c.unlock()
            """, """
            True False
            True False
            [60, 80, 119] True False True
            22334455
            dd010203
            dd112203
            aabb2203
            0 0x1103 0x3322
            """)

    def test_errors(self):
        self.check("""
            import board, busio
            i2c = board.I2C()
            buf = bytearray(2)
            attempt(i2c.scan)
            attempt(lambda: i2c.probe(0x50))
            attempt(lambda: i2c.writeto(0x50, b"\\x00"))
            attempt(lambda: i2c.readfrom_into(0x50, buf))
            attempt(lambda: i2c.writeto_then_readfrom(0x50, b"\\x00", buf))
            i2c.try_lock()
            attempt(lambda: i2c.readfrom_into(0x50, buf, start=1, end=1))
            attempt(lambda: i2c.readfrom_into(0x50, buf, start=-5, end=0))
            attempt(lambda: i2c.writeto_then_readfrom(0x50, b"\\x00", buf, in_start=2))
            attempt(lambda: i2c.readfrom_into(0x51, buf))
            attempt(lambda: i2c.writeto(0x51, b""))
            attempt(lambda: i2c.writeto(0x50, b"abc", start=3))
            attempt(lambda: i2c.writeto(0x50, 5))
            i2c.unlock()
            i2c.unlock()
            attempt(lambda: busio.I2C(board.SCL, board.SDA))
            attempt(lambda: busio.I2C(board.SCL, 3))
            with i2c as same:
                print(same is i2c)
            i2c.deinit()
            print(i2c.try_lock())
            """, """
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            ValueError buffer length must be >= 1
            ValueError buffer length must be >= 1
            ValueError in_buffer length must be >= 1
            OSError [Errno 5] Input/output error
            OSError [Errno 5] Input/output error
            ok
            TypeError object with buffer protocol required
            NotImplementedError Use device tree to define I2C devices
            TypeError sda must be of type Pin, not int
            True
            True
            """)


class SPI(BusTest):
    def test_configure_and_transfers(self):
        logs = self.check("""
            import board, digitalio
            spi = board.SPI()
            print(spi is board.SPI(), spi.frequency)
            cs = digitalio.DigitalInOut(board.D10)
            cs.switch_to_output(True)
            print(spi.try_lock(), spi.try_lock())
            spi.configure(baudrate=4000000, polarity=1, phase=1)
            print(spi.frequency)
            cs.value = False
            spi.write(b"\\x01\\x02\\x03")
            buf = bytearray(2)
            # The selected device answers each byte with the one before it.
            spi.readinto(buf, write_value=0x55)
            print(buf.hex())
            out = bytearray(3)
            spi.write_readinto(b"\\xa0\\xa1\\xa2", out)
            print(out.hex())
            spi.write_readinto(b"\\x10\\x11\\x12\\x13", out, out_start=1, in_end=3)
            print(out.hex())
            spi.readinto(buf)
            print(buf.hex())
            spi.write(b"", start=0)
            cs.value = True
            spi.write(b"\\x77")
            spi.unlock()
            """, """
            True 100000
            True False
            4000000
            0355
            55a0a1
            a21112
            1300
            """)
        self.assertEqual(logs["selected.log"], "0102035555a0a1a21112130000\n")
        # The listener without chip select also heard the byte sent after the deselect.
        self.assertEqual(logs["wire.log"], "0102035555a0a1a21112130000" + "77")

    def test_errors(self):
        self.check("""
            import board, busio
            spi = board.SPI()
            attempt(spi.configure)
            attempt(lambda: spi.write(b"x"))
            attempt(lambda: spi.readinto(bytearray(1)))
            attempt(lambda: spi.write_readinto(b"x", bytearray(1)))
            spi.try_lock()
            attempt(lambda: spi.configure(bits=16))
            attempt(lambda: spi.configure(polarity=2))
            attempt(lambda: spi.configure(phase=-1))
            attempt(lambda: spi.configure(bits=9))
            attempt(lambda: spi.write_readinto(b"abcd", bytearray(5)))
            attempt(lambda: spi.write_readinto(b"abcd", bytearray(5), in_end=4))
            attempt(lambda: busio.SPI(board.SCK))
            attempt(lambda: busio.SPI(board.SCK, MOSI=board.MOSI))
            spi.unlock()
            with board.SPI() as s:
                pass
            attempt(lambda: s.configure())
            attempt(lambda: s.frequency)
            print(s.try_lock())
            s.deinit()
            # The board's accessor builds the bus again for the next user.
            again = board.SPI()
            print(again is s, again.try_lock(), again.frequency)
            """, """
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            RuntimeError Function requires lock
            ValueError bits must be 8-9
            ValueError polarity must be 0-1
            ValueError phase must be 0-1
            ok
            ValueError buffer slices must be of equal length
            ok
            ValueError Must provide MISO or MOSI pin
            NotImplementedError Use device tree to define SPI devices
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            True
            True True 100000
            """)

    def test_uart_type_cannot_be_built(self):
        self.check("""
            import busio, board
            try:
                busio.UART(board.TX, board.RX)
            except NotImplementedError as e:
                print(repr(e))
            print(type(board.UART()) is busio.UART, board.UART() is board.ARDUINO_SERIAL())
            """, """
            NotImplementedError()
            True True
            """)


class BusDevice(BusTest):
    def test_i2c_device_on_the_bus(self):
        self.check("""
            import board
            from brenmoor_bus_device.i2c_device import I2CDevice
            i2c = board.I2C()
            try:
                I2CDevice(i2c, 0x51)
            except ValueError as e:
                print(e)
            print(type(I2CDevice(i2c, 0x51, probe=False)).__name__, i2c.try_lock())
            i2c.unlock()
            dev = I2CDevice(i2c, 0x50)
            with dev as d:
                print(d is dev, i2c.try_lock())
                d.write(b"\\x00\\xa1\\xa2\\xa3")
                buf = bytearray(3)
                d.write_then_readinto(b"\\x00", buf)
                print(buf.hex())
                d.write(b"..\\x01\\x5a", start=2)
                d.write_then_readinto(b"\\x00\\x01", buf, out_start=1, in_end=2)
                print(buf.hex())
                d.readinto(buf, start=2)
                print(buf.hex())
            print(i2c.try_lock())
            i2c.unlock()
            """, """
            No I2C device at address: 0x51
            I2CDevice True
            True False
            a1a2a3
            5aa3a3
            5aa333
            True
            """)

    def test_i2c_device_on_a_python_bus(self):
        self.check("""
            from brenmoor_bus_device.i2c_device import I2CDevice
            class Bus:
                def __init__(self):
                    self.calls = []
                    self.held = False
                    self.refusals = 2
                def try_lock(self):
                    # Busy for the first tries: the device keeps asking.
                    if self.refusals:
                        self.refusals -= 1
                        return False
                    if self.held:
                        return False
                    self.held = True
                    return True
                def unlock(self):
                    self.held = False
                    self.calls.append("unlock")
                def probe(self, address):
                    self.calls.append(("probe", address, self.held))
                    return address == 0x20
                def writeto(self, address, buffer, **kw):
                    self.calls.append(("writeto", address, bytes(buffer), sorted(kw.items())))
                def readfrom_into(self, address, buffer, **kw):
                    buffer[0] = 7
                    self.calls.append(("readfrom_into", address, sorted(kw.items())))
                def writeto_then_readfrom(self, address, out, into, **kw):
                    self.calls.append(("writeto_then_readfrom", address, sorted(kw)))
            bus = Bus()
            dev = I2CDevice(bus, 0x20)
            try:
                I2CDevice(bus, 0x21)
            except ValueError as e:
                print(e)
            buf = bytearray(2)
            with dev:
                dev.write(b"ab")
                dev.write(b"ab", end=1)
                dev.readinto(buf, start=1)
                dev.write_then_readinto(b"a", buf)
                dev.write_then_readinto(b"a", buf, out_end=1, in_end=2)
            for call in bus.calls:
                print(call)
            print(buf[0], bus.held)
            """, """
            No I2C device at address: 0x21
            ('probe', 32, True)
            unlock
            ('probe', 33, True)
            unlock
            ('writeto', 32, b'ab', [('start', 0)])
            ('writeto', 32, b'ab', [('end', 1), ('start', 0)])
            ('readfrom_into', 32, [('start', 1)])
            ('writeto_then_readfrom', 32, ['in_start', 'out_start'])
            ('writeto_then_readfrom', 32, ['in_end', 'in_start', 'out_end', 'out_start'])
            unlock
            7 False
            """)

    def test_spi_device_selects_configures_and_clocks(self):
        logs = self.check("""
            import board, digitalio
            from brenmoor_bus_device.spi_device import SPIDevice
            spi = board.SPI()
            cs = digitalio.DigitalInOut(board.D10)
            dev = SPIDevice(spi, cs, baudrate=250000, phase=1, extra_clocks=9)
            print(cs.direction, cs.value)
            with dev as bus:
                print(bus is spi, cs.value, spi.frequency, spi.try_lock())
                bus.write(b"\\x42")
            print(cs.value, spi.try_lock())
            spi.unlock()
            one = SPIDevice(spi, cs, extra_clocks=1)
            with one:
                spi.write(b"\\x43")
            # Active-high select: the device idles deselected, low.
            high = SPIDevice(spi, cs, cs_active_value=True)
            print(cs.value)
            with high:
                print(cs.value)
            print(cs.value)
            try:
                SPIDevice(spi, board.D10)
            except TypeError as e:
                print(e)
            """, """
            digitalio.Direction.OUTPUT True
            True False 250000 False
            True True
            False
            True
            False
            chip_select must be of type DigitalInOut or None, not Pin
            """)
        # The selected device saw only its own bytes; the wire also carried the clocks after
        # each deselect, whole bytes of 0xff: two for 9 clocks, one for 1.
        self.assertEqual(logs["selected.log"], "42\n43\n")
        self.assertEqual(logs["wire.log"], "42ffff43ff")

    def test_spi_device_on_a_python_bus(self):
        self.check("""
            from brenmoor_bus_device.spi_device import SPIDevice
            class Bus:
                def __init__(self): self.calls = []
                def try_lock(self): self.calls.append("try_lock"); return True
                def unlock(self): self.calls.append("unlock")
                def configure(self, **kw): self.calls.append(sorted(kw.items()))
                def write(self, buf): self.calls.append(bytes(buf))
            bus = Bus()
            with SPIDevice(bus, baudrate=1000, polarity=1, extra_clocks=16) as b:
                print(b is bus)
            for c in bus.calls:
                print(c)
            """, """
            True
            try_lock
            [('baudrate', 1000), ('bits', 8), ('phase', 0), ('polarity', 1)]
            b'\\xff'
            b'\\xff'
            unlock
            """)

    def test_imports_by_package_and_dotted_name(self):
        self.check("""
            import brenmoor_bus_device
            import brenmoor_bus_device.i2c_device
            import brenmoor_bus_device.spi_device as s
            from brenmoor_bus_device import i2c_device
            print(brenmoor_bus_device.spi_device is s, i2c_device is brenmoor_bus_device.i2c_device)
            print(s.__name__, i2c_device.__name__, s.SPIDevice.__name__, i2c_device.I2CDevice.__name__)
            """, """
            True True
            brenmoor_bus_device.spi_device brenmoor_bus_device.i2c_device SPIDevice I2CDevice
            """)


class BoardConfiguration(unittest.TestCase):
    def test_bad_lines_are_reported_with_their_place(self):
        for line, message in [
            ("i2c_regs flexcomm2_lpi2c2 address=0x50 colour=red", "i2c_regs does not take colour="),
            ("i2c_regs flexcomm2_lpi2c2 address=0x80", "address= must be a 7-bit address"),
            ("i2c_regs nowhere address=0x50", "cannot attach to I2C bus nowhere"),
            ("spi_device arduino_spi cs=D10", "cs= must be a pin such as P0_26"),
            ("toaster P0_01", "unknown peripheral kind toaster"),
            ("button P0_23 pressed", "expected key=value, not pressed"),
        ]:
            rc, out, err, _ = run_script("print('ran')", config="# the board\n\n" + line + "\n")
            self.assertEqual((rc, out), (2, ""), line)
            self.assertIn("board.cfg:3: " + message, err)


class BootedBoard(unittest.TestCase):
    """Board singletons across a soft reload, and the USB serial channels."""

    def start(self, files, config):
        """The board booted with `config` on a drive that holds `files` from the start."""
        self.dir = tempfile.mkdtemp(prefix="kelvantir-busio-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        # A first boot makes the drive; the files then go in as another computer would put them.
        with Board(BINARY, workdir=self.dir) as fresh:
            fresh.expect(INVITATION)
            self.assertEqual(fresh.quit(), 0)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        for name, text in files.items():
            local = os.path.join(self.dir, name)
            with open(local, "w") as f:
                f.write(textwrap.dedent(text))
            subprocess.run(["mcopy", "-i", os.path.join(self.dir, "flash.bin"), "-o", local, "::/" + name],
                           env=env, check=True, capture_output=True)
        with open(os.path.join(self.dir, "board.cfg"), "w") as f:
            f.write(config.format(dir=self.dir))
        board = Board(BINARY, workdir=self.dir, extra_args=["--board-config", os.path.join(self.dir, "board.cfg")])
        self.addCleanup(board.close)
        return board

    def repl(self, board, line):
        board.send(line.encode() + b"\r")
        board.expect(line.encode() + b"\r\n")
        return board.expect(b">>> ").decode()

    def test_i2c_singleton_across_a_soft_reload(self):
        board = self.start({}, CONFIG)
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        first = self.repl(board, "import board; i = board.I2C(); print(i.try_lock(), id(i) == id(board.I2C()), id(i))")
        held, same, ident = first.split()
        self.assertEqual((held, same), ("True", "True"))
        # The program ends holding the lock; the next run gets the same bus, free again.
        board.send(b"\x04")
        board.expect(b"soft reboot\r\n")
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        again = self.repl(board, "import board; i = board.I2C(); print(i.try_lock(), id(i), i.scan())")
        self.assertEqual(again.split(), ["True", ident, "[60,", "80,", "119]"])
        self.assertEqual(board.quit(), 0)

    def test_usb_serial_channels(self):
        config = "uart_pty cdc_acm_1 link={dir}/data-pty\n"
        board = self.start({"boot.py": "import usb_cdc\nusb_cdc.enable(console=True, data=True)\n"}, config)
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        self.repl(board, "import usb_cdc; c = usb_cdc.console; d = usb_cdc.data")
        self.assertEqual(self.repl(board, "print(type(c).__name__, type(d).__name__, c.connected, d.connected)"),
                         "Serial Serial True True\r\n")
        self.assertEqual(self.repl(board, "print(c.timeout, c.write_timeout, c.out_waiting)"), "None None 0\r\n")
        self.assertEqual(self.repl(board, "c.timeout = 0.5; print(c.timeout); c.timeout = None; print(c.timeout)"),
                         "0.5\r\nNone\r\n")
        self.assertEqual(self.repl(board, "c.write(b'on the console\\r\\n')"), "on the console\r\n16\r\n")
        # The data channel's far end is a pseudo-terminal of the host.
        fd = os.open(os.path.join(self.dir, "data-pty"), os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        self.assertEqual(self.repl(board, "print(d.write(b'ping'))"), "4\r\n")
        got = b""
        end = time.monotonic() + 10
        while len(got) < 4 and time.monotonic() < end:
            got += os.read(fd, 16)
        self.assertEqual(got, b"ping")
        os.write(fd, b"pong\nrest")
        time.sleep(0.3)
        self.assertEqual(self.repl(board, "print(d.in_waiting, d.readline(), d.read(2))"), "9 b'pong\\n' b're'\r\n")
        # Reads stop at the timeout with what came; an empty read returns at once.
        self.repl(board, "import time; d.timeout = 0.2; t = time.monotonic()")
        self.assertEqual(self.repl(board, "print(d.read(10), d.read(0), round(time.monotonic() - t, 1) >= 0.2)"),
                         "b'st' b'' True\r\n")
        os.write(fd, b"zzz")
        time.sleep(0.3)
        self.assertEqual(self.repl(board, "d.reset_input_buffer(); print(d.in_waiting, d.read(1))"), "0 b''\r\n")
        # A read that would wait for ever ends with Ctrl-C on the console.
        self.interrupted(board, "d.timeout = None; d.read(1)")
        self.assertEqual(board.quit(), 0)

    def interrupted(self, board, line, block=False):
        board.send(line.encode() + b"\r")
        board.expect(line.encode() + b"\r\n")
        if block:
            # The empty line that ends a one-line block.
            board.expect(b"... ")
            board.send(b"\r")
        time.sleep(0.3)
        board.send(b"\x03")
        self.assertIn(b"KeyboardInterrupt", board.expect(b">>> "))

    def test_ctrl_c_ends_waiting_for_a_bus(self):
        board = self.start({}, "")
        board.expect(INVITATION)
        board.send(b"\r")
        board.expect(b">>> ")
        self.repl(board, "from brenmoor_bus_device.i2c_device import I2CDevice")
        self.repl(board, "from brenmoor_bus_device.spi_device import SPIDevice")
        # The program itself holds the buses: the lock is not recursive, the helpers wait.
        self.repl(board, "import board; i2c = board.I2C(); spi = board.SPI(); print(i2c.try_lock(), spi.try_lock())")
        self.interrupted(board, "with I2CDevice(i2c, 0x20, probe=False): print('inside')", block=True)
        self.interrupted(board, "with SPIDevice(spi): print('inside')", block=True)
        self.assertNotIn(b"\r\ninside\r\n", board.output)
        self.assertEqual(board.quit(), 0)


if __name__ == "__main__":
    unittest.main()
