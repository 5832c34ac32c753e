# synthio's Python surface: argument checks and their messages, properties, printing of the
# blocks and notes, Envelope, note presses, MIDI tracks and the helper functions.
import array
import io
import struct

import synthio


def err(fn, *args, **kw):
    try:
        r = fn(*args, **kw)
        print("ok", r)
    except Exception as e:
        print(type(e).__name__, e.args[0] if e.args else "")


print(synthio.waveform_max_length, synthio.Synthesizer.max_polyphony)
print(synthio.FilterMode.LOW_PASS, synthio.MathOperation.MID, synthio.EnvelopeState.RELEASE)

print("Envelope")
e = synthio.Envelope()
print(e)
e = synthio.Envelope(attack_time=0, decay_time=1, release_time=2, attack_level=0.5, sustain_level=1)
print(e.attack_time, e.release_time, e.attack_level, e[4], len(e), tuple(e))
err(synthio.Envelope, attack_time=-1)
err(synthio.Envelope, attack_level=1.5)
err(synthio.Envelope, sustain_level=-0.1)
err(synthio.Envelope, release_time="slow")
err(synthio.Envelope, 0.1)

print("Synthesizer")
s = synthio.Synthesizer()
print(s.sample_rate, s.channel_count, s.bits_per_sample, s.envelope, s.pressed, s.blocks)
s = synthio.Synthesizer(sample_rate=22050, channel_count=2, waveform=array.array("h", [0, 1000, 0, -1000]))
print(s.sample_rate, s.channel_count)
err(synthio.Synthesizer, channel_count=3)
err(synthio.Synthesizer, sample_rate=0)
err(synthio.Synthesizer, waveform=array.array("b", [0, 1]))
err(synthio.Synthesizer, waveform=array.array("h", [0]))
err(synthio.Synthesizer, waveform=array.array("h", [0] * 16385))
err(synthio.Synthesizer, envelope=(0.1, 0.1, 0.1, 1, 1))
s.press(60)
s.press((61, 62))
n = synthio.Note(440)
s.press([n])
print(s.pressed)
print(s.note_info(60)[0], s.note_info(n)[0], s.note_info(99))
s.release(61)
print(s.pressed, s.note_info(61)[0])
s.change(release=62, press=[63], retrigger=synthio.LFO())
print(s.pressed)
s.release_all_then_press(64)
print(s.pressed)
s.release_all()
print(s.pressed)
err(s.press, 128)
err(s.press, -1)
err(s.press, 1.5)
err(s.press, [60, "x"])
err(s.press, None)
err(s.change, retrigger=[1])
s.envelope = synthio.Envelope(attack_time=0.5)
print(s.envelope.attack_time)
err(setattr, s, "envelope", 5)
s.envelope = None
print(s.envelope)
s.deinit()
for attr in ("sample_rate", "pressed", "blocks", "envelope"):
    err(getattr, s, attr)
err(s.press, 60)

print("Note")
n = synthio.Note(frequency=220, panning=-0.5, amplitude=0.75)
print(n)
n.frequency = 0
n.ring_frequency = 32767
print(n.frequency, n.ring_frequency)
err(setattr, n, "frequency", 32768)
err(setattr, n, "frequency", -1)
err(setattr, n, "ring_frequency", 40000)
err(setattr, n, "bend", "up")
err(setattr, n, "amplitude", [1])
err(setattr, n, "filter", 3)
err(setattr, n, "envelope", (1, 2, 3, 4, 5))
err(setattr, n, "waveform", array.array("H", [0, 1]))
err(setattr, n, "ring_waveform", array.array("h", [1]))
n.waveform = array.array("h", [1, 2, 3])
print(len(n.waveform))
n.envelope = synthio.Envelope()
n.filter = synthio.Biquad(synthio.FilterMode.LOW_PASS, 1000)
print(n.filter.mode)
n.bend = None
print(n.bend)

print("blocks")
l = synthio.LFO()
print(l)
print(l.value, l.phase, l.once, l.interpolate)
l = synthio.LFO(array.array("h", [0, 32767]), rate=2, scale=0.5, offset=1, phase_offset=0.25, once=3, interpolate=0)
print(l.rate, l.scale, l.offset, l.phase_offset, l.once, l.interpolate, l.value)
l.retrigger()
print(l.phase)
err(synthio.LFO, array.array("b", [1, 2]))
err(synthio.LFO, rate="fast")
err(setattr, l, "waveform", None)
m = synthio.Math(synthio.MathOperation.MUL_DIV, 3, 4, 0)
print(m, m.value)
m2 = synthio.MathOperation.MID(3, 1, 2)
print(type(m2).__name__, m2.operation, m2.a, m2.b, m2.c)
m2.operation = synthio.MathOperation.MAX
print(m2.operation)
err(synthio.Math, 3, 1)
err(setattr, m2, "operation", 1)
err(synthio.Math, synthio.MathOperation.SUM, "a")
b = synthio.Biquad(synthio.FilterMode.HIGH_SHELF, 2000, A=2)
print(b)
b.frequency = l
print(b.frequency is l)
err(synthio.Biquad, 0, 1000)
err(setattr, b, "mode", synthio.FilterMode.NOTCH)
err(setattr, b, "Q", "wide")

print("functions")
for note in (69, 60, 0, 127, 69.5):
    print(note, synthio.midi_to_hz(note))
for v in (0, 7, -3, 11, -11):
    print(v, synthio.voct_to_hz(v))
err(synthio.voct_to_hz, 12)
err(synthio.voct_to_hz, "x")

print("MidiTrack")
t = synthio.MidiTrack(b"\x00\x90\x3c\x40\x60\x80\x3c\x00", tempo=640, sample_rate=8000)
print(t.tempo, t.error_location, t.sample_rate, t.channel_count, t.bits_per_sample)
t.tempo = 320
print(t.tempo)
err(setattr, t, "tempo", 0)
print(synthio.MidiTrack(b"\x00\x3c\x00", 100).error_location)
print(synthio.MidiTrack(b"", 100).error_location)
err(synthio.MidiTrack, b"", 0)
err(synthio.MidiTrack, 5, 100)
t.deinit()
err(getattr, t, "tempo")
err(getattr, t, "error_location")


def smf(fmt=0, ntracks=1, division=96, track=b"\x00\x90\x3c\x40\x60\x80\x3c\x00", cut=0):
    d = b"MThd" + struct.pack(">IHHH", 6, fmt, ntracks, division)
    d += b"MTrk" + struct.pack(">I", len(track)) + track
    return d[:len(d) - cut]


t = synthio.from_file(io.BytesIO(smf()), sample_rate=8000)
print(type(t).__name__, t.tempo, t.error_location)
t = synthio.from_file(io.BytesIO(smf(division=0xE728)))  # -25 frames/s, 40 ticks per frame
print(t.tempo)
for name, data in (("format 1", smf(fmt=1)), ("two tracks", smf(ntracks=2)), ("short", smf()[:10]),
                   ("no MTrk", smf()[:14] + b"XTrk" + smf()[18:]), ("cut track", smf(cut=3))):
    print(name, end=": ")
    err(synthio.from_file, io.BytesIO(data))
err(synthio.from_file, io.StringIO("MThd"))
err(synthio.from_file, "name.mid")
