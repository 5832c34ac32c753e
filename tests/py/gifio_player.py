# GifWriter and OnDiskGif together: frames written from an odd-width bitmap play back as the
# table's colours; argument errors of both classes and use after deinit.
import io

import displayio
import gifio

W, H = 7, 5
b = displayio.Bitmap(W, H, 65536)
for i in range(W * H):
    b[i] = (i * 7919) & 0xFFFF

with gifio.GifWriter("_gifio_player.gif", W, H, displayio.Colorspace.RGB565) as g:
    g.add_frame(b, 0.25)
    b.fill(0xF800)
    g.add_frame(b, 0)
    g.add_frame(bytes(2 * W * H), 1.5)
    print(g.deinit(), g.deinit())
    try:
        g.add_frame(b)
    except ValueError as e:
        print("ValueError", e)

with gifio.OnDiskGif("_gifio_player.gif") as o:
    print(o.width, o.height, o.frame_count, o.duration, o.min_delay, o.max_delay, o.palette)
    for k in range(4):
        print(o.next_frame(), [hex(o.bitmap[x, 2]) for x in range(W)])
    o.deinit()
    try:
        o.next_frame()
    except ValueError as e:
        print("ValueError", e)

with open("_gifio_player.gif", "rb") as f:
    o = gifio.OnDiskGif(f, use_palette=True)
    print(o.next_frame(), o.bitmap.bits_per_value, len(o.palette), [o.bitmap[x, 0] for x in range(W)])
    print(["%06x" % o.palette[o.bitmap[x, 0]] for x in range(W)])

out = io.BytesIO()
g = gifio.GifWriter(out, 4, 2, displayio.Colorspace.L8, loop=False)
for name, f in (
    ("delay 656", lambda: g.add_frame(bytes(8), 656)),
    ("delay -1", lambda: g.add_frame(bytes(8), -1)),
    ("short", lambda: g.add_frame(bytes(7))),
    ("no buffer", lambda: g.add_frame(5)),
    ("rgb888", lambda: gifio.GifWriter(io.BytesIO(), 4, 2, displayio.Colorspace.RGB888)),
    ("not a colorspace", lambda: gifio.GifWriter(io.BytesIO(), 4, 2, 1)),
    ("text stream", lambda: gifio.GifWriter(io.StringIO(), 4, 2, displayio.Colorspace.L8)),
    ("width 0", lambda: gifio.GifWriter(io.BytesIO(), 0, 2, displayio.Colorspace.L8)),
    ("ondisk bytesio", lambda: gifio.OnDiskGif(io.BytesIO(out.getvalue()))),
    ("ondisk missing", lambda: gifio.OnDiskGif("_no_such.gif")),
):
    try:
        f()
        print(name, "no error")
    except Exception as e:
        print(name, type(e).__name__, e)
g.add_frame(bytes(range(0, 256, 32)), 0.07)
g.deinit()
print(out.getvalue()[-20:].hex())
import os
os.remove("_gifio_player.gif")
