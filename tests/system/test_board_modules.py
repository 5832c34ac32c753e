"""The board's own modules, which only the simulated FRDM-MCXN947 has: the board table and
the pins of microcontroller as scripts run by `kelvantir run`, and on the booted board the
interruptible time.sleep, getpass without echo and a programmatic safe-mode request."""
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)

# Every name of the board table with its pin, in table order.
BOARD_PINS = [
    ("USER_SW3", "P0_06"), ("RED_LED", "P0_10"), ("LED", "P0_10"), ("LED0", "P0_10"), ("D7", "P0_10"),
    ("A0", "P0_14"), ("A2", "P0_15"), ("A1", "P0_22"), ("A3", "P0_23"), ("USER_SW2", "P0_23"),
    ("D9", "P0_24"), ("D11", "P0_25"), ("D10", "P0_26"), ("GREEN_LED", "P0_27"), ("LED1", "P0_27"),
    ("D8", "P0_27"), ("D6", "P0_28"), ("D0", "P0_29"), ("D2", "P0_30"), ("D5", "P0_31"),
    ("SCL", "P1_00"), ("TX", "P1_01"), ("BLUE_LED", "P1_02"), ("LED2", "P1_02"), ("D4", "P1_02"),
    ("AN", "P1_03"), ("INT", "P1_16"), ("RX", "P1_17"), ("SDA", "P1_18"), ("D3", "P1_21"),
    ("D1", "P1_23"), ("MOSI", "P3_19"), ("MISO", "P3_20"), ("CS", "P3_21"), ("SCK", "P3_22"),
    ("RST", "P3_23"), ("D12", "P4_00"), ("D13", "P4_01"), ("A5", "P4_02"), ("A4", "P4_03"),
    ("TOUCH_SDA", "P4_05"), ("TOUCH_SCL", "P4_06"), ("TOUCH_INT", "P4_07"), ("PWM", "P5_07"),
]
ACCESSORS = {
    "FLEXCOMM4_LPUART4": "busio", "FLEXCOMM2_LPUART2": "busio", "ARDUINO_SERIAL": "busio",
    "UART": "busio", "SAI1": "audiobusio", "SAI0": "audiobusio", "FLEXCOMM7_LPI2C7": "busio",
    "DVP_20PIN_I2C": "busio", "FLEXCOMM3_LPI2C3": "busio", "MIKROBUS_I2C": "busio",
    "FLEXCOMM2_LPI2C2": "busio", "NXP_8080_TOUCH_PANEL_I2C": "busio", "ARDUINO_I2C": "busio",
    "I2C": "busio", "SPI": "busio",
}


