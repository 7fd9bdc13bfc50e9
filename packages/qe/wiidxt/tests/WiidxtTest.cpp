// The encoder's own rules: block layouts, mode choices, strip copies, selectors and the summed
// error, checked on hand-built blocks.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "WiidxtTestUtil.h"
#include "wiidxt/wiidxt.h"

namespace {

using namespace qe::dxt;
using namespace wiidxt_test;

uint32_t U16Le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t IndexLe(const uint8_t* colour, int i) { return (colour[4 + i / 4] >> (2 * (i % 4))) & 3; }

Picture BlockOf(std::function<uint32_t(int)> pixel) {
    Picture p = MakePicture(4, 4, 0);
    for (int i = 0; i < 16; ++i) p.Set(i % 4, i / 4, pixel(i));
    return p;
}

TEST(WiidxtBlocks, EdgeCasesOfOneBlock) {
    struct Case {
        const char* name;
        Picture block;
        uint32_t flags;
        int quality;
        std::function<void(const uint8_t*)> check;
    };
    const Case cases[] = {
        {"one opaque colour at q 40 is c0 = c1 in 3-colour mode, indices 0",
         BlockOf([](int) { return 0xFF4080C0u; }), kDxt1, 40,
         [](const uint8_t* o) {
             uint32_t c = (0x40 >> 3) << 11 | (0x80 >> 2) << 5 | (0xC0 >> 3);
             EXPECT_EQ(U16Le(o), c);
             EXPECT_EQ(U16Le(o + 2), c);
             for (int i = 0; i < 4; ++i) EXPECT_EQ(o[4 + i], 0);
         }},
        {"a pixel below alpha 128 gives c0 <= c1 and index 3",
         BlockOf([](int i) { return i == 5 ? 0x7F102030u : (i % 2 ? 0xFFF0E0D0u : 0xFF203040u); }), kDxt1, 60,
         [](const uint8_t* o) {
             EXPECT_LE(U16Le(o), U16Le(o + 2));
             EXPECT_EQ(IndexLe(o, 5), 3u);
             for (int i = 0; i < 16; ++i)
                 if (i != 5) {
                     EXPECT_NE(IndexLe(o, i), 3u) << i;
                 }
         }},
        {"DXT5 colour is 4-colour with c0 > c1",
         BlockOf([](int i) { return (i < 8 ? 0x10u : 0xF0u) << 24 | (i % 3 ? 0x00FF8040u : 0x00102030u); }), kDxt5,
         60,
         [](const uint8_t* o) { EXPECT_GT(U16Le(o + 8), U16Le(o + 10)); }},
        {"DXT5 with a flat colour keeps c0 = c1",
         BlockOf([](int i) { return uint32_t(i * 16) << 24 | 0x00FF0000u; }), kDxt5, 40,
         [](const uint8_t* o) { EXPECT_EQ(U16Le(o + 8), U16Le(o + 10)); }},
        {"alpha all 200 is C8 C8 and six zero bytes", BlockOf([](int i) { return 0xC8000000u | uint32_t(i); }),
         kDxt5Alpha, 0,
         [](const uint8_t* o) {
             const uint8_t want[8] = {0xC8, 0xC8, 0, 0, 0, 0, 0, 0};
             EXPECT_EQ(std::memcmp(o, want, 8), 0);
         }},
        {"explicit alpha nibbles, pixel 2i low", BlockOf([](int i) { return uint32_t(i * 17) << 24; }), kDxt3Alpha,
         0,
         [](const uint8_t* o) {
             for (int i = 0; i < 8; ++i) EXPECT_EQ(o[i], uint8_t((2 * i) | (2 * i + 1) << 4)) << i;
         }},
        {"interpolated alpha indices through the position table",
         BlockOf([](int i) { return uint32_t(i == 0 ? 70 : i == 1 ? 0 : i == 2 ? 10 : i == 3 ? 60 : 35) << 24; }),
         kDxt5Alpha, 0,
         [](const uint8_t* o) {
             EXPECT_EQ(o[0], 70);
             EXPECT_EQ(o[1], 0);
             uint64_t bits = 0;
             for (int i = 0; i < 6; ++i) bits |= uint64_t(o[2 + i]) << (8 * i);
             // 70 -> 0, 0 -> 1, 10 -> position 1 -> 7, 60 -> position 6 -> 2, 35 -> position 4 -> 4
             const uint32_t want[5] = {0, 1, 7, 2, 4};
             for (int i = 0; i < 16; ++i) EXPECT_EQ((bits >> (3 * i)) & 7, want[i < 4 ? i : 4]) << i;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[16] = {};
        wiidxt(out, c.block.argb.data(), c.block.Stride(), 1, c.flags, c.quality);
        c.check(out);
    }
}

TEST(WiidxtBlocks, MapblockWritesBothOrders) {
    std::mt19937 rng(7);
    Picture b = BlockOf([&](int) { return 0xFF000000u | (rng() & 0xFFFFFF); });
    uint32_t px[16];
    for (int i = 0; i < 16; ++i) px[i] = b.Get(i % 4, i / 4);
    for (uint32_t flags : {0u, uint32_t(kDxt5)}) {
        uint32_t c0 = 0, c1 = 0;
        int32_t n = 0;
        findendpoints(px, &c0, &c1, &n, flags, 50);
        uint8_t le[8], be[8];
        mapblock(px, le, c0, c1, n, flags);
        mapblock(px, be, c0, c1, n, flags | kCmpr);
        EXPECT_EQ(U16Le(le), c0);
        EXPECT_EQ(U16Le(le + 2), c1);
        EXPECT_EQ(uint32_t(be[0]) << 8 | be[1], c0);
        EXPECT_EQ(uint32_t(be[2]) << 8 | be[3], c1);
        for (int i = 0; i < 16; ++i) EXPECT_EQ((be[4 + i / 4] >> (6 - 2 * (i % 4))) & 3, IndexLe(le, i)) << i;
    }
}

TEST(WiidxtBlocks, Swap16FlagSwapsEveryBytePair) {
    Picture p = MakeScene(16, 4, 3, true);
    for (uint32_t sel : {uint32_t(kDxt1), uint32_t(kDxt3), uint32_t(kDxt5), uint32_t(kDxt3Alpha),
                         uint32_t(kDxt5Alpha), uint32_t(kDxn)}) {
        SCOPED_TRACE(sel);
        Bytes plain(64, 0), swapped(64, 0);
        int32_t e0 = wiidxt(plain.data(), p.argb.data(), p.Stride(), 4, sel, 40);
        int32_t e1 = wiidxt(swapped.data(), p.argb.data(), p.Stride(), 4, sel | kSwap16, 40);
        EXPECT_EQ(e0, e1);
        for (size_t i = 0; i < 64; i += 2) {
            EXPECT_EQ(plain[i], swapped[i + 1]);
            EXPECT_EQ(plain[i + 1], swapped[i]);
        }
    }
}

TEST(WiidxtBlocks, DxnIsTwoAlphaBlocksOfRedThenGreen) {
    Picture p = MakeScene(8, 4, 5, false);
    Picture red = p, green = p;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t c = p.Get(x, y);
            red.Set(x, y, (c & 0xFF0000) << 8);
            green.Set(x, y, (c & 0xFF00) << 16);
        }
    uint8_t dxn[32], r[16], g[16];
    EXPECT_EQ(wiidxt(dxn, p.argb.data(), p.Stride(), 2, kDxn, 0), 0);
    wiidxt(r, red.argb.data(), red.Stride(), 2, kDxt5Alpha, 0);
    wiidxt(g, green.argb.data(), green.Stride(), 2, kDxt5Alpha, 0);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(std::memcmp(dxn + 16 * b, r + 8 * b, 8), 0);
        EXPECT_EQ(std::memcmp(dxn + 16 * b + 8, g + 8 * b, 8), 0);
    }
}

TEST(WiidxtStrips, IdenticalBlocksAreEncodedOnceAndCopied) {
    std::mt19937 rng(11);
    Picture one = BlockOf([&](int) { return 0xFF000000u | (rng() & 0xFFFFFF); });
    Picture strip = MakePicture(20, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) strip.Set(x, y, one.Get(x % 4, y));
    for (uint32_t sel : {uint32_t(kDxt1), uint32_t(kDxt5)}) {
        Bytes a(16), s(80);
        int32_t e1 = wiidxt(a.data(), one.argb.data(), one.Stride(), 1, sel, 60);
        int32_t e5 = wiidxt(s.data(), strip.argb.data(), strip.Stride(), 5, sel, 60);
        int bytes = sel == kDxt1 ? 8 : 16;
        EXPECT_GT(e1, 0);
        EXPECT_EQ(e5, e1) << "copies add no error";
        for (int b = 0; b < 5; ++b) EXPECT_EQ(std::memcmp(s.data() + b * bytes, a.data(), size_t(bytes)), 0) << b;
    }
}

TEST(WiidxtStrips, UnknownSelectorsAndBadCmprStridesWriteNothing) {
    Picture p = MakeScene(32, 8, 1, false);
    Bytes tiles = ToRgba8Tiles(p);
    struct Case {
        uint32_t flags;
        int32_t stride;
    };
    const Case cases[] = {{0x300, 128}, {0x010, 128}, {0x400, 128}, {0x7FF, 128}, {0x1300, 128},
                          {kCmpr, 0},   {kCmpr, -32}, {kCmpr, 16},  {kCmpr, 48},  {kCmpr, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.stride);
        Bytes out(256, 0xAA);
        const uint8_t* src = (c.flags & kCmpr) ? tiles.data() : p.argb.data();
        EXPECT_EQ(wiidxt(out.data(), src, c.stride, 4, c.flags, 20), -1);
        EXPECT_EQ(out, Bytes(256, 0xAA));
    }
}

// Colour-cube corners in every block: errors large enough that a whole grab passes 2^31.
TEST(WiidxtStrips, SummedErrorOfAWholeGrabSaturatesInsteadOfWrapping) {
    const int w = 320, h = 240;
    Picture p = MakePicture(w, h, 0);
    std::mt19937 rng(2);
    for (int by = 0; by < h / 4; ++by)
        for (int bx = 0; bx < w / 4; ++bx)
            for (int i = 0; i < 16; ++i) {
                uint32_t k = (i + rng()) & 7;
                uint32_t c = 0xFF000000u | (k & 1 ? 0xFF0000u : 0) | (k & 2 ? 0xFF00u : 0) | (k & 4 ? 0xFFu : 0);
                if (i == 0) c = 0xFF000000u | uint32_t(bx) << 8 | uint32_t(by);  // no two blocks alike
                p.Set(bx * 4 + i % 4, by * 4 + i / 4, c);
            }
    Bytes tiles = ToRgba8Tiles(p);
    int64_t sum = 0;
    uint8_t scratch[32];
    for (int t = 0; t < BlockCount(p); ++t) {
        int32_t e = wii_dxt1(scratch, tiles.data() + t * 64, 32, 1, 1);
        ASSERT_GE(e, 0);
        sum += e;
    }
    ASSERT_GT(sum, int64_t(INT32_MAX)) << "the picture must be harsh enough to overflow 32 bits";
    Bytes out(size_t(w) * h / 2);
    EXPECT_EQ(wiidxt(out.data(), tiles.data(), w * 4, BlockCount(p), kCmpr, 1), INT32_MAX);
}

TEST(WiidxtStrips, CmprTilesPlaceTwoByTwoBlocks) {
    // Each 4 x 4 tile one flat colour: the block at (bx, by) must land in its CMPR place.
    const int w = 16, h = 16;
    Picture p = MakePicture(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int bx = x / 4, by = y / 4;
            p.Set(x, y, 0xFF000000u | uint32_t(bx * 40 + 8) << 16 | uint32_t(by * 40 + 8) << 8 | 0x40);
        }
    Bytes tiles = ToRgba8Tiles(p), out(128, 0);
    wiidxt(out.data(), tiles.data(), w * 4, 16, kCmpr, 20);
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            size_t at = size_t((by / 2) * 2 + bx / 2) * 32 + size_t(by % 2) * 16 + size_t(bx % 2) * 8;
            uint32_t c0 = uint32_t(out[at]) << 8 | out[at + 1];
            EXPECT_EQ(c0 >> 11, uint32_t(bx * 40 + 8) >> 3) << bx << "," << by;
            EXPECT_EQ((c0 >> 5) & 63, uint32_t(by * 40 + 8) >> 2) << bx << "," << by;
        }
}

}  // namespace
