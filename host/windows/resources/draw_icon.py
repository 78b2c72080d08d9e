#!/usr/bin/env python3
"""Draws the program icon (app_icon.ico): a dark rounded tile with a cyan play mark.

Six 32-bit images, 16 to 256 pixels; the 256-pixel image is stored as PNG, the others
as bottom-up BGRA bitmaps with an all-visible AND mask. Run: draw_icon.py app_icon.ico
"""
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256)
SAMPLES = 4  # supersampling per axis, for smooth edges
TILE = (0x12, 0x1a, 0x2e)
MARK = (0x00, 0xff, 0xff)


def inside_tile(x, y):
    radius = 0.22
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inside_mark(x, y):
    # Play triangle pointing right, slightly right of centre so it looks centred.
    ax, ay, bx, by, px = 0.36, 0.27, 0.36, 0.73, 0.74
    if x < ax:
        return False
    half = (by - ay) / 2 * (1 - (x - ax) / (px - ax))
    return abs(y - 0.5) <= half


def render(size):
    """Rows top to bottom of (r, g, b, a)."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            tile = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if inside_tile(x, y):
                        tile += 1
                        if inside_mark(x, y):
                            mark += 1
            total = SAMPLES * SAMPLES
            alpha = tile / total
            if tile == 0:
                row.append((0, 0, 0, 0))
                continue
            share = mark / tile
            colour = tuple(round(t + (m - t) * share) for t, m in zip(TILE, MARK))
            row.append(colour + (round(alpha * 255),))
        rows.append(row)
    return rows


def as_bitmap(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def as_png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main(path):
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, as_png(size, rows) if size == 256 else as_bitmap(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
