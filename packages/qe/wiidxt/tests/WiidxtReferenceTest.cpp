// The encoder's output decoded by an independent decoder: every format decodes close to its
// source, exact colours come back exactly, and CMPR grabs decode the same through our texel
// decoder as their blocks in DXT1 order do through the reference.

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstring>

#include "WiidxtTestUtil.h"
#include "platform/gx/GX.h"
#include "platform/gx/Texels.h"
#include "wiidxt/wiidxt.h"

namespace {

using namespace qe::dxt;
using namespace wiidxt_test;

// Encodes a picture one strip of blocks at a time, blocks in row-major order.
Bytes EncodeStrips(const Picture& p, uint32_t flags, int quality, int blockBytes, int64_t* error = nullptr) {
    const int across = p.width / 4;
    Bytes out(size_t(BlockCount(p)) * blockBytes);
    int64_t sum = 0;
    for (int row = 0; row < p.height / 4; ++row)
        sum += wiidxt(out.data() + size_t(row * across) * blockBytes, p.argb.data() + size_t(row) * 4 * p.Stride(),
                      p.Stride(), across, flags, quality);
    if (error) *error = sum;
    return out;
}

Bytes Decode(const Picture& p, const Bytes& blocks, int squishFlags) {
    Bytes rgba(size_t(p.width) * p.height * 4);
    squish::DecompressImage(rgba.data(), p.width, p.height, blocks.data(), squishFlags);
    return rgba;
}

double Psnr(const Picture& p, const Bytes& rgba) {
    double se = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.Get(x, y);
            const uint8_t* d = &rgba[size_t(y * p.width + x) * 4];
            for (int k = 0; k < 3; ++k) {
                double diff = double((c >> (16 - 8 * k)) & 0xFF) - d[k];
                se += diff * diff;
            }
        }
    double mse = se / (3.0 * p.width * p.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Largest error of one interpolated channel (source byte at `shift`, decoded byte `k`) over
// each block's own range: it must stay within half a step of the eight-value ramp.
void ExpectInterpolatedClose(const Picture& p, const Bytes& rgba, int shift, int k) {
    for (int by = 0; by < p.height; by += 4)
        for (int bx = 0; bx < p.width; bx += 4) {
            int mn = 255, mx = 0;
            for (int i = 0; i < 16; ++i) {
                int v = int((p.Get(bx + i % 4, by + i / 4) >> shift) & 0xFF);
                mn = std::min(mn, v), mx = std::max(mx, v);
            }
            for (int i = 0; i < 16; ++i) {
                int x = bx + i % 4, y = by + i / 4;
                int v = int((p.Get(x, y) >> shift) & 0xFF), d = rgba[size_t(y * p.width + x) * 4 + k];
                ASSERT_LE(std::abs(v - d), (mx - mn) / 14 + 1) << x << "," << y;
            }
        }
}

TEST(WiidxtReference, EveryFormatDecodesCloseToItsSource) {
    const Picture p = MakeScene(64, 32, 9, true);
    struct Case {
        uint32_t flags;
        int squishFlags;
        int blockBytes;
    };
    const Case colourCases[] = {{kDxt1, squish::kDxt1, 8}, {kDxt3, squish::kDxt3, 16}, {kDxt5, squish::kDxt5, 16}};
    Picture opaque = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) opaque.Set(x, y, p.Get(x, y) | 0xFF000000u);
    for (const Case& c : colourCases)
        for (int q : {20, 60}) {
            SCOPED_TRACE(c.flags);
            SCOPED_TRACE(q);
            const Picture& src = c.flags == kDxt1 ? opaque : p;
            int64_t error = 0;
            Bytes rgba = Decode(src, EncodeStrips(src, c.flags, q, c.blockBytes, &error), c.squishFlags);
            Bytes ref(size_t(BlockCount(src)) * size_t(c.blockBytes));
            Bytes rgbaSrc(src.argb.size());
            for (size_t i = 0; i < rgbaSrc.size(); i += 4)
                rgbaSrc[i] = src.argb[i + 1], rgbaSrc[i + 1] = src.argb[i + 2], rgbaSrc[i + 2] = src.argb[i + 3],
                rgbaSrc[i + 3] = src.argb[i];
            squish::CompressImage(rgbaSrc.data(), src.width, src.height, ref.data(),
                                  c.squishFlags | squish::kColourRangeFit);
            // No worse than the reference's quick range fit by more than a little.
            EXPECT_GT(Psnr(src, rgba), Psnr(src, Decode(src, ref, c.squishFlags)) - 1.0);
            EXPECT_GT(error, 0);
            if (c.flags == kDxt3) {
                for (int i = 0; i < src.width * src.height; ++i)
                    ASSERT_EQ(rgba[size_t(i) * 4 + 3], (src.argb[size_t(i) * 4] >> 4) * 17) << i;
            }
            if (c.flags == kDxt5) ExpectInterpolatedClose(src, rgba, 24, 3);
        }

    // Alpha-only and two-channel blocks, each interpolated block decoded as the alpha half of a
    // DXT5 block (the same layout; the reference decodes only the colour formats block by block).
    const Bytes zeroColour(8, 0);
    auto asDxt5Alpha = [&](const Bytes& blocks, int stride, int offset) {
        Bytes dxt5;
        for (size_t b = 0; b < blocks.size() / size_t(stride); ++b) {
            dxt5.insert(dxt5.end(), blocks.begin() + long(b) * stride + offset,
                        blocks.begin() + long(b) * stride + offset + 8);
            dxt5.insert(dxt5.end(), zeroColour.begin(), zeroColour.end());
        }
        return Decode(p, dxt5, squish::kDxt5);
    };
    ExpectInterpolatedClose(p, asDxt5Alpha(EncodeStrips(p, kDxt5Alpha, 0, 8), 8, 0), 24, 3);
    const Bytes dxn = EncodeStrips(p, kDxn, 0, 16);
    ExpectInterpolatedClose(p, asDxt5Alpha(dxn, 16, 0), 16, 3);
    ExpectInterpolatedClose(p, asDxt5Alpha(dxn, 16, 8), 8, 3);

    // Explicit alpha as the alpha half of DXT3 blocks.
    Bytes alpha = EncodeStrips(p, kDxt3Alpha, 0, 8), colour = EncodeStrips(p, kDxt1, 20, 8), dxt3;
    for (int b = 0; b < BlockCount(p); ++b) {
        dxt3.insert(dxt3.end(), alpha.begin() + b * 8, alpha.begin() + b * 8 + 8);
        dxt3.insert(dxt3.end(), colour.begin() + b * 8, colour.begin() + b * 8 + 8);
    }
    Bytes rgba = Decode(p, dxt3, squish::kDxt3);
    for (int i = 0; i < p.width * p.height; ++i) ASSERT_EQ(rgba[size_t(i) * 4 + 3], (p.argb[size_t(i) * 4] >> 4) * 17);
}

TEST(WiidxtReference, TwoExactColoursDecodeExactlyAtQuality20) {
    const uint32_t a = 0xFF000000u | 0x84u << 16 | 0x20u << 8 | 0x18u;  // 565-exact: 0x84 = 10000 100
    const uint32_t b = 0xFF000000u | 0x21u << 16 | 0xF3u << 8 | 0xFFu;
    Picture p = MakePicture(4, 4, a);
    for (int i : {1, 4, 6, 11, 15}) p.Set(i % 4, i / 4, b);
    uint8_t block[8];
    EXPECT_EQ(wiidxt(block, p.argb.data(), p.Stride(), 1, kDxt1, 20), 0);
    Bytes rgba(64);
    squish::Decompress(rgba.data(), block, squish::kDxt1);
    for (int i = 0; i < 16; ++i) {
        uint32_t c = p.Get(i % 4, i / 4);
        EXPECT_EQ(rgba[size_t(i) * 4], (c >> 16) & 0xFF) << i;
        EXPECT_EQ(rgba[size_t(i) * 4 + 1], (c >> 8) & 0xFF) << i;
        EXPECT_EQ(rgba[size_t(i) * 4 + 2], c & 0xFF) << i;
    }
}

TEST(WiidxtReference, PixelsBelowHalfAlphaDecodeTransparent) {
    Picture p = MakeScene(16, 8, 4, true);
    for (uint32_t flags : {uint32_t(kDxt1), uint32_t(kCmpr)}) {
        Bytes rgba(size_t(p.width) * p.height * 4);
        if (flags == kDxt1) {
            rgba = Decode(p, EncodeStrips(p, kDxt1, 40, 8), squish::kDxt1);
        } else {
            Bytes tiles = ToRgba8Tiles(p), out(size_t(BlockCount(p)) * 8);
            wiidxt(out.data(), tiles.data(), p.Stride(), BlockCount(p), kCmpr, 40);
            std::vector<uint32_t> px(size_t(p.width) * p.height);
            ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_CMPR, out, p.width, p.height, {}, 0, px));
            for (size_t i = 0; i < px.size(); ++i) rgba[i * 4 + 3] = uint8_t(px[i]);
        }
        for (int i = 0; i < p.width * p.height; ++i) {
            bool transparent = p.argb[size_t(i) * 4] < 128;
            EXPECT_EQ(rgba[size_t(i) * 4 + 3] == 0, transparent) << flags << " pixel " << i;
        }
    }
}

