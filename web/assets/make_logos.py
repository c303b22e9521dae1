#!/usr/bin/env python3
"""Draws the two logos of the page as PNG files into public/ (no image library
needed): the product mark, a gold "Z" on a dark rounded tile, and the maker's
mark, a white "N" on a blue hexagon. Run it again after changing a shape."""
import math
import struct
import zlib
from pathlib import Path

SIZE = 256
SAMPLES = 4  # per axis, for smooth edges


def png_bytes(pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rounded_square(px, py, half, radius):
    qx, qy = abs(px) - half + radius, abs(py) - half + radius
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def hexagon(px, py, radius):
    # flat-topped regular hexagon
    kx, ky, kz = -0.866025404, 0.5, 0.577350269
    px, py = abs(py), abs(px)
    d = 2 * min(kx * px + ky * py, 0.0)
    px, py = px - d * kx, py - d * ky
    px -= max(-kz * radius, min(kz * radius, px))
    py -= radius
    return math.hypot(px, py) * (1 if py > 0 else -1)


def render(shade, size=SIZE):
    """Answers the PNG bytes of `shade` drawn on a square of `size` pixels."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = (x + (sx + 0.5) / SAMPLES) / size * 2 - 1
                    v = (y + (sy + 0.5) / SAMPLES) / size * 2 - 1
                    r, g, b, a = shade(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha * 255)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return png_bytes(rows)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


GOLD = (245, 190, 60)
NAVY = (15, 23, 42)
TEAL = (19, 78, 94)


def zelvora(u, v):
    if rounded_square(u, v, 0.94, 0.28) > 0:
        return (0, 0, 0, 0)
    base = mix(TEAL, NAVY, (u + v + 2) / 4)
    stroke = 0.11
    z = min(
        segment_distance(u, v, -0.42, -0.45, 0.42, -0.45),
        segment_distance(u, v, 0.42, -0.45, -0.42, 0.45),
        segment_distance(u, v, -0.42, 0.45, 0.42, 0.45),
    )
    if z < stroke:
        return (*mix(GOLD, (255, 222, 130), max(0.0, -v) * 0.6), 1.0)
    if rounded_square(u, v, 0.94, 0.28) > -0.05:
        return (*mix(base, GOLD, 0.55), 1.0)
    return (*base, 1.0)


BLUE = (37, 99, 235)
INDIGO = (49, 46, 129)


def norvix(u, v):
    if hexagon(u, v, 0.86) > 0:
        return (0, 0, 0, 0)
    base = mix(BLUE, INDIGO, (v + 1) / 2)
    stroke = 0.1
    n = min(
        segment_distance(u, v, -0.38, 0.42, -0.38, -0.42),
        segment_distance(u, v, -0.38, -0.42, 0.38, 0.42),
        segment_distance(u, v, 0.38, 0.42, 0.38, -0.42),
    )
    if n < stroke:
        return (255, 255, 255, 1.0)
    if math.hypot(u - 0.38, v + 0.62) < 0.09:
        return (*GOLD, 1.0)
    return (*base, 1.0)


if __name__ == "__main__":
    out = Path(__file__).resolve().parent / "public"
    out.mkdir(exist_ok=True)
    (out / "zelvora-logo.png").write_bytes(render(zelvora))
    (out / "norvixlabs-logo.png").write_bytes(render(norvix))
