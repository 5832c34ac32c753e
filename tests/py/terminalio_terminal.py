# terminalio.Terminal over a small tile grid with the system font: where text lands, line
# ends, tabs, wrapping, scrolling by ring rows, the escape sequences and the status bar.
import displayio
import terminalio

FONT = terminalio.FONT
PALETTE = displayio.Palette(2)


def grid(w, h):
    return displayio.TileGrid(FONT.bitmap, pixel_shader=PALETTE, width=w, height=h, tile_width=6, tile_height=12)


def rows(g):
    # Grid rows in grid order (the screen shows them as a ring from the grid's top row).
    return ["".join(chr(g[x, y] + 0x20) for x in range(g.width)) for y in range(g.height)]


def show(label, t, g, status=None):
    print(label, (t.cursor_x, t.cursor_y), rows(g), rows(status) if status else "")


g = grid(5, 3)
t = terminalio.Terminal(g, FONT)
show("new", t, g)
print(t.write(b"ab"))
show("ab", t, g)
t.write(b"\n")
show("lf keeps column", t, g)
t.write(b"\rcd\r\n")
show("crlf", t, g)
t.write(b"\tx")
show("tab", t, g)
t.write(b"12345678")
show("wrap", t, g)
t.write("\u00e9\x7f\x01z".encode())
show("missing glyphs", t, g)

g = grid(5, 3)
t = terminalio.Terminal(g, FONT)
t.write(b"abcde\r\nfghij")
t.write(b"\x1b[2J")
show("clear screen", t, g)
t.write(b"xy\x1b[2;3Hz")
show("cursor position", t, g)
t.write(b"\x1b[9;9Hq")
show("position limited", t, g)
t.write(b"\x1b[1;1Habcde\x1b[1;4H\x1b[K")
show("clear to end", t, g)
t.write(b"\x1b[3D!")
show("left 3", t, g)
t.write(b"\x1b[9D?")
show("left to 0", t, g)
t.write(b"\x1b[D*")
show("left none", t, g)
t.write(b"\x1b[?25h")
show("question", t, g)
t.write(b"\x1bQ")
show("other escape", t, g)
t.write(b"\x1b[123456")
show("long number", t, g)

s = grid(6, 1)
g = grid(5, 3)
t = terminalio.Terminal(g, FONT, status_bar=s)
t.write(b"\x1b]0;hi\x1b\\ok")
show("osc 0", t, g, s)
t.write(b"\x1b]0;bye\x1b\\")
show("osc 0 again", t, g, s)
t.write(b"\x1b]2;nope\x1b\\!")
show("osc 2", t, g, s)

for bad in ((1, FONT), (g, 1), (grid(1, 1), FONT)):
    try:
        terminalio.Terminal(*bad)
    except (TypeError, ValueError) as e:
        print(type(e).__name__, e)
try:
    terminalio.Terminal(g, FONT, status_bar=FONT)
except TypeError as e:
    print("TypeError", e)
