"""Effects played through board.SAI0(): the simulated I2S controller's WAV recording, read back
with Python's wave module, holds exactly what a reference written here from the effects'
fixed-point formulas computes (single-precision steps rounded with struct)."""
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


def objf(x):
    """A float as the board's object word keeps it: single precision, its two lowest mantissa
    bits replaced by a copy of the next two."""
    b = struct.unpack("<I", struct.pack("<f", x))[0] & ~3
    b |= (b >> 2) & 3
    return struct.unpack("<f", struct.pack("<I", b))[0]


def wrap16(v):
    return (v + 32768) % 65536 - 32768


def clamp16(v):
    return max(-32768, min(32767, v))


def sat16(n, shift):
    if n < 0:
        n += (1 << shift) - 1
    return clamp16(n >> shift)


def mix_down(s, scale):
    if s > 28000:
        s = 28000 + ((scale * (s - 28000)) >> 16)
    elif s < -28000:
        s = -28000 + ((scale * (s + 28000)) >> 16)
    return wrap16(s)


def mix_law(m):
    m2 = f32(2.0 * m)
    return min(1.0, f32(2.0 - m2)), min(1.0, m2)


def trunc(x):
    return int(x)  # toward zero, as a C cast


def echo_ref(channels, n_out, delay_ms, decay, mix, rate=8000):
    """Echo without freq_shift; channels is a list of sample lists (None once the input ends)."""
    L = int(f32(f32(rate / 1000.0) * objf(delay_ms)))
    decay, (dry, wet) = objf(decay), mix_law(objf(mix))
    outs = []
    for xs in channels:
        mem, p, out = [0] * L, 0, []
        for i in range(n_out):
            e = mem[p]
            if i < len(xs):
                x = xs[i]
                mem[p] = mix_down(trunc(f32(f32(e * decay) + x)), 7151)
                out.append(mix_down(trunc(f32(f32(dry * x) + f32(wet * e))), 7151))
            else:
                mem[p] = wrap16(trunc(f32(e * decay)))
                out.append(wrap16(trunc(f32(e * wet))))
            p = 0 if p + 1 >= L else p + 1
        outs.append(out)
    return outs


def multitap_ref(xs, n_out, delay_ms, taps, decay, mix, rate=8000):
    L = int(f32(f32(rate / 1000.0) * objf(delay_ms)))
    offsets = [int(f32(L * objf(pos))) for pos, _ in taps]
    levels = [objf(lev) for _, lev in taps]
    scale = 0x0FFFFFFF // (len(taps) * 32768 - 28000)
    decay, (dry, wet) = objf(decay), mix_law(objf(mix))
    mem, p, out = [0] * L, 0, []
    for i in range(n_out):
        x = xs[i] if i < len(xs) else 0
        t = sum(trunc(f32(mem[(L + p - o) % L] * lv)) for o, lv in zip(offsets, levels))
        t = mix_down(t, scale)
        b = mem[p]
        mem[p] = mix_down(x + trunc(f32(b * decay)), 7151)
        out.append(mix_down(trunc(f32(f32(dry * x) + f32(wet * t))), 7151))
        p = 0 if p + 1 >= L else p + 1
    return out


def freeverb_ref(xs, n_out, roomsize, damp, mix):
    feedback = wrap16(trunc(f32(f32(objf(roomsize) * f32(9175.04)) + 22937.0)))
    damp1 = wrap16(trunc(f32(objf(damp) * f32(13107.2))))
    damp2 = 32768 - damp1
    dry, wet = mix_law(objf(mix))
    mix_sample, mix_effect = trunc(f32(dry * 32767.0)), trunc(f32(wet * 32767.0))
    combs = [[0] * n for n in (1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617)]
    cidx, filt = [0] * 8, [0] * 8
    aps = [[0] * n for n in (556, 441, 341, 225)]
    aidx = [0] * 4
    out = []
    for i in range(n_out):
        x = xs[i] if i < len(xs) else 0
        inp = sat16(x * 8738, 17)
        total = 0
        for k in range(8):
            c = combs[k][cidx[k]]
            filt[k] = sat16(filt[k] * damp1 + c * damp2, 15)
            combs[k][cidx[k]] = sat16(sat16(filt[k] * feedback, 15) + inp, 0)
            cidx[k] = (cidx[k] + 1) % len(combs[k])
            total += c
        o = sat16(total * 31457, 17)
        for k in range(4):
            c = aps[k][aidx[k]]
            aps[k][aidx[k]] = wrap16(o + (c >> 1))
            o = sat16(c - o, 1)
            aidx[k] = (aidx[k] + 1) % len(aps[k])
        out.append(mix_down(sat16(x * mix_sample, 15) + sat16(mix_effect * o * 30, 15), 7151))
    return out


