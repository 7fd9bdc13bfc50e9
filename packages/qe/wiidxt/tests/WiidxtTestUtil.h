#pragma once
// Pictures and block helpers shared by the encoder's tests.

#include <cstdint>
#include <random>
#include <vector>

namespace wiidxt_test {

using Bytes = std::vector<uint8_t>;

struct Picture {
    int width = 0, height = 0;
    Bytes argb;  // bytes a, r, g, b per pixel, row by row
    void Set(int x, int y, uint32_t p) {
        uint8_t* d = &argb[size_t(y * width + x) * 4];
        d[0] = uint8_t(p >> 24), d[1] = uint8_t(p >> 16), d[2] = uint8_t(p >> 8), d[3] = uint8_t(p);
    }
    uint32_t Get(int x, int y) const {
        const uint8_t* d = &argb[size_t(y * width + x) * 4];
        return uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
    }
    int Stride() const { return width * 4; }
};

inline Picture MakePicture(int w, int h, uint32_t fill) {
    Picture p{w, h, Bytes(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Set(x, y, fill);
    return p;
}

// Smooth gradients with some noise and alpha, the kind of content a screen grab holds.
inline Picture MakeScene(int w, int h, uint32_t seed, bool withAlpha) {
    Picture p = MakePicture(w, h, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t n = rng() % 24;
            uint32_t r = (x * 255 / (w - 1) + n) & 0xFF, g = (y * 255 / (h - 1) + 2 * n) & 0xFF,
                     b = ((x + y) * 3 + n) & 0xFF;
            uint32_t a = withAlpha ? ((x * 7 + y * 5) & 0xFF) : 0xFF;
            p.Set(x, y, a << 24 | r << 16 | g << 8 | b);
        }
    return p;
}

// The GX RGBA8 tiles of a picture: per 4 x 4 tile, 32 bytes of alpha-red then 32 of green-blue.
inline Bytes ToRgba8Tiles(const Picture& p) {
    Bytes out;
    for (int ty = 0; ty < p.height; ty += 4)
        for (int tx = 0; tx < p.width; tx += 4) {
            uint8_t tile[64];
            for (int i = 0; i < 16; ++i) {
                uint32_t c = p.Get(tx + i % 4, ty + i / 4);
                tile[2 * i] = uint8_t(c >> 24), tile[2 * i + 1] = uint8_t(c >> 16);
                tile[32 + 2 * i] = uint8_t(c >> 8), tile[33 + 2 * i] = uint8_t(c);
            }
            out.insert(out.end(), tile, tile + 64);
        }
    return out;
}

inline int BlockCount(const Picture& p) { return (p.width / 4) * (p.height / 4); }

}  // namespace wiidxt_test
