#!/usr/bin/env python3
# Writes concrete.png, the park ground's slab: 64 x 64 grey levels, one 2 m slab of poured
# concrete that the ground's UVs repeat. The ground's light map doubles it, so the levels here are
# half the shades seen: a light, neutral grey once lit (the skater's shadow and the board's dust
# must still read against it), mottled over two scales of smooth noise with a fine
# grain, and a darker joint along two edges, so that the tiled slabs meet at one joint line.
# Every value comes from a fixed hash, so the picture is the same on every run.
# Run from this folder: python3 concrete_ground.py
import struct
import zlib

SIZE = 64
BASE = 128  # the slab's mean level
JOINT = 66  # the sawn joint between slabs


def write_png(path, width, height, grey):
    rows = b"".join(b"\x00" + bytes(grey[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def hash01(x, y, salt):
    # an integer mix of the cell and the octave into [0, 1)
    h = (x * 374761393 + y * 668265263 + salt * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFF) / 65536.0


def smooth_noise(x, y, cells, salt):
    # value noise on a grid of `cells` x `cells` that wraps round the picture, so the slab tiles
    fx, fy = x * cells / SIZE, y * cells / SIZE
    x0, y0 = int(fx), int(fy)
    tx, ty = fx - x0, fy - y0
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def corner(i, j):
        return hash01((x0 + i) % cells, (y0 + j) % cells, salt)

    top = corner(0, 0) * (1 - tx) + corner(1, 0) * tx
    bottom = corner(0, 1) * (1 - tx) + corner(1, 1) * tx
    return top * (1 - ty) + bottom * ty


def slab():
    grey = []
    for y in range(SIZE):
        for x in range(SIZE):
            v = BASE
            v += 40 * (smooth_noise(x, y, 4, 1) - 0.5)  # broad trowel marks and stains
            v += 16 * (smooth_noise(x, y, 16, 2) - 0.5)  # blotches a few centimetres wide
            v += 8 * (hash01(x, y, 3) - 0.5)  # the grain
            if hash01(x, y, 4) < 0.03:
                v -= 15  # a dark stone in the mix
            if x == 0 or y == 0:
                v = JOINT + 5 * (hash01(x, y, 5) - 0.5)
            grey.append(max(0, min(255, int(round(v)))))
    return grey


if __name__ == "__main__":
    write_png("concrete.png", SIZE, SIZE, slab())
