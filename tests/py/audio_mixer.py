# audiomixer: constructor checks, voices and their properties, samples that match or not.
import array

import audiocore
import audiomixer
import synthio


def err(fn, *args, **kw):
    try:
        r = fn(*args, **kw)
        print("ok", r)
    except Exception as e:
        print(type(e).__name__, e.args[0] if e.args else "")


m = audiomixer.Mixer()
print(m.sample_rate, m.channel_count, m.bits_per_sample, len(m.voice), m.playing)
m = audiomixer.Mixer(voice_count=3, channel_count=1, bits_per_sample=8, samples_signed=False, sample_rate=22050)
print(m.sample_rate, m.channel_count, m.bits_per_sample, len(m.voice))
for kw in ({"voice_count": 0}, {"voice_count": 256}, {"channel_count": 3}, {"channel_count": 0},
           {"sample_rate": 0}, {"bits_per_sample": 12}, {"bits_per_sample": 24}):
    err(audiomixer.Mixer, **kw)

m = audiomixer.Mixer(voice_count=2, sample_rate=8000)
v = m.voice[0]
print(type(v).__name__, v.level, v.panning, v.loop, v.playing)
v.level = 0.25
v.panning = -1
v.loop = 1
print(v.level, v.panning, v.loop)
lfo = synthio.LFO(rate=2)
v.level = lfo
print(v.level is lfo)
v.level = None
print(v.level)
err(setattr, v, "level", "loud")
err(setattr, v, "panning", [1])

mono = audiocore.RawSample(array.array("h", [100] * 16), sample_rate=8000)
stereo = audiocore.RawSample(array.array("h", [100] * 16), channel_count=2, sample_rate=8000)
m.play(mono, voice=1, loop=True)
print(m.playing, m.voice[1].playing, m.voice[0].playing)
m.voice[1].end()
print(m.voice[1].loop, m.voice[1].playing)
m.stop_voice(1)
print(m.playing)
m.voice[0].play(stereo, loop=True)
print(m.voice[0].playing)
m.voice[0].stop(voice=7)
print(m.voice[0].playing)
err(m.play, mono, voice=2)
err(m.play, mono, voice=-1)
err(m.stop_voice, 5)
err(m.play, audiocore.RawSample(array.array("h", [0] * 4), sample_rate=16000))
err(m.play, audiocore.RawSample(array.array("b", [0] * 4), sample_rate=8000))
err(m.play, audiocore.RawSample(array.array("H", [0] * 4), sample_rate=8000))
err(m.play, 3)
mono_mixer = audiomixer.Mixer(channel_count=1)
err(mono_mixer.play, stereo)
err(mono_mixer.play, mono)
free_voice = audiomixer.MixerVoice()
err(free_voice.play, mono)
err(audiomixer.MixerVoice, 1)

with audiomixer.Mixer() as m2:
    print(m2.channel_count)
err(lambda: m2.playing)
err(lambda: m2.voice)
err(m2.play, mono)