// CMPR blocks back in DXT1 order: little-endian endpoints, the index pairs of each row reversed.
Bytes CmprToDxt1(const Bytes& cmpr, int width, int height) {
    const int across = width / 4;
    Bytes out(cmpr.size());
    for (int by = 0; by < height / 4; ++by)
        for (int bx = 0; bx < across; ++bx) {
            const uint8_t* s =
                &cmpr[size_t((by / 2) * (across / 2) + bx / 2) * 32 + size_t(by % 2) * 16 + size_t(bx % 2) * 8];
            uint8_t* d = &out[size_t(by * across + bx) * 8];
            d[0] = s[1], d[1] = s[0], d[2] = s[3], d[3] = s[2];
            for (int r = 0; r < 4; ++r) {
                uint8_t v = s[4 + r];
                d[4 + r] = uint8_t((v >> 6) | ((v >> 2) & 0x0C) | ((v << 2) & 0x30) | (v << 6));
            }
        }
    return out;
}

TEST(WiidxtReference, CmprGrabsDecodeAlikeThroughBothDecoders) {
    struct Case {
        int width, height;
        size_t bytes;
    };
    for (const Case& c : {Case{96, 72, 3456}, Case{320, 240, 38400}}) {
        SCOPED_TRACE(c.width);
        Picture p = MakeScene(c.width, c.height, uint32_t(c.width), false);
        Bytes tiles = ToRgba8Tiles(p);
        Bytes out(c.bytes + 64, 0xEE);
        int32_t error = wiidxt(out.data(), tiles.data(), p.Stride(), BlockCount(p), kCmpr, 20);
        EXPECT_GT(error, 0);
        for (size_t i = c.bytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "wrote past the texture";
        out.resize(c.bytes);
        ASSERT_EQ(platform::gx::TextureSize(GX_TF_CMPR, uint32_t(c.width), uint32_t(c.height)), c.bytes);
        std::vector<uint32_t> ours(size_t(c.width) * c.height);
        ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_CMPR, out, uint32_t(c.width), uint32_t(c.height), {}, 0, ours));
        Bytes ref = Decode(p, CmprToDxt1(out, c.width, c.height), squish::kDxt1);
        int mismatches = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            uint32_t r = uint32_t(ref[i * 4]) << 24 | uint32_t(ref[i * 4 + 1]) << 16 | uint32_t(ref[i * 4 + 2]) << 8 |
                         ref[i * 4 + 3];
            mismatches += ours[i] != r;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(Psnr(p, ref), 25.0);
    }
}

}  // namespace
