#!/usr/bin/env python3
"""Draws examples/lake.png, the photograph of the demo movie: an evening lake under hills.

The picture is painted procedurally (sky gradient, sun with a glow, three ranges of hills from
value noise, a lake that mirrors them with ripples, grain), so the movie ships an image of our
own. Deterministic: the same file every run. Uses only the standard library.

    python3 examples/make_photo.py [OUTPUT.png]
"""
import math
import random
import struct
import sys
import zlib

WIDTH, HEIGHT = 192, 128
HORIZON = 78  # first row of the lake


def value_noise(seed, length, step):
    """Smooth 1-D noise: random values every `step` pixels, eased in between."""
    rng = random.Random(seed)
    knots = [rng.random() for _ in range(length // step + 2)]
    out = []
    for x in range(length):
        i, f = divmod(x / step, 1)
        i = int(i)
        f = f * f * (3 - 2 * f)
        out.append(knots[i] * (1 - f) + knots[i + 1] * f)
    return out


def mix(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


def sky(y):
    top, middle, low = (38, 52, 110), (222, 120, 92), (252, 206, 128)
    t = y / HORIZON
    return mix(top, middle, t / 0.6) if t < 0.6 else mix(middle, low, (t - 0.6) / 0.4)


SUN = (128, 50, 11)  # centre x, y and radius


def sunlit(x, y, colour):
    d = math.hypot(x - SUN[0], y - SUN[1])
    if d <= SUN[2]:
        return (255, 236, 190)
    glow = math.exp(-(d - SUN[2]) / 14) * 0.7
    return mix(colour, (255, 214, 150), glow)


def ridges():
    """Three hill ranges, far to near: (top row per column, colour)."""
    ranges = []
    for seed, base, height, step, colour in ((7, 62, 20, 23, (112, 84, 118)),
                                             (11, 68, 16, 15, (74, 62, 92)),
                                             (13, 74, 10, 9, (40, 44, 60))):
        noise = value_noise(seed, WIDTH, step)
        fine = value_noise(seed + 100, WIDTH, 3)
        tops = [base - height * n - 2 * f for n, f in zip(noise, fine)]
        ranges.append((tops, colour))
    return ranges


def land_colour(x, y, hills):
    colour = sunlit(x, y, sky(y))
    for tops, shade in hills:
        if y >= tops[x]:
            # a little haze towards the top of each range
            colour = mix(shade, sky(y), max(0.0, 0.25 - (y - tops[x]) / 40))
    return colour


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "lake.png"
    rng = random.Random(2024)
    hills = ridges()
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # filter type None
        for x in range(WIDTH):
            if y < HORIZON:
                r, g, b = land_colour(x, y, hills)
            else:
                depth = y - HORIZON
                ripple = int(round(2.2 * math.sin(depth * 0.9 + x * 0.15) * (depth / 50 + 0.2)))
                mirror = min(HORIZON - 1, max(0, 2 * HORIZON - 1 - y + ripple))
                r, g, b = mix(land_colour(x, mirror, hills), (30, 40, 70), 0.25 + depth / 120)
            grain = rng.uniform(-5, 5)
            row += bytes(max(0, min(255, int(round(c + grain)))) for c in (r, g, b))
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(output, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
