#!/usr/bin/env python3
"""Writes taluvex.ico beside this script: one 32 x 32 image in 16 colours, a chaos-game fern on black."""
import os
import struct

SIZE = 32
# The standard 16-colour palette, as (blue, green, red, 0).
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128), (128, 128, 0),
    (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255), (255, 0, 0),
    (255, 0, 255), (255, 255, 0), (255, 255, 255),
]
DARK_GREEN, GREEN, YELLOW_GREEN = 2, 10, 11
# The fern's maps: a, b, c, d, e, f and the share of points each takes, out of 100.
MAPS = [
    (0.0, 0.0, 0.0, 0.16, 0.0, 0.0, 1),
    (0.85, 0.04, -0.04, 0.85, 0.0, 1.6, 85),
    (0.2, -0.26, 0.23, 0.22, 0.0, 1.6, 7),
    (-0.15, 0.28, 0.26, 0.24, 0.0, 0.44, 7),
]


def fern_pixels():
    """Counts chaos-game hits per pixel with a fixed linear congruential sequence."""
    hits = [[0] * SIZE for _ in range(SIZE)]
    x, y, state = 0.0, 0.0, 1
    for step in range(20000):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        pick = (state >> 16) % 100
        for a, b, c, d, e, f, share in MAPS:
            if pick < share:
                x, y = a * x + b * y + e, c * x + d * y + f
                break
            pick -= share
        if step < 20:
            continue
        column = int((x + 2.9) / 6.0 * SIZE)
        row = SIZE - 1 - int(y / 10.6 * SIZE)
        if 0 <= column < SIZE and 0 <= row < SIZE:
            hits[row][column] += 1
    return hits


def colour_of(count):
    if count == 0:
        return 0
    if count < 10:
        return DARK_GREEN
    if count < 60:
        return GREEN
    return YELLOW_GREEN


def icon_bytes():
    hits = fern_pixels()
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for b, g, r in PALETTE)
    colours = bytearray()
    for row in reversed(range(SIZE)):  # bottom-up rows
        for column in range(0, SIZE, 2):
            colours.append(colour_of(hits[row][column]) << 4 | colour_of(hits[row][column + 1]))
    mask = bytes(SIZE * SIZE // 8)  # every pixel opaque
    image = header + palette + bytes(colours) + mask
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    return directory + image


if __name__ == '__main__':
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'taluvex.ico'), 'wb') as out:
        out.write(icon_bytes())
