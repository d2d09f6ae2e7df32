#!/usr/bin/env python3
"""Draws the program's icon, a database drum with an arrow pointing up (an upgrade), and writes it
as a Windows .ico with the sizes Explorer and the title bar ask for (16 to 256 pixels, each
drawn at four times its size and scaled down, so the edges are smooth). Standard library only.

    make_icon.py OUTPUT.ico
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
OVERSAMPLE = 4

DRUM = (0x1F, 0x5F, 0xA8)      # the drum's side
DRUM_DARK = (0x15, 0x45, 0x7D)  # its edges and rings
TOP = (0x6F, 0xA8, 0xE0)        # the top face
ARROW = (0x2E, 0xA0, 0x43)      # the arrow
ARROW_EDGE = (0xFF, 0xFF, 0xFF)


def colour_at(x, y):
    """The colour of the point (x, y) of the unit square, or None where the icon is clear."""
    # The arrow, over the drum's lower right corner.
    ax, ay = x - 0.70, y - 0.62
    head = ay <= 0.02 and ay >= -0.30 and abs(ax) <= (ay + 0.30) * 0.95
    shaft = ay > 0.02 and ay <= 0.36 and abs(ax) <= 0.11
    head_edge = ay <= 0.06 and ay >= -0.36 and abs(ax) <= (ay + 0.36) * 0.95 + 0.02
    shaft_edge = ay > 0.0 and ay <= 0.40 and abs(ax) <= 0.16
    if head or shaft:
        return ARROW
    if head_edge or shaft_edge:
        return ARROW_EDGE

    # The drum: an upright cylinder seen slightly from above.
    cx, rx, ry = 0.42, 0.36, 0.11
    top, bottom = 0.16, 0.84
    dx = (x - cx) / rx
    if abs(dx) > 1.0:
        return None
    half = ry * (1.0 - dx * dx) ** 0.5
    if (y - top) ** 2 / ry ** 2 + dx * dx <= 1.0:
        inner = (y - top) ** 2 / (ry * 0.8) ** 2 + dx * dx / 0.8 ** 2 <= 1.0
        return TOP if inner else DRUM_DARK
    if top <= y <= bottom + half:
        for ring in (0.39, 0.62):
            if abs(y - (ring + half)) < 0.025:
                return DRUM_DARK
        if abs(dx) > 0.93 or y > bottom + half - 0.03:
            return DRUM_DARK
        return DRUM
    return None


def render(size):
    """Rows of (r, g, b, a), top row first."""
    big = size * OVERSAMPLE
    rows = []
    for row in range(size):
        line = []
        for col in range(size):
            r = g = b = a = 0
            for sy in range(OVERSAMPLE):
                for sx in range(OVERSAMPLE):
                    c = colour_at((col * OVERSAMPLE + sx + 0.5) / big, (row * OVERSAMPLE + sy + 0.5) / big)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = OVERSAMPLE * OVERSAMPLE
            line.append((r // a, g // a, b // a, a * 255 // n) if a else (0, 0, 0, 0))
        rows.append(line)
    return rows


def bmp_entry(rows):
    """An icon image in the bitmap form: header, colours bottom row first, and the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for line in reversed(rows) for (r, g, b, a) in line)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for line in reversed(rows):
        bits = bytearray(mask_row)
        for i, (_, _, _, a) in enumerate(line):
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    return header + pixels + mask


def png_entry(rows):
    """An icon image as PNG, the form Windows takes for 256 pixels."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for px in line for v in px) for line in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = [(size, png_entry(render(size)) if size >= 256 else bmp_entry(render(size))) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
