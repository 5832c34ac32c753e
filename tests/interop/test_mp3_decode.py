"""MP3 files made by lame from tones and noise computed here, played by audiomp3.MP3Decoder through
board.SAI0(): the simulated I2S controller's recording must hold the frames that mpg123 decodes
from the same file (the encoder's Info frame, which mpg123 skips in MPEG-1 files, plays as one silent frame here),
sample for sample within a small tolerance. Around that: ID3v2 tags (one longer than the input
buffer), garbage before the first frame, a cut last frame, a socket-like stream that starves,
looping, the memory plan's given buffers, and the Python-facing errors."""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

BINARY = sys.argv.pop(1)
TOLERANCE = 4  # both decoders are fixed-point with their own rounding


def frames_of(path):
    """The samples of a WAV file as a list of per-channel tuples."""
    with wave.open(path) as w:
        n, ch = w.getnframes(), w.getnchannels()
        data = w.readframes(n)
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return [values[i:i + ch] for i in range(0, len(values), ch)]


def write_wav(path, rate, channels, seconds, noise=False):
    rnd = random.Random(7)
    n = int(rate * seconds)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        out = bytearray()
        for i in range(n):
            t = i / rate
            left = 9000 * math.sin(2 * math.pi * 440 * t) + (rnd.uniform(-3000, 3000) if noise else 0)
            right = 7000 * math.sin(2 * math.pi * 660 * t + 1) + 1500
            out += struct.pack("<h", int(left))
            if channels == 2:
                out += struct.pack("<h", int(right))
        w.writeframes(bytes(out))


