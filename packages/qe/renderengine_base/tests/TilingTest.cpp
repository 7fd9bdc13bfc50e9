// The tilers: linear images into the GP's tiled layouts, checked byte by byte on the edge cases
// and decoded back by the platform's texel decoder to their source.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/gx/Texels.h"
#include "renderengine_base/Helpers.h"

namespace renderengine {
namespace {

std::vector<uint8_t> Tile(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint8_t>& src) {
    const uint32_t b = BitsPerPixel(format);
    std::vector<uint8_t> out(TextureLevelSize(w, h, b), 0xEE);
    TextureTile(out.data(), src.data(), w, h, b, TextureHelper::GetSrcStride(w, b), format);
    return out;
}

TEST(Tiling, FourBitRowsTenPixelsWideFillTwoTiles) {
    std::vector<uint8_t> src(5 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
    const std::vector<uint8_t> out = Tile(PIXELFORMAT_I4, 10, 3, src);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(out[y * 4 + k], src[y * 5 + k]) << y;
        EXPECT_EQ(out[32 + y * 4], src[y * 5 + 4]) << "the last two pixels of row " << y;
        EXPECT_EQ(out[32 + y * 4 + 1], 0xEE) << "nothing more of the row";
    }
}

TEST(Tiling, ThirtyTwoBitPixelsSplitIntoTwoPlanes) {
    const std::vector<uint8_t> src = {0x11, 0x22, 0x33, 0x44};  // red, green, blue, alpha
    const std::vector<uint8_t> out = Tile(PIXELFORMAT_RGBA8, 1, 1, src);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[1], 0x11);
    EXPECT_EQ(out[32], 0x22);
    EXPECT_EQ(out[33], 0x33);
    EXPECT_EQ(out[2], 0xEE);
}

TEST(Tiling, CmprFourByFourFillsSlotZeroAndSwapsAllFourBlocksOfTheMinimum) {
    std::vector<uint8_t> dest(32, 0);
    for (int i = 8; i < 32; ++i) dest[size_t(i)] = uint8_t(i);
    const std::vector<uint8_t> src = {1, 2, 3, 4, 0x1B, 0xE4, 0x01, 0x80};
    TextureTileCMPR(dest.data(), src.data(), 4, 4);
    TextureCrumbSwapCMPR(dest.data(), 4, 4);
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[3], 4);
    EXPECT_EQ(dest[4], 0x1B) << "old byte 5 (0xE4) with its indices reversed";
    EXPECT_EQ(dest[5], 0xE4);
    EXPECT_EQ(dest[6], 0x02);
    EXPECT_EQ(dest[7], 0x40);
    // The other three blocks of the 8 x 8 minimum were swapped too.
    EXPECT_EQ(dest[8 + 4], 0x70) << "reversed old byte 13";
    EXPECT_EQ(dest[24 + 7], 0xB4) << "reversed old byte 30";
}

