"""Audio played through board.SAI0() reaches the simulated I2S controller, whose recording
soxi reads as a 2-channel WAV of the right rate and length, with the samples that CPython
computes from the same inputs: raw samples, WAV files written by sox, the mixer's arithmetic,
a synthesizer note and a MIDI file."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

BINARY = sys.argv.pop(1)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def soxi(path, flag):
    return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()


def frames_of(path):
    with wave.open(path) as w:
        n = w.getnframes()
        data = w.readframes(n)
        if w.getsampwidth() == 2:
            values = struct.unpack("<%dh" % (len(data) // 2), data)
        else:
            values = tuple(data)
        return list(zip(values[0::2], values[1::2]))


class PlayedThroughI2S(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "out.wav")
        self.cfg = os.path.join(self.dir.name, "board.cfg")
        with open(self.cfg, "w") as f:
            f.write("# the recording of the first SAI controller\ni2s sai0 file=%s\n" % self.out)

    def tearDown(self):
        self.dir.cleanup()

    def run_board(self, program):
        script = os.path.join(self.dir.name, "play.py")
        with open(script, "w") as f:
            f.write(program)
        r = subprocess.run([BINARY, "--board-config", self.cfg, "run", script], capture_output=True, text=True,
                           timeout=60, cwd=self.dir.name)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def play(self, setup, wait=True):
        body = "import time, board\nout = board.SAI0()\n" + setup + "\nt0 = time.monotonic()\nout.play(sample)\n"
        if wait:
            body += "while out.playing:\n    time.sleep(0.002)\nprint('seconds', time.monotonic() - t0)\n"
        else:
            body += "time.sleep(0.5)\n"  # endless samples: record a while, then stop
        body += "out.deinit()\n"
        return self.run_board(body)

    def test_raw_sample_mono_spreads_over_both_channels_in_real_time(self):
        formula = "[(i * 37) % 65536 - 32768 for i in range(4000)]"  # the same on both sides
        values = eval(formula)
        output = self.play("import array, audiocore\nsample = audiocore.RawSample(array.array('h', %s), "
                           "sample_rate=16000)" % formula)
        self.assertEqual(soxi(self.out, "-c"), "2")
        self.assertEqual(soxi(self.out, "-r"), "16000")
        self.assertEqual(soxi(self.out, "-b"), "16")
        self.assertEqual(int(soxi(self.out, "-s")), 4000)  # one block holds the whole buffer
        self.assertEqual(frames_of(self.out), [(v, v) for v in values])
        seconds = float(output.split()[-1])
        self.assertGreater(seconds, 0.2)  # 4000 frames at 16 kHz take a quarter second
        self.assertLess(seconds, 2.0)

    def wav_by_sox(self, name, *args):
        path = os.path.join(self.dir.name, name)
        subprocess.run(["sox", "-n", *args, path, "synth", "0.3", "sine", "440", "vol", "0.8"], check=True)
        return path

    def test_wave_files_written_by_sox(self):
        for bits, channels in ((16, 1), (16, 2), (8, 2)):
            with self.subTest(bits=bits, channels=channels):
                src = self.wav_by_sox("in.wav", "-r", "11025", "-b", str(bits), "-c", str(channels), "-e",
                                      "signed-integer" if bits == 16 else "unsigned-integer")
                # The board's file system is the run's folder: the file goes by its name there.
                self.play("import audiocore\nsample = audiocore.WaveFile(%r)" % os.path.basename(src))
                self.assertEqual(soxi(self.out, "-r"), "11025")
                self.assertEqual(soxi(self.out, "-b"), str(bits))
                with wave.open(src) as w:
                    n = w.getnframes()
                want = frames_of(src) if channels == 2 else None
                if want is None:
                    with wave.open(src) as w:
                        mono = struct.unpack("<%dh" % n, w.readframes(n))
                    want = [(v, v) for v in mono]
                got = frames_of(self.out)
                self.assertGreaterEqual(len(got), n)
                self.assertEqual(got[:n], want)
                silence = (0, 0) if bits == 16 else (128, 128)  # unsigned 8-bit silence
                self.assertTrue(all(f == silence for f in got[n:]), got[n:n + 4])
                os.remove(self.out)

    def test_mixer_levels_and_panning(self):
        fa = "[(i * 997) % 40000 - 20000 for i in range(512)]"
        fb = "[(i * 313) % 30000 - 15000 for i in range(512)]"
        a, b = eval(fa), eval(fb)
        # The output rewinds what it is given, and a mixer's rewind stops its voices: the mixer
        # plays first, then its voices start.
        self.run_board("import array, time, board, audiocore, audiomixer\nout = board.SAI0()\n"
                       "m = audiomixer.Mixer(voice_count=2, sample_rate=8000, buffer_size=2048)\n"
                       "m.voice[0].level = 0.5\nm.voice[1].panning = -0.25\n"
                       "a = audiocore.RawSample(array.array('h', %s), sample_rate=8000)\n"
                       "b = audiocore.RawSample(array.array('h', %s), channel_count=2, sample_rate=8000)\n"
                       "out.play(m)\n"
                       "m.play(a, voice=0)\nm.play(b, voice=1)\ntime.sleep(0.5)\nout.deinit()\n" % (fa, fb))
        # The player keeps pulling the mixer until deinit: the first frames hold both voices.
        got = frames_of(self.out)

        def levels(level, pan):
            l16 = int(level * 32768.0) & 0xFFFF
            pan = round(max(-32767 / 32768, min(32767 / 32768, pan)) * 32768)
            left = l16 * (32768 if pan < 0 else 32767 - pan) >> 15
            right = l16 * (32767 + pan if pan < 0 else 32768) >> 15
            return f32(left / 32767.0), f32(right / 32767.0)

        def scale(s, m):
            v = int(f32(s * m))
            return max(-32768, min(32767, v))

        la, ra = levels(0.5, 0.0)
        lb, rb = levels(1.0, -0.25)
        want = []
        for k in range(256):  # the stereo sample b has 256 frames, the mono a 512 samples
            left = scale(a[k], la) + scale(b[2 * k], lb)
            right = scale(a[k], ra) + scale(b[2 * k + 1], rb)
            want.append((max(-32768, min(32767, left)), max(-32768, min(32767, right))))
        # The blocks queued before the voices started are silent; the mix begins after them.
        start = next(i for i, f in enumerate(got) if f != (0, 0))
        self.assertEqual(start % 256, 0)  # at a mixer buffer's start
        self.assertEqual(got[start:start + 256], want)

    def test_synthesizer_note_follows_its_phase(self):
        self.play("import synthio\nsample = synthio.Synthesizer(sample_rate=11025)\nsample.press(69)", wait=False)
        got = frames_of(self.out)
        dds = ((2 * 14080 << 11) + 5512) // 11025
        a, want = 0, []
        for k in range(1024):
            a += dds
            if a >= 2 << 16:
                a -= 2 << 16
            w = 32767 if a >> 16 else -32768
            s = (32767 * w + (65535 if w < 0 else 0)) >> 16
            want.append((s, s))
        self.assertGreaterEqual(len(got), 1024)
        self.assertEqual(got[:1024], want)

    def test_midi_file_plays_its_length(self):
        midi = os.path.join(self.dir.name, "tune.mid")
        track = bytes([0x00, 0x90, 0x45, 0x40, 0x81, 0x40, 0x80, 0x45, 0x00, 0x00, 0xFF, 0x2F, 0x00])
        with open(midi, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track)
        output = self.play("import synthio\nsample = synthio.from_file(open(%r, 'rb'), sample_rate=8000)" % "tune.mid")
        # 192 ticks at 192 ticks per second (96 per quarter note at 120 bpm): one second.
        frames = int(soxi(self.out, "-s"))
        self.assertGreaterEqual(frames, 8000)
        self.assertLess(frames, 8000 + 1024)
        self.assertGreater(float(output.split()[-1]), 0.9)
        got = frames_of(self.out)
        self.assertTrue(any(l != 0 for l, _ in got[:8000]))


if __name__ == "__main__":
    unittest.main()
