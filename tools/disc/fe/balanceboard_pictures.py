#!/usr/bin/env python3
# Writes the Balance Board gauge's two pictures (the in-game overlay's named textures):
#   balanceboard_ellipse.png  128 x 32: a cyan ellipse outline 2 pixels wide, centre (64, 16), semi-axes 62
#                             and 12
#   balanceboard_com.png      128 x 16: a magenta disc of radius 6 at (64, 8)
# The rest is transparent. Run from this folder: python3 balanceboard_pictures.py
import struct
import zlib


def write_png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def ellipse():
    w, h = 128, 32
    px = [0] * (w * h * 4)
    for y in range(h):
        for x in range(w):
            # the pixel centre's distance from the outline, to first order: |F| / |grad F|
            u, v = (x + 0.5 - 64) / 62.0, (y + 0.5 - 16) / 12.0
            f = u * u + v * v - 1.0
            g = ((2 * u / 62.0) ** 2 + (2 * v / 12.0) ** 2) ** 0.5
            if g > 0 and abs(f) / g <= 1.0:
                px[(y * w + x) * 4:(y * w + x) * 4 + 4] = [0, 255, 255, 255]
    return w, h, px


def com():
    w, h = 128, 16
    px = [0] * (w * h * 4)
    for y in range(h):
        for x in range(w):
            dx, dy = x + 0.5 - 64, y + 0.5 - 8
            if dx * dx + dy * dy <= 36:
                px[(y * w + x) * 4:(y * w + x) * 4 + 4] = [255, 0, 255, 255]
    return w, h, px


if __name__ == "__main__":
    write_png("balanceboard_ellipse.png", *ellipse())
    write_png("balanceboard_com.png", *com())
