# The system font: its cell size and bitmap, glyph lookup and the Glyph record, and two
# glyphs drawn from the bitmap.
import fontio
import terminalio

f = terminalio.FONT
print(type(f) is fontio.BuiltinFont, f.get_bounding_box())
b = f.bitmap
print(b.width, b.height, b.bits_per_value)
g = f.get_glyph(ord("A"))
print(g)
print(g.tile_index, g.width, g[1], len(g), isinstance(g, tuple), type(g) is fontio.Glyph)
print([f.get_glyph(c) for c in (0x1F, 0x7F, 0xE9, -1)])
print(f.get_glyph(0x20).tile_index, f.get_glyph(0x7E).tile_index)
for ch in "Ag":
    i = f.get_glyph(ord(ch)).tile_index
    for y in range(12):
        print("".join("#" if b[i * 6 + x, y] else "." for x in range(6)))
try:
    f.get_glyph("A")
except TypeError as e:
    print("TypeError", e)
print(fontio.Glyph(1, 2, 3, 4, 5, 6, 7, 8))
try:
    b[0, 0] = 1
except Exception as e:
    print(type(e).__name__, e)
