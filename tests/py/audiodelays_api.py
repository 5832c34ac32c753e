# audiodelays, audiofilters, audiofreeverb: constructor checks, defaults, block inputs, taps and
# filters, play/stop and the deinitialised error.
import array

import audiocore
import audiodelays
import audiofilters
import audiofreeverb
import synthio


def err(fn, *args, **kw):
    try:
        r = fn(*args, **kw)
        print("ok", type(r).__name__)
    except Exception as e:
        print(type(e).__name__, e.args[0] if e.args else "")


def setter(obj, name, value):
    try:
        setattr(obj, name, value)
        print("ok", getattr(obj, name))
    except Exception as e:
        print(type(e).__name__, e.args[0] if e.args else "")


e = audiodelays.Echo()
print(e.delay_ms, e.decay, e.mix, e.freq_shift, e.playing, e.sample_rate, e.bits_per_sample, e.channel_count)
c = audiodelays.Chorus()
print(c.delay_ms, c.voices, c.mix)
p = audiodelays.PitchShift()
print(p.semitones, p.mix)
g = audiodelays.GranularPitchShift(spread=3)
print(g.semitones, g.mix, g.spread)
g.spread = -1
print(g.spread)
m = audiodelays.MultiTapDelay()
print(m.delay_ms, m.decay, m.mix, m.taps)
f = audiofilters.Filter()
print(f.filter, f.mix)
d = audiofilters.Distortion()
print(d.drive, d.pre_gain, d.post_gain, d.mode, d.soft_clip, d.mix)
ph = audiofilters.Phaser()
print(ph.frequency, ph.feedback, ph.mix, ph.stages)
r = audiofreeverb.Freeverb()
print(r.roomsize, r.damp, r.mix)

print("format")
for kw in ({"channel_count": 3}, {"channel_count": 0}, {"sample_rate": 0}, {"bits_per_sample": 24},
           {"max_delay_ms": 0}, {"max_delay_ms": 4001}):
    err(audiodelays.Echo, **kw)
err(audiodelays.Chorus, max_delay_ms=5000)
err(audiodelays.GranularPitchShift, grain_size=1)
err(audiodelays.GranularPitchShift, density=9)
err(audiodelays.GranularPitchShift, density=0)
err(audiofreeverb.Freeverb, samples_signed=False)
err(audiofreeverb.Freeverb, bits_per_sample=8)
err(audiofilters.Distortion, mode=1)
err(audiodelays.Echo, 1)

print("block inputs")
lfo = synthio.LFO()
setter(e, "mix", lfo)
print(e.mix is lfo)
setter(e, "decay", "loud")
setter(e, "delay_ms", 100)
setter(e, "freq_shift", False)
setter(d, "mode", audiofilters.DistortionMode.WAVESHAPE)
setter(d, "mode", 2)
setter(ph, "stages", 0)
setter(ph, "stages", 12)

print("taps")
setter(m, "taps", [0.5])
setter(m, "taps", ((0, 1), (1, 0.25)))
setter(m, "taps", None)
for bad in (5, [], [(0.5,)], [(0.1, 0.2, 0.3)], ["x"], [1.5], [(0.5, -0.1)], [(0.5, "y")]):
    setter(m, "taps", bad)
setter(m, "delay_ms", 50)
setter(m, "delay_ms", lfo)

print("filter")
b1 = synthio.Biquad(synthio.FilterMode.LOW_PASS, 1000)
b2 = synthio.Biquad(synthio.FilterMode.HIGH_PASS, 100)
setter(f, "filter", b1)
print(f.filter is b1)
lst = [b1, b2]
f.filter = lst
print(f.filter is lst)
setter(f, "filter", 3)
setter(f, "filter", [b1, 3])
setter(f, "filter", None)

print("play")
mono = audiocore.RawSample(array.array("h", [0, 1000, -1000, 0]), sample_rate=8000)
stereo = audiocore.RawSample(array.array("h", [0, 0]), channel_count=2, sample_rate=8000)
fast = audiocore.RawSample(array.array("h", [0, 0]), sample_rate=16000)
eight = audiocore.RawSample(bytearray(4), sample_rate=8000)
err(e.play, mono)
print(e.playing)
e.stop()
print(e.playing)
err(e.play, mono, loop=True)
err(e.play, stereo)
err(e.play, fast)
err(e.play, eight)
err(e.play, 5)

print("deinit")
with audiodelays.Echo() as x:
    pass
for name in ("mix", "playing", "sample_rate", "delay_ms"):
    err(getattr, x, name)
err(x.play, mono)
x.deinit()