def run_script(source):
    """(exit status, output with plain line ends) of a script run by `kelvantir run`."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "script.py")
        with open(path, "w") as f:
            f.write(textwrap.dedent(source))
        p = subprocess.run([BINARY, "run", "script.py"], cwd=d, capture_output=True, timeout=60)
    return p.returncode, p.stdout.replace(b"\r\n", b"\n").decode(), p.stderr.replace(b"\r\n", b"\n").decode()


class BoardTables(unittest.TestCase):
    def check(self, source, expected):
        rc, out, err = run_script(source)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, textwrap.dedent(expected))

    def test_board_names_and_their_pins(self):
        rc, out, err = run_script("""
            import board, microcontroller
            for name in dir(board):
                v = getattr(board, name)
                if type(v) is microcontroller.Pin:
                    for pname in dir(microcontroller.pin):
                        if getattr(microcontroller.pin, pname) is v:
                            print(name, pname)
            print(board.board_id, board.__name__)
            """)
        self.assertEqual((rc, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[-1], "nxp_frdm_mcxn947 board")
        # The second SCL entry (P1_19) is never reached.
        self.assertEqual(sorted(lines[:-1]), sorted("%s %s" % p for p in BOARD_PINS))

    def test_pins_print_by_their_first_board_name(self):
        self.check("""
            import board, microcontroller
            print(board.LED, board.LED0, board.D7, board.RED_LED)
            print(board.D8, board.LED2, board.A3, board.SCL)
            print(microcontroller.pin.P2_05, microcontroller.pin.P0_00, microcontroller.pin.P5_31)
            # P1_19's only board name is the second, unreachable SCL entry.
            print(microcontroller.pin.P1_19, microcontroller.pin.P1_00)
            print(board.LED is microcontroller.pin.P0_10, repr(board.SDA))
            """, """\
            board.RED_LED board.RED_LED board.RED_LED board.RED_LED
            board.GREEN_LED board.BLUE_LED board.A3 board.SCL
            microcontroller.pin.P2_05 microcontroller.pin.P0_00 microcontroller.pin.P5_31
            board.SCL board.SCL
            True board.SDA
            """)

    def test_microcontroller_pin_table_has_every_pin_in_order(self):
        rc, out, err = run_script("""
            import microcontroller
            names = [n for n in dir(microcontroller.pin) if n[0] == "P"]
            print(len(names), len(set(id(getattr(microcontroller.pin, n)) for n in names)))
            for n in names:
                print(n, getattr(microcontroller.pin, n))
            import microcontroller.pin as p
            print(p.P3_07)
            """)
        self.assertEqual((rc, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[0], "192 192")
        self.assertEqual(lines[-1], "microcontroller.pin.P3_07")
        board_name = {}
        for name, pin in BOARD_PINS + [("SCL", "P1_19")]:  # the unreachable second SCL still names P1_19
            board_name.setdefault(pin, name)
        expected = ["P%d_%02d" % (c, n) for c in range(6) for n in range(32)]
        self.assertEqual(sorted(line.split()[0] for line in lines[1:-1]), sorted(expected))
        for line in lines[1:-1]:
            pname, shown = line.split()
            want = "board." + board_name[pname] if pname in board_name else "microcontroller.pin." + pname
            self.assertEqual(shown, want)

    def test_device_accessors_give_their_bus_or_say_what_is_missing(self):
        rc, out, err = run_script("""
            import board
            for name in %r:
                try:
                    print(name, type(getattr(board, name)()).__name__)
                except NotImplementedError as e:
                    print(name, e)
            """ % sorted(ACCESSORS))
        self.assertEqual((rc, err), (0, ""))
        kinds = {"LPUART": "UART", "SERIAL": "UART", "UART": "UART", "SPI": "SPI"}
        got = dict(line.split(" ", 1) for line in out.splitlines())
        for n in sorted(ACCESSORS):
            if ACCESSORS[n] == "busio":
                self.assertEqual(got[n], next((v for k, v in kinds.items() if k in n), "I2C"), n)
            else:
                # The audio outputs come with the audio module, when the image has it.
                self.assertIn(got[n], ("I2SOut", "audiobusio is not available in this build"), n)

    def test_processor_and_enumerations(self):
        self.check("""
            import microcontroller as mc
            cpu = mc.cpu
            print(cpu.frequency, cpu.voltage, cpu.temperature, cpu.reset_reason)
            uid = cpu.uid
            print(type(uid).__name__, len(uid), uid == cpu.uid)
            print(type(cpu) is mc.Processor, mc.nvm, mc.watchdog)
            print([n for n in dir(mc.ResetReason) if not n.startswith("_")])
            print(mc.ResetReason.POWER_ON, mc.RunMode.SAFE_MODE, mc.RunMode.UF2)
            print(mc.RunMode.NORMAL == mc.RunMode.NORMAL, mc.RunMode.NORMAL == mc.RunMode.UF2)
            for bad in (1, "SAFE_MODE", None, mc.ResetReason.SOFTWARE):
                try:
                    mc.on_next_reset(bad)
                except ValueError as e:
                    print("ValueError", e)
            mc.on_next_reset(mc.RunMode.NORMAL)
            mc.on_next_reset(mc.RunMode.BOOTLOADER)
            mc.disable_interrupts()
            mc.disable_interrupts()
            mc.enable_interrupts()
            mc.enable_interrupts()
            mc.delay_us(100)
            try:
                cpu.frequency = 1
            except AttributeError:
                print("read-only")
            try:
                mc.Pin()
            except TypeError:
                print("no Pin constructor")
            """, """\
            150000000 3.3 0.0 microcontroller.ResetReason.UNKNOWN
            bytearray 32 True
            True None None
            ['BROWNOUT', 'DEEP_SLEEP_ALARM', 'POWER_ON', 'RESCUE_DEBUG', 'RESET_PIN', 'SOFTWARE', 'UNKNOWN', 'WATCHDOG']
            microcontroller.ResetReason.POWER_ON microcontroller.RunMode.SAFE_MODE microcontroller.RunMode.UF2
            True False
            ValueError Invalid run_mode
            ValueError Invalid run_mode
            ValueError Invalid run_mode
            ValueError Invalid run_mode
            read-only
            no Pin constructor
            """)


class OnTheBoard(unittest.TestCase):
    def setUp(self):
        self.board = Board(BINARY)
        self.addCleanup(self.board.close)
        self.board.expect(INVITATION)
        self.board.send(b"\r")
        self.board.expect(b">>> ")

    def type(self, text):
        self.board.send(text)
        return self.board.expect(b">>> ")

    def test_ctrl_c_ends_a_long_sleep_at_once(self):
        self.type(b"import time\r")
        self.board.send(b"time.sleep(600); print('slept')\r")
        self.board.expect(b"time.sleep(600); print('slept')\r\n")
        time.sleep(0.5)
        start = time.monotonic()
        self.board.send(b"\x03")
        shown = self.board.expect(b">>> ", timeout=10)
        self.assertLess(time.monotonic() - start, 5)
        self.assertIn(b"KeyboardInterrupt", shown)
        self.assertNotIn(b"slept", shown)
        self.assertEqual(self.type(b"1+1\r"), b"1+1\r\n2\r\n")

    def test_getpass_shows_only_the_prompt_and_edits_the_line(self):
        self.type(b"import getpass\r")
        self.board.send(b"p = getpass.getpass()\r")
        self.board.expect(b"p = getpass.getpass()\r\n")
        self.board.expect(b"Password: ")
        self.board.send(b"ab\x08c\x7fd\x01\n\r")
        self.assertEqual(self.board.expect(b">>> "), b"\r\n")
        self.assertEqual(self.type(b"p\r"), b"p\r\n'ad'\r\n")
        # Ctrl-D on an empty line is EOFError; after a character it is ignored.
        self.board.send(b"getpass.getpass('pin? ')\r")
        self.board.expect(b"getpass.getpass('pin? ')\r\npin? ")
        self.board.send(b"\x04")
        self.assertIn(b"EOFError", self.board.expect(b">>> "))
        self.board.send(b"getpass.getpass('pin? ')\r")
        self.board.expect(b"getpass.getpass('pin? ')\r\npin? ")
        self.board.send(b"1\x042\r")
        self.assertEqual(self.board.expect(b">>> "), b"\r\n'12'\r\n")
        self.board.send(b"getpass.getpass()\r")
        self.board.expect(b"getpass.getpass()\r\nPassword: ")
        self.board.send(b"x\x03")
        self.assertIn(b"KeyboardInterrupt", self.board.expect(b">>> "))

    def test_on_next_reset_safe_mode_survives_reset(self):
        self.type(b"import microcontroller\r")
        self.board.send(b"microcontroller.on_next_reset(microcontroller.RunMode.SAFE_MODE); microcontroller.reset()\r")
        self.board.expect(b"You are in safe mode because:")
        self.board.expect(b"The `microcontroller` module was used to boot into safe mode.")
        self.board.expect(INVITATION)


if __name__ == "__main__":
    unittest.main()
