"""MP3 playback on the booted board: code.py plays an MP3 file from the drive through board.SAI0(),
the recording holds the frames mpg123 decodes from the same file; a decoder still looping when the
program ends is stopped with the run, and the reload plays it again from its start."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

from board import Board, INVITATION

BINARY = sys.argv.pop(1)

PROGRAM = """import time, board, audiomp3
out = board.SAI0()
d = audiomp3.MP3Decoder("tone.mp3")
print("format", d.sample_rate, d.channel_count)
out.play(d)
while out.playing:
    time.sleep(0.01)
print("decoded", d.samples_decoded)
out.play(d, loop=True)
time.sleep(0.3)
print("looping", out.playing)
"""


def samples(path):
    with wave.open(path) as w:
        data = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(data) // 2), data)


class Mp3OnTheBoard(unittest.TestCase):
    def setUp(self):
        for tool in ("lame", "mpg123", "sox", "mcopy"):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is not installed")
        self.dir = tempfile.mkdtemp(prefix="kelvantir-mp3-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def copy_to_drive(self, name):
        subprocess.run(["mcopy", "-i", self.path("flash.bin"), "-o", self.path(name), "::/" + name],
                       env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), check=True, capture_output=True)

    def test_plays_from_the_drive_and_again_after_reload(self):
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", self.path("tone.wav"), "synth", "0.4",
                        "sine", "440", "sine", "550", "vol", "0.5"], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", self.path("tone.wav"), self.path("tone.mp3")], check=True)
        subprocess.run(["mpg123", "-q", "--no-gapless", "-w", self.path("ref.wav"), self.path("tone.mp3")],
                       check=True)
        want = samples(self.path("ref.wav"))
        with Board(BINARY, workdir=self.dir) as fresh:
            fresh.expect(INVITATION)
            probe = fresh.quit()
            self.assertEqual(probe, 0)
        with open(self.path("code.py"), "w") as f:
            f.write(PROGRAM)
        self.copy_to_drive("code.py")
        self.copy_to_drive("tone.mp3")
        out = self.path("out.wav")
        with open(self.path("board.cfg"), "w") as f:
            f.write("i2s sai0 file=%s\n" % out)
        board = Board(BINARY, workdir=self.dir, extra_args=["--board-config", self.path("board.cfg")])
        self.addCleanup(board.close)
        text = board.expect(INVITATION)
        if b"No module named 'audiomp3'" in text:
            self.skipTest("this build has no audiomp3")
        self.assertIn(b"format 44100 2\r\n", text)
        self.assertIn(b"looping True\r\n", text)
        self.assertIn(b"Code done running.", text)
        got = samples(out)
        lead = 2 * 1152  # the encoder's Info frame, which mpg123 skips, plays as silence
        self.assertTrue(all(v == 0 for v in got[:lead]))
        first = got[lead:lead + len(want)]
        self.assertEqual(len(first), len(want))
        self.assertLessEqual(max(abs(a - b) for a, b in zip(first, want)), 4)
        decoded = int(text.split(b"decoded ")[1].split()[0])
        self.assertEqual(decoded, len(got[:lead + len(want)]))
        n1 = len(got)
        time.sleep(0.4)
        self.assertEqual(len(samples(out)), n1)  # the loop stopped with the run
        board.send(b"\x04")
        again = board.expect(INVITATION)
        self.assertIn(b"decoded %d\r\n" % decoded, again)
        self.assertEqual(board.quit(), 0)


if __name__ == "__main__":
    unittest.main()
