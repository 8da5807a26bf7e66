#!/usr/bin/env python3
"""Draws the program's icon, a small oscilloscope screen, as 16-colour PNGs.

Grey bezel, black face, dark-green graticule, white trace. The pictures are
drawn pixel by pixel for 16 x 16 and 32 x 32, in the 16 colours of the classic
desktop palette (fuchsia stands for transparent), and written as 4-bit PNGs.
Run it from this folder to redraw pupitre-16.png and pupitre-32.png.
"""
import math
import struct
import zlib

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, SILVER, GREY, FUCHSIA, WHITE = 0, 2, 7, 8, 13, 15


def draw(size):
    s = size / 32.0
    px = [[FUCHSIA] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    # Bezel with a light top-left edge and a dark bottom-right one.
    b0, b1 = round(1 * s), size - 1 - round(1 * s)
    top, bottom = round(3 * s), size - 1 - round(3 * s)
    rect(b0, top, b1, bottom, SILVER)
    for x in range(b0, b1 + 1):
        px[top][x] = WHITE
        px[bottom][x] = GREY
    for y in range(top, bottom + 1):
        px[y][b0] = WHITE
        px[y][b1] = GREY
    # Screen.
    f0, f1 = b0 + round(3 * s), b1 - round(3 * s)
    ft, fb = top + round(3 * s), bottom - round(6 * s)
    rect(f0, ft, f1, fb, BLACK)
    # Graticule: dotted lines every quarter, solid axes.
    w, h = f1 - f0, fb - ft
    for k in (1, 2, 3) if size >= 32 else (2,):
        gx = f0 + round(k * w / 4)
        gy = ft + round(k * h / 4)
        for y in range(ft + 1, fb):
            if k == 2 or y % 2 == 0:
                px[y][gx] = GREEN
        for x in range(f0 + 1, f1):
            if k == 2 or x % 2 == 0:
                px[gy][x] = GREEN
    # Trace: one and a half periods of a sine wave.
    mid, amp = (ft + fb) / 2.0, (h / 2.0) * 0.7
    last = None
    for x in range(f0 + 1, f1):
        y = round(mid - amp * math.sin((x - f0) / w * 3 * math.pi))
        ys = [y] if last is None else range(min(y, last), max(y, last) + 1)
        for yy in ys:
            px[yy][x] = WHITE
        last = y
    # Two knobs under the screen.
    ky = fb + round(3 * s)
    for kx in (f0 + round(2 * s), f1 - round(2 * s)):
        for dy in range(max(1, round(2 * s))):
            for dx in range(max(1, round(2 * s))):
                px[ky + dy][kx + dx] = GREY if dx or dy or size < 32 else BLACK
    return px


def png(px, path):
    size = len(px)
    raw = b""
    for row in px:
        raw += b"\x00" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    alpha = bytes(0 if i == FUCHSIA else 255 for i in range(16))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)))
        out.write(chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)))
        out.write(chunk(b"tRNS", alpha))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


for n in (16, 32):
    png(draw(n), f"pupitre-{n}.png")