def phaser_ref(xs, n_out, frequency, feedback, mix, stages, rate=8000):
    nyquist = f32(rate * 0.5)
    r = f32(objf(frequency) / nyquist)
    a = wrap16(trunc(f32(f32(f32(1.0 - r) / f32(1.0 + r)) * 32767.0)))
    fb = wrap16(trunc(f32(objf(feedback) * 32767.0)))
    m = trunc(f32(objf(mix) * 32767.0))
    ap, last, out = [0] * stages, 0, []
    for i in range(n_out):
        if i >= len(xs):
            out.append(0)  # silent once the input is gone
            continue
        x = xs[i]
        w = sat16(x + sat16(fb * last, 15), 0)
        for k in range(stages):
            b = sat16(w * -a, 15)
            u = sat16(b + ap[k], 0)
            d = sat16(a * u, 15)
            ap[k] = sat16(w + d, 0)
            w = u
        last = w
        out.append(mix_down(x + sat16(m * w, 15), 2))
    return out


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def chorus_ref(xs, n_out, max_delay_ms, delay_ms, voices, mix, rate=8000):
    ring = int(f32(f32(f32(f32(rate / 1000.0) * max_delay_ms) * 1.0) * 2.0)) & ~1
    R = ring // 2
    L = min(int(f32(f32(rate / 1000.0) * objf(delay_ms))) * 2, ring) // 2
    step = L // (voices - 1) - 1
    scale = 0x0FFFFFFF // (voices * 32768 - 28000)
    mix = objf(mix)
    mem, pos, out = [0] * R, 0, []
    for i in range(n_out):
        if i >= len(xs):
            out.append(0)
            continue
        x = xs[i]
        mem[pos] = x
        total = sum(mem[(pos - k * step) % R] for k in range(voices))
        pos = 0 if pos + 1 >= R else pos + 1
        w = mix_down(total, scale)
        out.append(mix_down(x + trunc(f32(w * mix)), 2))
    return out


def pitch_ref(xs, n_out, rate_q8, window, overlap, mix):
    W, O = window // 2, overlap // 2
    dry, wet = mix_law(objf(mix))
    win, ov = [0] * W, [0] * O
    wi = oi = ri = 0
    out = []
    for i in range(n_out):
        if i >= len(xs):
            out.append(0)
            continue
        x = xs[i]
        win[wi] = ov[oi]
        ov[oi] = x
        r = ri >> 8
        s = win[r]
        r2 = r + W if r < wi else r
        dist = r2 - wi
        if r2 != wi and dist <= O:
            s = cdiv((wi + O - r2) * ov[(dist + oi) % O] + s * dist, O)
        out.append(mix_down(trunc(f32(f32(dry * x) + f32(wet * s))), 7151))
        wi = (wi + 1) % W
        oi = (oi + 1) % O
        ri = (ri + rate_q8) % (W * 256)
    return out


def echo_shift_ref(xs, n_out, max_delay_ms, delay_ms, decay, mix, rate=8000):
    """Echo with freq_shift on 8-bit unsigned data (values made signed, limited to -128..127)."""
    L = int(f32(f32(rate / 1000.0) * max_delay_ms))
    step = max(1, int(f32(f32(max_delay_ms / objf(delay_ms)) * 256.0)))
    decay, (dry, wet) = objf(decay), mix_law(objf(mix))
    mem, p, out = [0] * L, 0, []
    for i in range(n_out):
        e = mem[p >> 8]
        feeding = i < len(xs)
        x = xs[i] - 128 if feeding else 0
        for j in range(p >> 8, (p + step) >> 8):
            v = mem[j % L]
            mem[j % L] = max(-128, min(127, trunc(f32(f32(v * decay) + x)))) if feeding else wrap16(trunc(f32(v * decay)))
        p = (p + step) % (L * 256)
        v = mix_down(trunc(f32(f32(dry * x) + f32(wet * e))), 7151) if feeding else trunc(f32(e * wet))
        out.append((v + 128) & 0xFF)
    return out


