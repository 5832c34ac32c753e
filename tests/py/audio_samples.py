# audiocore: RawSample buffers and properties, WaveFile headers (good, extensible and broken
# ones, from memory files), the deinitialised state and the context manager.
import array
import io
import struct

import audiocore


def err(fn, *args, **kw):
    try:
        r = fn(*args, **kw)
        print("ok", r if r is None or isinstance(r, (int, bool)) else type(r).__name__)
    except Exception as e:
        print(type(e).__name__, e.args[0] if e.args else "")


print("RawSample")
for code in "bBhH":
    s = audiocore.RawSample(array.array(code, [0] * 8), sample_rate=16000)
    print(code, s.sample_rate, s.bits_per_sample, s.channel_count)
s = audiocore.RawSample(bytearray(8), channel_count=2)
print("stereo", s.channel_count, s.sample_rate)
err(audiocore.RawSample, array.array("i", [0]))
err(audiocore.RawSample, array.array("f", [0]))
err(audiocore.RawSample, array.array("h", [0] * 3), single_buffer=False)
err(audiocore.RawSample, array.array("h", [0] * 4), single_buffer=False)
err(audiocore.RawSample, array.array("h", [0] * 4), channel_count=2, single_buffer=False)
err(audiocore.RawSample, bytearray(4), channel_count=3)
err(audiocore.RawSample, bytearray(4), sample_rate=0)
s.sample_rate = 22050
print(s.sample_rate)
with audiocore.RawSample(bytearray(4)) as t:
    print("in with", t.channel_count)
err(lambda: t.channel_count)
err(lambda: t.sample_rate)
s.deinit()
s.deinit()
err(lambda: s.bits_per_sample)


def wav(fmt_size=16, audio_format=1, channels=1, rate=8000, bits=16, data=b"\x01\x00\x02\x00",
        extra=b"", chunks=b"", riff=b"RIFF", form=b"WAVEfmt "):
    body = struct.pack("<HHIIHH", audio_format, channels, rate, rate * channels * bits // 8,
                       channels * bits // 8, bits) + extra
    body = body[:fmt_size] + bytes(max(0, fmt_size - len(body)))
    out = riff + struct.pack("<I", 4 + 8 + fmt_size + len(chunks) + 8 + len(data)) + form
    out += struct.pack("<I", fmt_size) + body + chunks
    return out + b"data" + struct.pack("<I", len(data)) + data


print("WaveFile")
w = audiocore.WaveFile(io.BytesIO(wav()))
print(w.sample_rate, w.bits_per_sample, w.channel_count)
w = audiocore.WaveFile(io.BytesIO(wav(channels=2, bits=8, rate=22050)), bytearray(64))
print(w.sample_rate, w.bits_per_sample, w.channel_count)
w = audiocore.WaveFile(io.BytesIO(wav(chunks=b"LIST" + struct.pack("<I", 6) + b"abcdef")))
print("after LIST", w.sample_rate)
ext = struct.pack("<HHIH", 22, 16, 3, 1) + bytes(14)
w = audiocore.WaveFile(io.BytesIO(wav(fmt_size=40, audio_format=0xFFFE, extra=ext)))
print("extensible", w.bits_per_sample)
w.deinit()
err(lambda: w.sample_rate)

# Broken headers: every one is refused with a Python exception.
cases = [
    ("empty", b""),
    ("short", wav()[:10]),
    ("not RIFF", wav(riff=b"RIFX")),
    ("not WAVE", wav(form=b"WAVEfmt!")),
    ("no fmt size", wav()[:18]),
    ("fmt too big", wav(fmt_size=41)),
    ("fmt cut off", wav()[:30]),
    ("float", wav(audio_format=3)),
    ("3 channels", wav(channels=3)),
    ("0 channels", wav(channels=0)),
    ("24 bits", wav(bits=24)),
    ("12 bits", wav(bits=12)),
    ("rate 0", wav(rate=0)),
    ("18 with extension", wav(fmt_size=18, extra=struct.pack("<H", 2))),
    ("18 without", wav(fmt_size=18, extra=struct.pack("<H", 0))),
    ("40 not extensible", wav(fmt_size=40, audio_format=1, extra=ext)),
    ("40 sub-format 3", wav(fmt_size=40, audio_format=0xFFFE, extra=struct.pack("<HHIH", 22, 16, 3, 3) + bytes(14))),
    ("40 valid bits differ", wav(fmt_size=40, audio_format=0xFFFE, extra=struct.pack("<HHIH", 22, 12, 3, 1) + bytes(14))),
    ("no data chunk", wav()[:36]),
    ("chunk header cut", wav()[:40]),
    ("chunk past the end", wav(chunks=b"junk" + struct.pack("<I", 0x7FFFFFF0))),
    ("huge chunk size", wav(chunks=b"junk" + struct.pack("<I", 0xFFFFFFF0))),
]
for name, data in cases:
    print(name, end=": ")
    err(audiocore.WaveFile, io.BytesIO(data))

err(audiocore.WaveFile, 42)
err(audiocore.WaveFile, io.StringIO("RIFF"))
err(audiocore.WaveFile, io.BytesIO(wav()), bytearray(4))
err(audiocore.WaveFile, io.BytesIO(wav()), bytearray(1025))
err(audiocore.WaveFile, io.BytesIO(wav()), b"12345678")
err(audiocore.WaveFile, "/no/such/file.wav")
