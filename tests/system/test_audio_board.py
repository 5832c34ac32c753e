"""Audio on the booted board: a program that ends with its output still playing leaves no
sound behind (the run cycle stops it before the next run), a soft reload plays again, and the
board's audio output is the same object within a run."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave

from board import Board, INVITATION

BINARY = sys.argv.pop(1)

PROGRAM = """import time, board, synthio
out = board.SAI0()
print("same", out is board.SAI0(), board.SAI0() is not board.SAI1())
synth = synthio.Synthesizer(sample_rate=8000)
synth.press(69)
out.play(synth, loop=True)
time.sleep(0.3)
print("playing", out.playing)
"""


def frames(path):
    with wave.open(path) as w:
        return w.getnframes(), w.getframerate(), w.getnchannels()


class AudioAcrossRuns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kelvantir-audio-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def test_playback_stops_with_the_run_and_starts_again_after_reload(self):
        with Board(BINARY, workdir=self.dir) as fresh:
            fresh.expect(INVITATION)
            self.assertEqual(fresh.quit(), 0)
        local = os.path.join(self.dir, "code.py")
        with open(local, "w") as f:
            f.write(PROGRAM)
        subprocess.run(["mcopy", "-i", os.path.join(self.dir, "flash.bin"), "-o", local, "::/code.py"],
                       env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), check=True, capture_output=True)
        out = os.path.join(self.dir, "out.wav")
        cfg = os.path.join(self.dir, "board.cfg")
        with open(cfg, "w") as f:
            f.write("i2s sai0 file=%s\n" % out)
        board = Board(BINARY, workdir=self.dir, extra_args=["--board-config", cfg])
        self.addCleanup(board.close)
        text = board.expect(INVITATION)
        self.assertIn(b"same True True\r\n", text)
        self.assertIn(b"playing True\r\n", text)
        self.assertIn(b"Code done running.", text)
        n1, rate, channels = frames(out)
        self.assertEqual((rate, channels), (8000, 2))
        self.assertGreater(n1, 1000)  # about 0.3 s were sent before the program ended
        time.sleep(0.5)
        self.assertEqual(frames(out)[0], n1)  # nothing more once the run is over
        board.send(b"\x04")
        again = board.expect(INVITATION)
        self.assertIn(b"playing True\r\n", again)
        self.assertGreater(frames(out)[0], n1 + 1000)
        self.assertEqual(board.quit(), 0)


if __name__ == "__main__":
    unittest.main()
