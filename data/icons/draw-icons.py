#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program's icon, a small oscilloscope screen, at every size.

Grey bezel, black face, dark-green graticule, white trace, two knobs. One
layout serves every picture:

- 16 x 16 and 32 x 32 (the window's own icons) are drawn pixel by pixel in
  the 16 colours of the classic desktop palette (fuchsia stands for
  transparent) and written as 4-bit PNGs;
- the same layout, read as shapes on the 32-unit grid of the 32 x 32 picture
  with the trace as a smooth sine, is written as pupitre.svg and rendered with
  anti-aliased edges as the larger theme icons, pupitre-22.png to
  pupitre-256.png.

Run it from this folder to redraw them all; `--check` redraws them in memory
and fails if a file here differs from what the layout gives.
"""
import math
import os
import struct
import sys
import zlib

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, SILVER, GREY, FUCHSIA, WHITE = 0, 2, 7, 8, 13, 15

PIXEL_SIZES = (16, 32)
SMOOTH_SIZES = (22, 24, 48, 64, 128, 256)
TRACE_WIDTH = 1.2


class Layout:
    """Where each part lies on a size x size grid, in whole pixels."""

    def __init__(self, size):
        s = size / 32.0
        self.size = size
        self.b0, self.b1 = round(1 * s), size - 1 - round(1 * s)
        self.top, self.bottom = round(3 * s), size - 1 - round(3 * s)
        self.f0, self.f1 = self.b0 + round(3 * s), self.b1 - round(3 * s)
        self.ft, self.fb = self.top + round(3 * s), self.bottom - round(6 * s)
        self.w, self.h = self.f1 - self.f0, self.fb - self.ft
        # A small picture has room for the axes alone.
        self.quarters = (1, 2, 3) if size >= 32 else (2,)
        self.grid = [(k, self.f0 + round(k * self.w / 4), self.ft + round(k * self.h / 4))
                     for k in self.quarters]
        self.mid, self.amp = (self.ft + self.fb) / 2.0, (self.h / 2.0) * 0.7
        self.ky = self.fb + round(3 * s)
        self.kx = (self.f0 + round(2 * s), self.f1 - round(2 * s))
        self.knob = max(1, round(2 * s))

    def trace(self, x):
        """The trace's height at column x: one and a half periods of a sine."""
        return self.mid - self.amp * math.sin((x - self.f0) / self.w * 3 * math.pi)


def draw(size):
    """The pixel picture: one palette index per pixel."""
    g = Layout(size)
    px = [[FUCHSIA] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    # Bezel with a light top-left edge and a dark bottom-right one.
    rect(g.b0, g.top, g.b1, g.bottom, SILVER)
    for x in range(g.b0, g.b1 + 1):
        px[g.top][x] = WHITE
        px[g.bottom][x] = GREY
    for y in range(g.top, g.bottom + 1):
        px[y][g.b0] = WHITE
        px[y][g.b1] = GREY
    # Screen.
    rect(g.f0, g.ft, g.f1, g.fb, BLACK)
    # Graticule: dotted lines every quarter, solid axes.
    for k, gx, gy in g.grid:
        for y in range(g.ft + 1, g.fb):
            if k == 2 or y % 2 == 0:
                px[y][gx] = GREEN
        for x in range(g.f0 + 1, g.f1):
            if k == 2 or x % 2 == 0:
                px[gy][x] = GREEN
    # Trace.
    last = None
    for x in range(g.f0 + 1, g.f1):
        y = round(g.trace(x))
        ys = [y] if last is None else range(min(y, last), max(y, last) + 1)
        for yy in ys:
            px[yy][x] = WHITE
        last = y
    # Two knobs under the screen.
    for kx in g.kx:
        for dy in range(g.knob):
            for dx in range(g.knob):
                px[g.ky + dy][kx + dx] = GREY if dx or dy or size < 32 else BLACK
    return px


def shapes(small=False):
    """The 32 x 32 picture as shapes on its 32-unit grid, painted in order:
    ("rect", colour, x0, y0, x1, y1) covers [x0, x1] x [y0, y1], pixel (x, y)
    being the unit square from (x, y); ("line", colour, points) is the trace,
    TRACE_WIDTH wide with round ends. A small picture has, as the 16 x 16 one,
    the axes alone for a graticule and plain knobs."""
    g = Layout(32)
    out = []

    def rect(x0, y0, x1, y1, c):  # inclusive pixel bounds, as draw() has them
        out.append(("rect", c, x0, y0, x1 + 1, y1 + 1))

    rect(g.b0, g.top, g.b1, g.bottom, SILVER)
    rect(g.b0, g.top, g.b1, g.top, WHITE)
    rect(g.b0, g.bottom, g.b1, g.bottom, GREY)
    rect(g.b0, g.top, g.b0, g.bottom, WHITE)
    rect(g.b1, g.top, g.b1, g.bottom, GREY)
    rect(g.f0, g.ft, g.f1, g.fb, BLACK)
    for k, gx, gy in [q for q in g.grid if q[0] == 2] if small else g.grid:
        if k == 2:
            rect(gx, g.ft + 1, gx, g.fb - 1, GREEN)
            rect(g.f0 + 1, gy, g.f1 - 1, gy, GREEN)
            continue
        for y in range(g.ft + 1, g.fb):
            if y % 2 == 0:
                rect(gx, y, gx, y, GREEN)
        for x in range(g.f0 + 1, g.f1):
            if x % 2 == 0:
                rect(x, gy, x, gy, GREEN)
    # The pixel trace puts column x's pixel at the rounded height; the smooth
    # one runs through those pixels' centres, over the same columns.
    n = 4 * (g.f1 - g.f0 - 2)
    points = []
    for i in range(n + 1):
        x = g.f0 + 1 + i / 4
        points.append((round(x + 0.5, 3), round(g.trace(x) + 0.5, 3)))
    out.append(("line", WHITE, points))
    for kx in g.kx:
        rect(kx, g.ky, kx + g.knob - 1, g.ky + g.knob - 1, GREY)
        if not small:
            rect(kx, g.ky, kx, g.ky, BLACK)
    return out


def render(size):
    """The shapes at size x size pixels: rows of straight-alpha RGBA floats.
    Rectangles keep to whole pixels, so that edges and graticule stay sharp at
    sizes that are no multiple of 32; the trace is smooth, sampled 8 x 8 times
    a pixel."""
    scale = size / 32.0
    img = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]

    def paint(x, y, colour, cover):
        if cover <= 0:
            return
        r, g, b = (c / 255.0 for c in PALETTE[colour])
        dst = img[y][x]
        a = cover + dst[3] * (1 - cover)
        for i, c in enumerate((r, g, b)):
            dst[i] = (c * cover + dst[i] * dst[3] * (1 - cover)) / a
        dst[3] = a

    # Dots a pixel apart would blur into a grey band below 32 pixels.
    for shape in shapes(small=size < 32):
        if shape[0] == "rect":
            _, colour, x0, y0, x1, y1 = shape
            x0, x1 = snap(x0, x1, scale)
            y0, y1 = snap(y0, y1, scale)
            for y in range(y0, y1):
                for x in range(x0, x1):
                    paint(x, y, colour, 1.0)
            continue
        _, colour, points = shape
        pts = [(x * scale, y * scale) for x, y in points]
        half = max(TRACE_WIDTH * scale, 1.0) / 2  # a thinner line would look grey
        segs = list(zip(pts, pts[1:]))
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        sub = 8
        for y in range(max(0, math.floor(min(ys) - half)), min(size, math.ceil(max(ys) + half))):
            for x in range(max(0, math.floor(min(xs) - half)),
                           min(size, math.ceil(max(xs) + half))):
                near = [s for s in segs
                        if min(s[0][0], s[1][0]) - half <= x + 1
                        and max(s[0][0], s[1][0]) + half >= x]
                if not near:
                    continue
                hits = 0
                for j in range(sub):
                    sy = y + (j + 0.5) / sub
                    for i in range(sub):
                        sx = x + (i + 0.5) / sub
                        if any(distance(sx, sy, a, b) <= half for a, b in near):
                            hits += 1
                paint(x, y, colour, hits / (sub * sub))
    return img


def snap(lo, hi, scale):
    """A span of the 32-unit grid in whole pixels at this scale, at least one."""
    lo, hi = math.floor(lo * scale + 0.5), math.floor(hi * scale + 0.5)
    return lo, max(hi, lo + 1)


def distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_indexed(px):
    size = len(px)
    raw = b""
    for row in px:
        raw += b"\x00" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))
    alpha = bytes(0 if i == FUCHSIA else 255 for i in range(16))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
            + chunk(b"tRNS", alpha)
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def png_rgba(img):
    size = len(img)
    raw = bytearray()
    for row in img:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(round(v * 255) if a > 0 else 0 for v in (r, g, b, a))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def svg():
    def hexa(colour):
        return "#%02x%02x%02x" % PALETTE[colour]

    def num(v):
        return ("%.3f" % v).rstrip("0").rstrip(".")

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- Pupitre's icon, scalable: the oscilloscope of the 16 and 32 pixel",
        "     pictures, in their colours, on a 32-unit grid. Drawn by draw-icons.py. -->",
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
    ]
    for shape in shapes():
        if shape[0] == "rect":
            _, colour, x0, y0, x1, y1 = shape
            lines.append('  <rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>'
                         % (num(x0), num(y0), num(x1 - x0), num(y1 - y0), hexa(colour)))
        else:
            _, colour, points = shape
            d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points)
            lines.append('  <path d="%s" fill="none" stroke="%s" stroke-width="%s"'
                         ' stroke-linecap="round" stroke-linejoin="round"/>'
                         % (d, hexa(colour), num(TRACE_WIDTH)))
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode()


def pictures():
    for n in PIXEL_SIZES:
        yield "pupitre-%d.png" % n, png_indexed(draw(n))
    for n in SMOOTH_SIZES:
        yield "pupitre-%d.png" % n, png_rgba(render(n))
    yield "pupitre.svg", svg()


def pixels(data):
    """What a PNG shows: its header, palette, transparency and inflated rows,
    so that two encoders' choices of compression compare equal."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return data
    parts, idat, at = [], b"", 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IDAT":
            idat += body
        elif kind != b"IEND":
            parts.append(kind + body)
        at += 12 + length
    return b"".join(parts) + zlib.decompress(idat)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, data in pictures():
        path = os.path.join(here, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if pixels(f.read()) == pixels(data):
                        continue
            except FileNotFoundError:
                pass
            stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("draw-icons: not what the layout draws (run data/icons/draw-icons.py): "
              + " ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