def distortion_ref(xs, n_out, mode, drive, mix):
    """WAVESHAPE or LOFI without soft clipping, at 0 dB pre- and post-gain."""
    drive, mix = objf(drive), objf(mix)
    k = f32(f32(2.0 * drive) / f32(f32(1.0001) - drive))
    mask = -(1 << round(drive * 14)) if mode == "LOFI" else -1
    out = []
    for i in range(n_out):
        if i >= len(xs):
            out.append(0)
            continue
        x = xs[i]
        w = x & mask
        if mode == "LOFI":
            y = w
        else:
            e = f32(w / 32768.0)
            e = f32(f32(f32(k + 1.0) * e) / f32(f32(abs(e) * k) + 1.0))
            y = trunc(f32(e * 32767.0))
        y = max(-32767, min(32767, y))
        out.append(wrap16(trunc(f32(f32(f32(1.0 - mix) * x) + f32(y * mix)))))
    return out


def signal(n, seed):
    """A deterministic test signal with loud and quiet stretches."""
    v, out = seed, []
    for i in range(n):
        v = (v * 1103515245 + 12345) & 0x7FFFFFFF
        amp = 30000 if (i // 700) % 2 else 6000
        out.append((v >> 8) % (2 * amp + 1) - amp)
    return out


class EffectsThroughI2S(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "out.wav")
        self.cfg = os.path.join(self.dir.name, "board.cfg")
        with open(self.cfg, "w") as f:
            f.write("i2s sai0 file=%s\n" % self.out)

    def tearDown(self):
        self.dir.cleanup()

    def record(self, setup, seconds=0.8, bits=16, after=""):
        script = os.path.join(self.dir.name, "play.py")
        with open(script, "w") as f:
            f.write("import array, time, board, audiocore, audiodelays, audiofilters, audiofreeverb\n"
                    "out = board.SAI0()\n%s\nout.play(effect)\n%s\ntime.sleep(%r)\nout.deinit()\n" % (setup, after, seconds))
        r = subprocess.run([BINARY, "--board-config", self.cfg, "run", script], capture_output=True, text=True,
                           timeout=60, cwd=self.dir.name)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with wave.open(self.out) as w:
            self.assertEqual(w.getnchannels(), 2)
            data = w.readframes(w.getnframes())
        values = struct.unpack("<%dh" % (len(data) // 2), data) if bits == 16 else tuple(data)
        return list(values[0::2]), list(values[1::2])

    def mono(self, xs, effect):
        """The left channel of a mono 16-bit signal played through `effect` (a constructor call)."""
        left, _ = self.record("sample = audiocore.RawSample(array.array('h', %r), sample_rate=8000)\n"
                              "effect = %s\neffect.play(sample)" % (xs, effect))
        return left

    def check(self, got, want, what):
        n = min(len(got), len(want))
        self.assertGreater(n, len(want) // 2, "recording too short")
        for i in range(n):
            if got[i] != want[i]:
                self.fail("%s: sample %d is %d, reference %d" % (what, i, got[i], want[i]))

    def test_echo_mono_and_stereo(self):
        xs = signal(3000, 1)
        left, right = self.record(
            "sample = audiocore.RawSample(array.array('h', %r), sample_rate=8000)\n"
            "effect = audiodelays.Echo(max_delay_ms=500, delay_ms=250, decay=0.6, mix=0.3, freq_shift=False)\n"
            "effect.play(sample)" % xs)
        want = echo_ref([xs], 5000, 250, 0.6, 0.3)[0]
        self.check(left, want, "echo")
        self.assertEqual(left, right[:len(left)])
        ys = signal(2000, 2)
        inter = [v for pair in zip(xs[:2000], ys) for v in pair]
        left, right = self.record(
            "sample = audiocore.RawSample(array.array('h', %r), channel_count=2, sample_rate=8000)\n"
            "effect = audiodelays.Echo(max_delay_ms=300, delay_ms=100, decay=0.8, mix=0.7, freq_shift=False, "
            "channel_count=2)\neffect.play(sample)" % inter)
        want_l, want_r = echo_ref([xs[:2000], ys], 4000, 100, 0.8, 0.7)
        self.check(left, want_l, "echo left")
        self.check(right, want_r, "echo right")

    def test_multi_tap_delay(self):
        xs = signal(2500, 3)
        taps = [(0.25, 0.8), (0.75, 0.5), (1.0, 1.0)]
        left = self.mono(xs, "audiodelays.MultiTapDelay(delay_ms=100, decay=0.4, mix=0.6, taps=%r)" % (taps,))
        self.check(left, multitap_ref(xs, 4000, 100, taps, 0.4, 0.6), "multi-tap delay")

    def test_freeverb(self):
        xs = signal(2500, 4)
        left = self.mono(xs, "audiofreeverb.Freeverb(roomsize=0.8, damp=0.3, mix=0.4)")
        self.check(left, freeverb_ref(xs, 4500, 0.8, 0.3, 0.4), "freeverb")

    def test_phaser(self):
        xs = signal(2500, 5)
        left = self.mono(xs, "audiofilters.Phaser(frequency=800, feedback=0.5, mix=0.8, stages=4)")
        self.check(left, phaser_ref(xs, 4000, 800, 0.5, 0.8, 4), "phaser")

    def test_chorus_voices(self):
        xs = signal(2500, 6)
        left = self.mono(xs, "audiodelays.Chorus(max_delay_ms=40, delay_ms=30, voices=3.7, mix=0.6)")
        self.check(left, chorus_ref(xs, 3000, 40, 30, 3, 0.6), "chorus")

    def test_pitch_shift_with_overlap(self):
        xs = signal(2500, 7)
        left = self.mono(xs, "audiodelays.PitchShift(semitones=12, mix=0.7, window=1024, overlap=128)")
        self.check(left, pitch_ref(xs, 3000, 512, 1024, 128, 0.7), "pitch shift")

    def test_echo_freq_shift_on_unsigned_bytes(self):
        xs = [(v >> 8) + 128 for v in signal(2500, 8)]
        left, _ = self.record(
            "sample = audiocore.RawSample(bytearray(%r), sample_rate=8000)\n"
            "effect = audiodelays.Echo(max_delay_ms=200, delay_ms=80, decay=0.5, mix=0.5, bits_per_sample=8, "
            "samples_signed=False)\neffect.play(sample)" % xs, bits=8)
        self.check(left, echo_shift_ref(xs, 4000, 200, 80, 0.5, 0.5), "echo with freq_shift")

    def test_distortion_waveshape_and_lofi(self):
        xs = signal(2500, 9)
        for mode in ("WAVESHAPE", "LOFI"):
            with self.subTest(mode=mode):
                left = self.mono(xs, "audiofilters.Distortion(drive=0.5, mix=0.7, mode=audiofilters.DistortionMode.%s)"
                                 % mode)
                self.check(left, distortion_ref(xs, 3000, mode, 0.5, 0.7), mode)

    def test_effect_as_a_mixer_voice(self):
        # A mono effect on a stereo mixer at full level: the mixer's unit multipliers keep every
        # value the effect produced, on both sides.
        xs = signal(1500, 10)
        left, right = self.record(
            "import audiomixer\n"
            "sample = audiocore.RawSample(array.array('h', %r), sample_rate=8000)\n"
            "echo = audiodelays.Echo(delay_ms=60, decay=0.5, mix=0.5, freq_shift=False)\n"
            "effect = audiomixer.Mixer(voice_count=1, sample_rate=8000, buffer_size=1024)\n"
            "echo.play(sample)" % xs, after="effect.voice[0].play(echo)")
        # The output rewinds the mixer, which stops its voices: the voice starts a little later.
        start = next(i for i, v in enumerate(left) if v)
        self.assertEqual(left[start], xs[0])
        want = echo_ref([xs], 2500, 60, 0.5, 0.5)[0]
        self.check(left[start:], want, "echo in a mixer, left")
        self.check(right[start:], want, "echo in a mixer, right")


if __name__ == "__main__":
    unittest.main()
