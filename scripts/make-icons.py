#!/usr/bin/env python3
"""Draws Pelmora's icon (a terracotta rounded tile with a white P) and writes
the icon files under icons/: 32x32.png, 128x128.png, 128x128@2x.png, icon.ico
(PNG images of 16 to 256 pixels) and 32x32.rgba, the raw 8-bit RGBA pixels the
window icon is built from. Standard library only, and deterministic, so the
files can be regenerated and compared byte for byte.

Usage: scripts/make-icons.py [output folder, default icons/ beside scripts/]
"""
import os
import struct
import sys
import zlib

TERRACOTTA = (0xC4, 0x60, 0x2F)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # per axis: 16 samples per pixel smooth the edges


def in_rounded_tile(x, y):
    margin, radius = 0.03, 0.21
    lo, hi = margin + radius, 1.0 - margin - radius
    if not (margin <= x <= 1.0 - margin and margin <= y <= 1.0 - margin):
        return False
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def in_d_shape(x, y, left, top, bottom, join_x):
    """A rectangle from `left` to `join_x` closed on the right by a half circle."""
    if not (top <= y <= bottom) or x < left:
        return False
    if x <= join_x:
        return True
    r = (bottom - top) / 2.0
    cy = (top + bottom) / 2.0
    return (x - join_x) ** 2 + (y - cy) ** 2 <= r * r


def in_letter_p(x, y):
    stem = 0.31 <= x <= 0.45 and 0.22 <= y <= 0.78
    outer = in_d_shape(x, y, 0.31, 0.22, 0.58, 0.52)
    inner = in_d_shape(x, y, 0.45, 0.355, 0.445, 0.52)
    return stem or (outer and not inner)


def render(size):
    """Returns the RGBA bytes of the icon at size x size pixels."""
    pixels = bytearray()
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    y = (py * SAMPLES + sy + 0.5) * step
                    if not in_rounded_tile(x, y):
                        continue
                    colour = WHITE if in_letter_p(x, y) else TERRACOTTA
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a == 0:
                pixels += bytes(4)
            else:
                pixels += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / SAMPLES**2)))
    return bytes(pixels)


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + rgba[y * size * 4 : (y + 1) * size * 4] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def ico(images):
    """An ICO file holding PNG images, given as (size, png bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        edge = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "icons")
    os.makedirs(out, exist_ok=True)
    rendered = {size: render(size) for size in (16, 24, 32, 48, 64, 128, 256)}
    encoded = {size: png(size, rgba) for size, rgba in rendered.items()}

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    write("32x32.png", encoded[32])
    write("128x128.png", encoded[128])
    write("128x128@2x.png", encoded[256])
    write("icon.ico", ico([(s, encoded[s]) for s in (16, 24, 32, 48, 64, 256)]))
    write("32x32.rgba", rendered[32])


if __name__ == "__main__":
    main()
