"""digitalio and rotaryio on the simulated board's pins: buttons and wires from a board
configuration (a wire lets one board pin play a signal into another), run by
`kelvantir --board-config FILE run`, and pins released between runs on the booted board."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

from board import Board, INVITATION

BINARY = sys.argv.pop(1)

# USER_SW2 (P0_23) is held pressed, USER_SW3 (P0_06) is released; D9 (P0_24) is wired to
# D2 (P0_30) and D11 (P0_25) to D3 (P1_21); the controller of P5 pins is broken.
CONFIG = """
button P0_23 pressed=1
button P0_06 pressed=0
wire P0_24 to=P0_30
wire P0_25 to=P1_21
gpio_broken gpio5
"""


def run_script(source):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "board.cfg"), "w") as f:
            f.write(CONFIG)
        with open(os.path.join(d, "script.py"), "w") as f:
            f.write(textwrap.dedent(source))
        p = subprocess.run([BINARY, "--board-config", "board.cfg", "run", "script.py"], cwd=d,
                           capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


PRELUDE = """
import board, digitalio, rotaryio
from digitalio import DigitalInOut, Direction, DriveMode, Pull
def attempt(f):
    try:
        r = f()
        print("ok" if r is None else r)
    except Exception as e:
        print(type(e).__name__, e)