// Every decoded texel carries the bits of its linear source pixel.
TEST(Tiling, TiledImagesDecodeBackToTheirSource) {
    struct Case {
        uint32_t format, width, height;
    } cases[] = {
        {PIXELFORMAT_I4, 10, 3},   {PIXELFORMAT_I4, 16, 9},     {PIXELFORMAT_I8, 13, 5},   {PIXELFORMAT_IA8, 5, 6},
        {PIXELFORMAT_RGB565, 5, 6}, {PIXELFORMAT_RGB565, 8, 8}, {PIXELFORMAT_RGBA8, 6, 5}, {PIXELFORMAT_RGBA8, 1, 1},
    };
    std::mt19937 rng(67);
    for (const Case& c : cases) {
        const uint32_t b = BitsPerPixel(c.format), stride = TextureHelper::GetSrcStride(c.width, b);
        std::vector<uint8_t> src(size_t(stride) * c.height);
        for (uint8_t& v : src) v = uint8_t(rng());
        const std::vector<uint8_t> tiled = Tile(c.format, c.width, c.height, src);
        std::vector<uint32_t> rgba(size_t(c.width) * c.height);
        ASSERT_TRUE(platform::gx::DecodeTexture(GxTextureFormat(c.format), tiled, c.width, c.height, {}, 0, rgba));
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t p = rgba[size_t(y) * c.width + x];
                const uint8_t r = uint8_t(p >> 24), g = uint8_t(p >> 16), bl = uint8_t(p >> 8), a = uint8_t(p);
                const uint8_t* s = src.data() + size_t(y) * stride;
                switch (c.format) {
                case PIXELFORMAT_I4: EXPECT_EQ(r >> 4, (x % 2 ? s[x / 2] : s[x / 2] >> 4) & 15); break;
                case PIXELFORMAT_I8: EXPECT_EQ(r, s[x]); break;
                case PIXELFORMAT_IA8:
                    EXPECT_EQ(a, s[2 * x]);
                    EXPECT_EQ(r, s[2 * x + 1]);
                    break;
                case PIXELFORMAT_RGB565: {
                    const uint16_t v = uint16_t(s[2 * x] << 8 | s[2 * x + 1]);
                    EXPECT_EQ(r >> 3, v >> 11);
                    EXPECT_EQ(g >> 2, (v >> 5) & 63);
                    EXPECT_EQ(bl >> 3, v & 31);
                    break;
                }
                default:
                    EXPECT_EQ(r, s[4 * x]);
                    EXPECT_EQ(g, s[4 * x + 1]);
                    EXPECT_EQ(bl, s[4 * x + 2]);
                    EXPECT_EQ(a, s[4 * x + 3]);
                }
                if (testing::Test::HasFailure()) FAIL() << std::hex << c.format << " at " << x << "," << y;
            }
    }
}

uint8_t Reverse(uint8_t v) { return uint8_t((v & 3) << 6 | (v & 0x0C) << 2 | (v & 0x30) >> 2 | (v & 0xC0) >> 6); }

// CMPR from DXT1-ordered blocks gives exactly the blocks the GP's encoder writes for the image.
TEST(Tiling, CmprFromDxt1BlocksMatchesTheEncodersTiles) {
    for (auto [w, h] : {std::pair{12u, 8u}, std::pair{4u, 4u}, std::pair{20u, 12u}, std::pair{8u, 16u}}) {
        std::vector<uint32_t> image(size_t(w) * h);
        std::mt19937 rng(w * 100 + h);
        for (uint32_t& p : image) p = rng() | 0xFF;
        const uint32_t levelSize = TextureLevelSize(w, h, 4);
        std::vector<uint8_t> gx(levelSize, 0);
        ASSERT_TRUE(platform::gx::EncodeTexture(GxTextureFormat(PIXELFORMAT_CMPR), image, w, h, gx));
        // The same blocks in DXT1 order: row-major, index bytes paired swapped, first pixel low.
        const uint32_t c = (w + 3) / 4, rows = (h + 3) / 4, tilesPerRow = (c + 1) / 2;
        std::vector<uint8_t> dxt(size_t(c) * rows * 8);
        for (uint32_t by = 0; by < rows; ++by)
            for (uint32_t bx = 0; bx < c; ++bx) {
                const uint8_t* g = gx.data() + (size_t((by / 2) * tilesPerRow + bx / 2) * 4 + (by % 2) * 2 + bx % 2) * 8;
                uint8_t* d = dxt.data() + (size_t(by) * c + bx) * 8;
                for (int k = 0; k < 4; ++k) d[k] = g[k];
                d[4] = Reverse(g[5]), d[5] = Reverse(g[4]), d[6] = Reverse(g[7]), d[7] = Reverse(g[6]);
            }
        std::vector<uint8_t> out(levelSize, 0);
        TextureTile(out.data(), dxt.data(), w, h, 4, 0, PIXELFORMAT_CMPR);
        // Blocks of the padding beyond the image are the encoder's own business.
        for (uint32_t by = 0; by < rows; ++by)
            for (uint32_t bx = 0; bx < c; ++bx) {
                const size_t at = (size_t((by / 2) * tilesPerRow + bx / 2) * 4 + (by % 2) * 2 + bx % 2) * 8;
                EXPECT_TRUE(std::equal(out.begin() + at, out.begin() + at + 8, gx.begin() + at))
                    << w << " x " << h << " block " << bx << "," << by;
            }
    }
}

}  // namespace
}  // namespace renderengine