def id3v2(body_size, fill=b"\0"):
    """An ID3v2.3 tag of 10 + body_size bytes (its size in four 7-bit bytes)."""
    size = bytes([(body_size >> s) & 0x7F for s in (21, 14, 7, 0)])
    body = (fill * (body_size // len(fill) + 1))[:body_size]
    return b"ID3\x03\x00\x00" + size + body


def frame_lengths(data):
    """(offset, length) of every Layer III frame from the first sync on."""
    rates = {3: (44100, 48000, 32000), 2: (22050, 24000, 16000), 0: (11025, 12000, 8000)}
    kbps = {3: (0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320),
            2: (0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160)}
    kbps[0] = kbps[2]
    pos, out = data.find(b"\xff"), []
    while 0 <= pos and pos + 4 <= len(data) and data[pos] == 0xFF and data[pos + 1] & 0xE0 == 0xE0:
        v = (data[pos + 1] >> 3) & 3
        br, sr, pad = data[pos + 2] >> 4, (data[pos + 2] >> 2) & 3, (data[pos + 2] >> 1) & 1
        n = (144 if v == 3 else 72) * kbps[v][br] * 1000 // rates[v][sr] + pad
        out.append((pos, n))
        pos += n
    return out


class Mp3Playback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("lame", "mpg123"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(tool + " is not installed")
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "probe.py"), "w") as f:
                f.write("import audiomp3\n")
            probe = subprocess.run([BINARY, "run", f.name], capture_output=True, text=True, cwd=d)
        if probe.returncode != 0:
            raise unittest.SkipTest("this build has no audiomp3")

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "out.wav")
        self.cfg = os.path.join(self.dir.name, "board.cfg")
        with open(self.cfg, "w") as f:
            f.write("i2s sai0 file=%s\n" % self.out)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def encode(self, name, rate, channels, *lame_args, seconds=0.4, noise=False):
        src = self.path(name + ".wav")
        write_wav(src, rate, channels, seconds, noise)
        dst = self.path(name)
        # lame would pick a lower rate for low bitrates on its own.
        subprocess.run(["lame", "--quiet", "--resample", "%g" % (rate / 1000), *lame_args, src, dst], check=True)
        with open(dst, "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def reference(self, name):
        ref = self.path(name + ".ref.wav")
        subprocess.run(["mpg123", "-q", "--no-gapless", "-w", ref, self.path(name)], check=True)
        return [f[0] if len(f) == 1 else f for f in frames_of(ref)]

    def run_board(self, program):
        script = self.path("play.py")
        with open(script, "w") as f:
            f.write(program)
        r = subprocess.run([BINARY, "--board-config", self.cfg, "run", script], capture_output=True, text=True,
                           timeout=120, cwd=self.dir.name)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def play(self, setup, loop=False, seconds=None):
        body = "import time, board, audiomp3\nout = board.SAI0()\n" + setup + "\nout.play(d, loop=%r)\n" % loop
        if seconds is None:
            body += "while out.playing:\n    time.sleep(0.005)\n"
        else:
            body += "time.sleep(%r)\n" % seconds
        body += "print(d.rms_level, d.samples_decoded, d.sample_rate, d.channel_count)\nout.deinit()\n"
        printed = self.run_board(body).split()
        got = frames_of(self.out)
        self.rms_level = float(printed[-4])
        return [int(x) for x in printed[-3:]], got

    def assertSamplesMatch(self, got, want, channels):
        self.assertEqual(len(got), len(want))
        worst = 0
        for g, w in zip(got, want):
            if channels == 1:
                self.assertEqual(g[0], g[1])  # mono goes to both sides of the I2S stream
                worst = max(worst, abs(g[0] - w))
            else:
                worst = max(worst, abs(g[0] - w[0]), abs(g[1] - w[1]))
        self.assertLessEqual(worst, TOLERANCE)

    CASES = (  # name, rate, channels, lame arguments, samples per frame
        ("m1_44k_stereo_cbr.mp3", 44100, 2, ("-b", "128"), 1152),
        ("m1_48k_mono_cbr.mp3", 48000, 1, ("-b", "64"), 1152),
        ("m1_44k_stereo_vbr.mp3", 44100, 2, ("-V", "4"), 1152),
        ("m2_22k_mono_vbr.mp3", 22050, 1, ("-V", "6"), 576),
        ("m2_24k_stereo_cbr.mp3", 24000, 2, ("-b", "48"), 576),
    )

    def test_versions_rates_and_modes_match_the_reference_decoder(self):
        for name, rate, channels, args, spf in self.CASES:
            with self.subTest(name):
                data = self.encode(name, rate, channels, *args, noise=True)
                want = self.reference(name)
                (decoded, got_rate, got_channels), got = self.play("d = audiomp3.MP3Decoder(%r)" % name)
                self.assertEqual((got_rate, got_channels), (rate, channels))
                frames = len(frame_lengths(data))
                self.assertEqual(decoded, frames * spf * channels)
                self.assertEqual(len(got), frames * spf)
                # mpg123 drops the Info frame of MPEG-1 files only.
                lead = len(got) - len(want)
                self.assertIn(lead, (0, spf))
                self.assertTrue(all(f == (0, 0) for f in got[:lead]))
                self.assertSamplesMatch(got[lead:], want, channels)
                # The level of the buffer decoded last: the root of its sum of squares over its
                # sample count.
                last = [v for f in got[-spf:] for v in f[:channels]]
                level = math.sqrt(sum(v * v for v in last)) / len(last)
                self.assertAlmostEqual(self.rms_level, level, delta=level * 1e-4)

    def one_file(self):
        data = self.encode("a.mp3", 44100, 2, "-b", "96", seconds=0.3)
        return data, self.reference("a.mp3")

    def test_tags_and_garbage_before_the_first_frame(self):
        data, want = self.one_file()
        fake = b"\xff\xfb\x90\x64" + bytes(range(60))  # frame headers inside the tag must not be seen
        cases = (
            ("short tag", id3v2(300) + data),
            ("tag longer than the input buffer", id3v2(6000, fake) + data),
            ("two tags", id3v2(100) + id3v2(3000, fake) + data),
            ("garbage", b"not an mp3 frame at all, " * 40 + data),
        )
        for label, bytes_ in cases:
            with self.subTest(label):
                self.write("t.mp3", bytes_)
                _, got = self.play("d = audiomp3.MP3Decoder('t.mp3')")
                self.assertSamplesMatch(got[1152:], want, 2)

    def test_a_tag_longer_than_the_buffer_on_a_stream_that_cannot_seek(self):
        data, want = self.one_file()
        self.write("t.mp3", id3v2(7000, b"\xff\xfb\x90\x64\x00") + data)
        _, got = self.play(
            "class Pipe:\n"
            "    def __init__(self, f):\n        self.f = f\n"
            "    def readinto(self, buf):\n        return self.f.readinto(buf)\n"
            "d = audiomp3.MP3Decoder(Pipe(open('t.mp3', 'rb')))")
        self.assertSamplesMatch(got[1152:], want, 2)

    def test_a_cut_last_frame_ends_the_playback_after_the_whole_frames(self):
        data, want = self.one_file()
        offset, length = frame_lengths(data)[-1]
        self.write("t.mp3", data[:offset + length // 2])
        (decoded, _, _), got = self.play("d = audiomp3.MP3Decoder('t.mp3')")
        whole = len(frame_lengths(data)) - 1
        self.assertEqual(decoded, whole * 2304)
        # The player fills the block it was filling when the data ended with silence.
        self.assertTrue(all(f == (0, 0) for f in got[whole * 1152:]))
        self.assertSamplesMatch(got[1152:whole * 1152], want[:whole * 1152 - 1152], 2)

    def test_damaged_frames_end_the_playback_where_the_damage_begins(self):
        data, want = self.one_file()
        frames = frame_lengths(data)
        bad = bytearray(data)
        rnd = random.Random(3)
        start = frames[6][0]
        for _ in range(200):
            bad[rnd.randrange(start + 4, len(bad))] = rnd.randrange(256)
        self.write("t.mp3", bytes(bad))
        (decoded, _, _), got = self.play("d = audiomp3.MP3Decoder('t.mp3')")
        self.assertGreaterEqual(decoded, 5 * 2304)
        self.assertLess(decoded, len(frames) * 2304)
        self.assertSamplesMatch(got[1152:5 * 1152], want[:4 * 1152], 2)

    def test_given_buffers_of_each_size_class(self):
        data, want = self.one_file()
        for label, expr in (("PCM and input buffers", "bytearray(12000)"),
                            ("odd address", "memoryview(bytearray(12001))[1:]"),
                            ("PCM buffers only", "bytearray(9216)"),
                            ("too small to use", "bytearray(100)")):
            with self.subTest(label):
                _, got = self.play("d = audiomp3.MP3Decoder('a.mp3', %s)" % expr)
                self.assertSamplesMatch(got[1152:], want, 2)

    @staticmethod
    def audible(frames, spf):
        """The frames (spf samples each) that are not all silence, joined."""
        out = []
        for i in range(0, len(frames), spf):
            block = frames[i:i + spf]
            if any(f != (0, 0) for f in block):
                out += block
        return out

    def test_a_starving_socket_like_stream_gives_silence_and_goes_on(self):
        data, want = self.one_file()
        output = self.run_board(
            "import time, board, audiomp3\n"
            "class Sock:\n"
            "    def __init__(self, data):\n"
            "        self.data, self.pos, self.timeouts, self.next = data, 0, [], 0\n"
            "    def settimeout(self, t):\n        self.timeouts.append(t)\n"
            "    def readinto(self, buf):\n"
            "        now = time.monotonic()\n"
            "        if self.timeouts[-1] == 0 and now < self.next:\n"
            "            raise OSError(11)\n"  # EAGAIN: nothing yet
            "        self.next = now + 0.1\n"  # about 100 bytes per 26 ms frame's 288
            "        n = min(len(buf), 400, len(self.data) - self.pos)\n"
            "        buf[:n] = self.data[self.pos:self.pos + n]\n"
            "        self.pos += n\n"
            "        return n\n"
            "s = Sock(open('a.mp3', 'rb').read())\n"
            "d = audiomp3.MP3Decoder(s)\n"
            "out = board.SAI0()\n"
            "out.play(d)\n"
            "while out.playing:\n    time.sleep(0.005)\n"
            "print(s.timeouts[0], 0 in s.timeouts, s.pos == len(s.data))\n"
            "out.deinit()\n")
        self.assertIn("None True True", output)
        got = frames_of(self.out)
        self.assertGreater(len(got), len(want) + 1152 * 2)  # silent frames went in between
        self.assertSamplesMatch(self.audible(got, 1152), want, 2)

    def test_looping_rewinds_a_finished_decoder(self):
        data, want = self.one_file()
        _, got = self.play("d = audiomp3.MP3Decoder('a.mp3')", loop=True, seconds=1.0)
        heard = self.audible(got, 1152)
        self.assertGreaterEqual(len(heard), 2 * len(want))
        self.assertSamplesMatch(heard[:2 * len(want)], want + want, 2)

    def test_python_facing_members_and_errors(self):
        self.one_file()
        self.encode("b.mp3", 22050, 1, "-b", "32", seconds=0.2)
        self.write("junk.mp3", bytes(range(1, 255)) * 20)
        self.write("empty.mp3", b"")
        with open(self.path("text.txt"), "w") as f:
            f.write("hello")
        output = self.run_board(
            "import audiomp3\n"
            "def attempt(f):\n"
            "    try:\n        f()\n    except Exception as e:\n        print(type(e).__name__, e)\n"
            "d = audiomp3.MP3Decoder('a.mp3')\n"
            "print(d.sample_rate, d.channel_count, d.bits_per_sample, d.samples_decoded, d.rms_level)\n"
            "d.file = open('b.mp3', 'rb')\n"
            "print(d.sample_rate, d.channel_count)\n"
            "d.open('a.mp3')\n"
            "print(d.sample_rate, d.channel_count, d.file is not None)\n"
            "attempt(lambda: setattr(d, 'file', open('text.txt', 'r')))\n"
            "attempt(lambda: audiomp3.MP3Decoder(open('text.txt', 'r')))\n"
            "attempt(lambda: audiomp3.MP3Decoder('junk.mp3'))\n"
            "attempt(lambda: audiomp3.MP3Decoder('empty.mp3'))\n"
            "attempt(lambda: audiomp3.MP3Decoder(42))\n"
            "attempt(lambda: audiomp3.MP3Decoder())\n"
            "with audiomp3.MP3Decoder('a.mp3') as e:\n    print(e.channel_count)\n"
            "attempt(lambda: e.sample_rate)\n"
            "d.deinit()\n"
            "d.deinit()\n"
            "for member in ('file', 'rms_level', 'samples_decoded', 'sample_rate', 'bits_per_sample',\n"
            "               'channel_count'):\n"
            "    attempt(lambda: getattr(d, member))\n"
            "attempt(lambda: d.open('a.mp3'))\n"
            "attempt(lambda: setattr(d, 'file', open('a.mp3', 'rb')))\n"
            "attempt(lambda: d.__enter__())\n")
        deinit = "ValueError Object has been deinitialized and can no longer be used. Create a new object."
        lines = output.strip().split("\n")
        self.assertEqual(lines[0], "44100 2 16 0 0.0")
        self.assertEqual(lines[1], "22050 1")
        self.assertEqual(lines[2], "44100 2 True")
        self.assertEqual(lines[3:9], [
            "TypeError file must be a file opened in byte mode",
            "TypeError file must be a file opened in byte mode",
            "RuntimeError Failed to parse MP3 file",
            "RuntimeError Failed to parse MP3 file",
            "OSError [Errno 22] Invalid argument",
            "TypeError function missing 1 required positional arguments",
        ])
        self.assertEqual(lines[9], "2")
        self.assertEqual(lines[10:], [deinit] * 10)


if __name__ == "__main__":
    unittest.main()