"""


class PinTest(unittest.TestCase):
    def check(self, source, expected, setup=""):
        rc, out, err = run_script(PRELUDE + textwrap.dedent(setup) + textwrap.dedent(source))
        self.assertEqual((rc, err), (0, ""), out)
        self.assertEqual(out, textwrap.dedent(expected).lstrip("\n"))


class DigitalInOutTest(PinTest):
    def test_levels_pulls_and_buttons(self):
        self.check("""
            print(Direction.INPUT, Direction.OUTPUT, DriveMode.PUSH_PULL, DriveMode.OPEN_DRAIN, Pull.UP, Pull.DOWN)
            d = DigitalInOut(board.A0)
            print(d.direction, d.pull, d.value)
            for pull in (Pull.UP, Pull.DOWN, None):
                d.switch_to_input(pull=pull)
                print(d.pull, d.value)
            d.pull = Pull.UP
            print(d.pull, d.value)
            # A pressed button pulls its pin low; a released one leaves it to the pull.
            pressed = DigitalInOut(board.USER_SW2)
            released = DigitalInOut(board.USER_SW3)
            pressed.switch_to_input(pull=Pull.UP)
            released.switch_to_input(pull=Pull.UP)
            print(pressed.value, released.value)
            """, """
            digitalio.Direction.INPUT digitalio.Direction.OUTPUT digitalio.DriveMode.PUSH_PULL digitalio.DriveMode.OPEN_DRAIN digitalio.Pull.UP digitalio.Pull.DOWN
            digitalio.Direction.INPUT None False
            digitalio.Pull.UP True
            digitalio.Pull.DOWN False
            None False
            digitalio.Pull.UP True
            False True
            """)

    def test_outputs_drive_the_wire(self):
        self.check("""
            out = DigitalInOut(board.D9)
            sense = DigitalInOut(board.D2)
            sense.switch_to_input(pull=Pull.UP)
            print(sense.value)
            out.switch_to_output(value=False)
            print(out.value, out.drive_mode, sense.value)
            out.value = 1
            print(out.value, sense.value)
            out.value = []
            print(out.value, sense.value)
            # Open drain only ever pulls low; released, the line follows the far pull.
            out.drive_mode = DriveMode.OPEN_DRAIN
            out.value = True
            print(out.drive_mode, out.value, sense.value)
            sense.pull = Pull.DOWN
            print(sense.value)
            out.value = False
            sense.pull = Pull.UP
            print(sense.value)
            out.switch_to_output(True, DriveMode.PUSH_PULL)
            sense.pull = Pull.DOWN
            print(sense.value)
            # Setting direction to OUTPUT starts low and push-pull.
            out.direction = Direction.INPUT
            print(out.direction, out.pull, sense.value)
            out.direction = Direction.OUTPUT
            print(out.direction, out.value, out.drive_mode, sense.value)
            # A released pin stops driving.
            out.value = True
            print(sense.value)
            out.deinit()
            print(sense.value)
            """, """
            True
            False digitalio.DriveMode.PUSH_PULL False
            True True
            False False
            digitalio.DriveMode.OPEN_DRAIN True True
            False
            False
            True
            digitalio.Direction.INPUT None False
            digitalio.Direction.OUTPUT False digitalio.DriveMode.PUSH_PULL False
            True
            False
            """)

    def test_direction_rules_and_argument_errors(self):
        self.check("""
            d = DigitalInOut(board.A1)
            def set_value(): d.value = True
            def set_drive(): d.drive_mode = DriveMode.OPEN_DRAIN
            def set_pull(): d.pull = Pull.UP
            attempt(set_value)
            attempt(lambda: d.drive_mode)
            attempt(set_drive)
            d.switch_to_output()
            attempt(lambda: d.pull)
            attempt(set_pull)
            def set_direction(): d.direction = 1
            attempt(set_direction)
            def set_bad_drive(): d.drive_mode = Pull.UP
            attempt(set_bad_drive)
            d.switch_to_input()
            attempt(lambda: d.switch_to_input(pull=1))
            attempt(lambda: d.switch_to_input(pull=DriveMode.PUSH_PULL))
            def set_bad_pull(): d.pull = "up"
            attempt(set_bad_pull)
            attempt(lambda: d.switch_to_output(drive_mode=Pull.DOWN))
            attempt(lambda: d.switch_to_output(drive_mode=None))
            attempt(lambda: DigitalInOut(5))
            attempt(lambda: DigitalInOut())
            attempt(lambda: DigitalInOut(pin=board.A1))
            attempt(lambda: DigitalInOut(board.A1, board.A2))
            # Every pin is free on this board: a second object on a pin is allowed.
            attempt(lambda: type(DigitalInOut(board.A1)).__name__)
            # A pin whose controller is not ready is in use.
            attempt(lambda: DigitalInOut(board.PWM))
            """, """
            AttributeError Cannot set value when direction is input.
            AttributeError Drive mode not used when direction is input.
            AttributeError Drive mode not used when direction is input.
            AttributeError Pull not used when direction is output.
            AttributeError Pull not used when direction is output.
            ValueError Invalid direction
            TypeError drive_mode must be of type DriveMode, not Pull
            TypeError pull must be of type Pull or None, not int
            TypeError pull must be of type Pull or None, not DriveMode
            TypeError pull must be of type Pull or None, not str
            TypeError drive_mode must be of type DriveMode, not Pull
            TypeError drive_mode must be of type DriveMode, not NoneType
            TypeError pin must be of type Pin, not int
            TypeError function takes 1 positional arguments but 0 were given
            TypeError function doesn't take keyword arguments
            TypeError function takes 1 positional arguments but 2 were given
            DigitalInOut
            ValueError Pin in use
            """)

    def test_deinit_and_context_manager(self):
        self.check("""
            d = DigitalInOut(board.A2)
            d.deinit()
            d.deinit()
            def set_value(): d.value = True
            for f in (lambda: d.value, set_value, lambda: d.direction, lambda: d.pull, lambda: d.drive_mode,
                      d.switch_to_output, d.switch_to_input, lambda: d.__enter__()):
                attempt(f)
            with DigitalInOut(board.A2) as e:
                e.switch_to_output(True)
                print(e.value)
            attempt(lambda: e.value)
            """, """
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            True
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            """)


class EncoderTest(PinTest):
    # D9 and D11 play the encoder's phases A and B into D2 and D3.
    TURN = """
        a = DigitalInOut(board.D9); a.switch_to_output(True)
        b = DigitalInOut(board.D11); b.switch_to_output(True)
        CLOCKWISE = [(0, 1), (0, 0), (1, 0), (1, 1)]
        def turn(detents):
            steps = CLOCKWISE if detents > 0 else [(1, 0), (0, 0), (0, 1), (1, 1)]
            for _ in range(abs(detents)):
                for a.value, b.value in steps:
                    pass
        """

    def test_counting_detents(self):
        self.check("""
            enc = rotaryio.IncrementalEncoder(board.D2, board.D3)
            print(enc.position, enc.divisor)
            turn(1); print(enc.position)
            turn(3); print(enc.position)
            turn(-5); print(enc.position)
            # Contact bounce, back and forth across one edge, does not move the count.
            for _ in range(10):
                a.value = False
                a.value = True
            print(enc.position)
            enc.divisor = 2
            turn(1); print(enc.position)
            enc.divisor = 1
            turn(-1); print(enc.position)
            enc.position = -100
            turn(1); print(enc.position)
            with rotaryio.IncrementalEncoder(board.D2, board.D3, divisor=2) as second:
                turn(2); print(second.position, enc.position)
            attempt(lambda: second.position)
            """, """
            0 4
            1
            4
            -1
            -1
            1
            -3
            -96
            4 -88
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            """, setup=self.TURN)

    def test_errors_and_deinit(self):
        self.check("""
            enc = rotaryio.IncrementalEncoder(board.D2, board.D3)
            def set_divisor(v): enc.divisor = v
            attempt(lambda: set_divisor(0))
            attempt(lambda: set_divisor(128))
            attempt(lambda: rotaryio.IncrementalEncoder(board.D2, board.D3, divisor=-1))
            attempt(lambda: rotaryio.IncrementalEncoder(board.D2, 3))
            attempt(lambda: rotaryio.IncrementalEncoder(board.PWM, board.D3))
            enc.deinit()
            enc.deinit()
            turn(1)
            for f in (lambda: enc.position, lambda: enc.divisor, lambda: set_divisor(4)):
                attempt(f)
            """, """
            ValueError divisor must be 1-127
            ValueError divisor must be 1-127
            ValueError divisor must be 1-127
            TypeError pin_b must be of type Pin, not int
            OSError [Errno 19] No such device
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            ValueError Object has been deinitialized and can no longer be used. Create a new object.
            """, setup=self.TURN)


class BetweenRuns(unittest.TestCase):
    def test_pins_left_driving_are_released_by_a_reload(self):
        with tempfile.TemporaryDirectory() as d:
            cfg = os.path.join(d, "board.cfg")
            with open(cfg, "w") as f:
                f.write(CONFIG)
            with Board(BINARY, workdir=d, extra_args=["--board-config", cfg]) as board:
                board.expect(INVITATION)
                board.send(b"\r")
                board.expect(b">>> ")
                line = b"import board, digitalio; o = digitalio.DigitalInOut(board.D9); o.switch_to_output(True)\r"
                board.send(line)
                board.expect(b">>> ")
                board.send(b"\x04")
                board.expect(b"soft reboot\r\n")
                board.expect(INVITATION)
                board.send(b"\r")
                board.expect(b">>> ")
                board.send(b"import board, digitalio; s = digitalio.DigitalInOut(board.D2); "
                           b"s.switch_to_input(pull=digitalio.Pull.DOWN); print('level', s.value)\r")
                self.assertIn(b"level False\r\n", board.expect(b">>> "))
                self.assertEqual(board.quit(), 0)


if __name__ == "__main__":
    unittest.main()
