#!/usr/bin/env python3
"""Draws the error panel's glyphs (16 x 16 RGBA PNGs) with no library but zlib."""
import math, struct, zlib

N = 16

def png(name, px):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in px)
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(name + '.png', 'wb').write(data)

def canvas():
    return [[(0, 0, 0, 0)] * N for _ in range(N)]

def seg_dist(x, y, a, b):
    (x1, y1), (x2, y2) = a, b
    dx, dy = x2 - x1, y2 - y1
    t = max(0, min(1, ((x - x1) * dx + (y - y1) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(x - x1 - t * dx, y - y1 - t * dy)

def stroke(px, segs, width, col):
    for y in range(N):
        for x in range(N):
            d = min(seg_dist(x + .5, y + .5, a, b) for a, b in segs)
            cov = max(0.0, min(1.0, width / 2 + .5 - d))
            if cov > 0:
                blend(px, x, y, col, cov)

def blend(px, x, y, col, cov):
    r, g, b = col
    o = px[y][x]
    a = cov + o[3] / 255 * (1 - cov)
    if a <= 0:
        return
    mix = lambda c, oc: int((c * cov + oc * o[3] / 255 * (1 - cov)) / a)
    px[y][x] = (mix(r, o[0]), mix(g, o[1]), mix(b, o[2]), int(a * 255))

def disc(px, cx, cy, r, col):
    for y in range(N):
        for x in range(N):
            cov = max(0.0, min(1.0, r + .5 - math.hypot(x + .5 - cx, y + .5 - cy)))
            if cov > 0:
                blend(px, x, y, col, cov)

GREEN, RED, BLUE, DARK = (30, 130, 40), (200, 30, 30), (30, 80, 190), (60, 60, 60)

def goto():
    px = canvas()
    stroke(px, [((2, 8), (13, 8)), ((9, 4), (13, 8)), ((9, 12), (13, 8))], 2.2, GREEN)
    return px

def delete():
    px = canvas()
    stroke(px, [((4, 4), (12, 12)), ((12, 4), (4, 12))], 2.4, RED)
    return px

def undelete():
    px = canvas()
    stroke(px, [((3, 8.5), (6.5, 12)), ((6.5, 12), (13, 4))], 2.4, GREEN)
    return px

def info():
    px = canvas()
    disc(px, 8, 8, 7, BLUE)
    disc(px, 8, 4.5, 1.3, (255, 255, 255))
    stroke(px, [((8, 7.5), (8, 12.5))], 2.2, (255, 255, 255))
    return px

def visible():
    px = canvas()
    pts = [(1.5 + i * 13 / 20.0, 8 - 4.5 * math.sin(math.pi * i / 20)) for i in range(21)]
    low = [(x, 16 - y) for x, y in pts]
    stroke(px, list(zip(pts, pts[1:])) + list(zip(low, low[1:])), 1.4, DARK)
    disc(px, 8, 8, 2.4, DARK)
    return px

for name, draw in [('GOTO_GLYPH', goto), ('DELETE_GLYPH', delete), ('UNDELETE_GLYPH', undelete),
                   ('INFO_GLYPH', info), ('VISIBLE_GLYPH', visible)]:
    png(name, draw())
    if name != 'INFO_GLYPH':
        png(name + '1', draw())
