# JpegDecoder's placement of the decoded image: scale, position, clip rectangle and skip
# values, checked against a full-size decode of the same image; errors of open and decode.
# The image is a 64 x 48 picture at 4:2:0 written by ImageMagick.
import io

import displayio
import jpegio

JPEG = bytes.fromhex(
    "ffd8ffe000104a46494600010100000100010000ffdb004300140e0f120f0d14121012171514181e32211e1c1c1e3d2c"
    "2e243249404c4b47404645505a736250556d5645466488656d777b8182814e608d978c7d96737e817cffdb0043011517"
    "171e1a1e3b21213b7c5346537c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c"
    "7c7c7c7c7c7c7c7c7c7c7c7c7c7cffc00011080030004003012200021101031101ffc4001a0000020301010000000000"
    "00000000000002050304060100ffc4002910000202010303040105010000000000000102031100042131051241132251"
    "61321423427181c1ffc400190100030101010000000000000000000000020304000501ffc4001c110002020301010000"
    "0000000000000000000102110321410431ffda000c03010002110311003f00cfd356737f8c9d06fdadb65ed4f4996341"
    "244448845edc8cc937f0f45ca48cbba7d45a107235d3390aec005f83ce580bf34313368b3cf09ada222c49db269348d2"
    "e8fb97f2078ce8003550df9fbc911cf7904f6efb60a921f3c127aba130255f8a6071ec9a75ec6984c45a515039c23a78"
    "59d1e65f6ab02c47357be6826e91a76d398e3520b7f2e71c9be1066c4f1bab31616cf1be348de76d2db33295358bf44c"
    "5dc06f6b7167c6329f58cba5f4236007c0c38a6a0da60c649493ab2a136c7c0e33c14d717852bab052a29abdc7e70519"
    "95815f391f4ed45f4e94dcd0257c37c9c120b6e79c237401363e3049a603c9cc134ba5c9640238aa8f78160fde314ea7"
    "3d969240456f42862371eacea19bd382216cff00f07de4d5eaa01b9077c637471bd53bc9ae1580186345a99226d4431b"
    "98d3f220608cd6f4f09a7e9709515dc2c83bee71942acc9a324c19903768fcb6e0e0c9fb6802dff79b3d274f834da778"
    "82861212cf639bc4dd4ba04a096d153a5df613447fb80e15f0ba3e9b552d3102ccca3c6711cbca2cf1be0c91b23b238e"
    "d653441f0705c542687b89e7eb328a172cceaaceea655936049edfbd86318e41fa78eb92b8969871be588e67f4e883b2"
    "903eb0a51b2296cfffd9"
)

d = jpegio.JpegDecoder()


def decode(w, h, fill=None, **kw):
    print(d.open(JPEG))
    b = displayio.Bitmap(w, h, 65536)
    if fill is not None:
        b.fill(fill)
    d.decode(b, **kw)
    return b


full = decode(64, 48)
half = decode(32, 24, scale=1)
eighth = decode(8, 6, scale=3)
print([hex(full[x, 20]) for x in range(0, 64, 9)])
print([hex(half[x, 10]) for x in range(0, 32, 5)])
print([hex(eighth[x, 3]) for x in range(8)])

# The scaled image fills exactly its share of a larger bitmap.
big = decode(40, 30, fill=0x1234, scale=1)
print(all(big[x, y] == half[x, y] for x in range(32) for y in range(24)))
print(all(big[x, y] == 0x1234 for x in range(40) for y in range(30) if x >= 32 or y >= 24))

# With x1 = y1 = 8 the scaled image's (8, 8) lands at (x, y); nothing else of the clip moves.
moved = decode(32, 24, fill=0, scale=1, x=3, y=5, x1=8, y1=8, x2=20, y2=16)
print(moved[3, 5] == half[8, 8])
print(all(moved[3 + c - 8, 5 + r - 8] == half[c, r] for c in range(8, 20) for r in range(8, 16)))
print(sum(1 for x in range(32) for y in range(24) if moved[x, y] != 0) <= 12 * 8)

# Full size, placed partly outside the bitmap: the part that falls outside is dropped.
clipped = decode(64, 48, fill=7, x=60, y=40)
print(all(clipped[60 + c, 40 + r] == full[c, r] for c in range(4) for r in range(8)), clipped[59, 40], clipped[0, 0])

# Skip values: an image colour that is skipped leaves the bitmap's pixel alone.
colour = full[10, 10]
count = sum(1 for x in range(64) for y in range(48) if full[x, y] == colour)
skipped = decode(64, 48, fill=0xBEEF, skip_source_index=colour)
print(count > 0, all((skipped[x, y] == 0xBEEF) == (full[x, y] == colour) for x in range(64) for y in range(48)))
dest = displayio.Bitmap(64, 48, 65536)
for x in range(64):
    dest[x, 0] = 5
d.open(JPEG)
d.decode(dest, skip_dest_index=0)
print(all(dest[x, 0] == full[x, 0] for x in range(64)), all(dest[x, 1] == 0 for x in range(64)))

# Sources: a buffer, a stream; a second decode needs a new open.
print(d.open(io.BytesIO(JPEG)), d.open(memoryview(JPEG)))
d.decode(displayio.Bitmap(8, 6, 65536), 3)
for name, f in (
    ("decode again", lambda: d.decode(displayio.Bitmap(8, 6, 65536))),
    ("open int", lambda: d.open(1)),
    ("open text stream", lambda: d.open(io.StringIO("x"))),
    ("constructor argument", lambda: jpegio.JpegDecoder(1)),
    ("scale 4", lambda: d.open(JPEG) and d.decode(full, 4)),
    ("not a bitmap", lambda: d.decode(bytearray(10))),
    ("x beyond", lambda: d.decode(full, x=65)),
    ("x2 before x1", lambda: d.decode(full, x1=10, x2=5)),
    ("y2 beyond", lambda: d.decode(full, y2=49)),
    ("cut data", lambda: d.open(JPEG[:300]) and d.decode(full)),
    ("after the failure", lambda: d.decode(full)),
    ("after an argument error", lambda: d.open(JPEG) and d.decode(full, x=-1)),
    ("then", lambda: d.decode(full)),
):
    try:
        f()
        print(name, "no error")
    except Exception as e:
        print(name, type(e).__name__, e)
