// The display copy's integer arithmetic against the arithmetic it replaced: the colour
// conversion over every input, and whole copies (filter, gamma, scaling, clamps, odd widths) at
// one and several threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpEfb.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpWorkers.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/GxFixture.h"

namespace {

namespace bp = platform::gx::bp;
using platform::gx::kEfbHeight;
using platform::gx::kEfbWidth;

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

// The conversion as it was written in doubles.
uint8_t OldLuma(uint32_t p) {
    return Clamp8(16.0 + (65.738 * (p >> 24) + 129.057 * ((p >> 16) & 255) + 25.064 * ((p >> 8) & 255)) / 256.0);
}
void OldChroma(uint32_t sr, uint32_t sg, uint32_t sb, uint8_t* cb, uint8_t* cr) {
    double r = sr / 2.0, g = sg / 2.0, b = sb / 2.0;
    *cb = Clamp8(128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0);
    *cr = Clamp8(128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0);
}

// Runs body(i) for i in [0, n) over the host's cores; returns the count of failures it reported.
template <typename Body>
uint64_t Parallel(uint32_t n, Body body) {
    std::atomic<uint32_t> next{0};
    std::atomic<uint64_t> failures{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 16u); ++t)
        threads.emplace_back([&] {
            uint64_t mine = 0;
            for (uint32_t i = next++; i < n; i = next++) mine += body(i);
            failures += mine;
        });
    for (std::thread& t : threads) t.join();
    return failures;
}

// Each colour through the pair form, and through the run form (four pairs at a time in lanes)
// both as the left and as the right pixel of its pair.
TEST(DisplayCopyConversion, LumaMatchesTheDoubleFormForEveryColour) {
    std::atomic<uint32_t> firstBad{0xFFFFFFFF};
    uint64_t bad = Parallel(256, [&](uint32_t r) {
        uint64_t n = 0;
        std::vector<uint32_t> run(2 * 65536);
        std::vector<uint8_t> old(2 * 65536), out(4 * 65536);
        for (uint32_t gb = 0; gb < 65536; ++gb) {
            uint32_t p = r << 24 | gb << 8 | 0xFF, q = ((gb * 40503u) & 0xFFFF) << 16 | 0x80FF;
            old[2 * gb] = OldLuma(p), old[2 * gb + 1] = OldLuma(q);
            run[2 * gb] = p, run[2 * gb + 1] = q;
            uint8_t pair[4];
            platform::gx::RgbPairToYCbCr(p, q, pair);
            if (pair[0] != old[2 * gb] || pair[2] != old[2 * gb + 1]) ++n, firstBad = p;
        }
        for (int swapped = 0; swapped < 2; ++swapped) {
            platform::gx::RgbPairsToYCbCr(run.data(), 65536, out.data());
            for (uint32_t i = 0; i < 2 * 65536; ++i)
                if (out[2 * i] != old[i]) ++n, firstBad = run[i];
            for (uint32_t gb = 0; gb < 65536; ++gb) {
                std::swap(run[2 * gb], run[2 * gb + 1]);
                std::swap(old[2 * gb], old[2 * gb + 1]);
            }
        }
        return n;
    });
    EXPECT_EQ(bad, 0u) << "e.g. colour " << std::hex << firstBad.load();
}

// Every channel sum through the pair form and the run form; the run of 511 pairs is turned by
// one pair for each green sum, so a blue sum meets every place of the four-pair lanes.
TEST(DisplayCopyConversion, ChromaMatchesTheDoubleFormForEveryChannelSum) {
    std::atomic<uint32_t> firstBad{0};
    uint64_t bad = Parallel(511, [&](uint32_t sr) {
        uint64_t n = 0;
        // A pair whose channels add up to the sums; which split is taken cannot matter.
        auto split = [](uint32_t s, uint32_t* l, uint32_t* r) { *l = std::min(s, 255u), *r = s - *l; };
        std::vector<uint32_t> run(2 * 511);
        std::vector<uint8_t> out(4 * 511), cbs(511), crs(511);
        for (uint32_t sg = 0; sg < 511; ++sg) {
            for (uint32_t sb = 0; sb < 511; ++sb) {
                uint32_t lr, rr, lg, rg, lb, rb;
                split(sr, &lr, &rr), split(sg, &lg, &rg), split(sb, &lb, &rb);
                const uint32_t at = (sb + sg) % 511;
                run[2 * at] = lr << 24 | lg << 16 | lb << 8, run[2 * at + 1] = rr << 24 | rg << 16 | rb << 8;
                uint8_t pair[4];
                platform::gx::RgbPairToYCbCr(run[2 * at], run[2 * at + 1], pair);
                OldChroma(sr, sg, sb, &cbs[sb], &crs[sb]);
                if (pair[1] != cbs[sb] || pair[3] != crs[sb]) ++n, firstBad = sr << 18 | sg << 9 | sb;
            }
            platform::gx::RgbPairsToYCbCr(run.data(), 511, out.data());
            for (uint32_t sb = 0; sb < 511; ++sb) {
                const uint32_t at = (sb + sg) % 511;
                if (out[4 * at + 1] != cbs[sb] || out[4 * at + 3] != crs[sb]) ++n, firstBad = sr << 18 | sg << 9 | sb;
            }
        }
        return n;
    });
    EXPECT_EQ(bad, 0u) << "e.g. sums " << (firstBad >> 18) << " " << ((firstBad >> 9) & 511) << " " << (firstBad & 511);
}

// The display copy as it was: doubles for gamma and colour, one channel at a time.
void OldDisplayCopy(const platform::gx::GpState& state, uint32_t value, const std::vector<uint32_t>& efb, uint8_t* out) {
    uint32_t sx = bp::kCopyX.Get(state.bp[bp::kCopySrcTL]), sy = bp::kCopyY.Get(state.bp[bp::kCopySrcTL]);
    uint32_t w = std::min(bp::kCopyWMinus1.Get(state.bp[bp::kCopySrcWH]) + 1, kEfbWidth - sx);
    uint32_t h = std::min(bp::kCopyHMinus1.Get(state.bp[bp::kCopySrcWH]) + 1, kEfbHeight - sy);
    uint64_t stride = uint64_t(state.bp[bp::kCopyDstStride]) << 5;
    uint32_t scaleReg = bp::kCopyYScaleOn.Get(value) ? std::max<uint32_t>(1, state.bp[bp::kCopyYScale] & 0x1FF) : 256;
    uint32_t f0 = state.bp[bp::kCopyFilter0], f1 = state.bp[bp::kCopyFilter1];
    auto coef = [](uint32_t reg, int i) { return (reg >> (6 * i)) & 63; };
    uint32_t wA = coef(f0, 0) + coef(f0, 1), wL = coef(f0, 2) + coef(f0, 3) + coef(f1, 0), wB = coef(f1, 1) + coef(f1, 2);
    if (wA + wL + wB == 0) wL = 64;
    uint32_t clamp = bp::kCopyClamp.Get(value);
    static const double kGammas[4] = {1.0, 1.7, 2.2, 1.0};
    double gamma = kGammas[bp::kCopyGamma.Get(value)];
    uint8_t curve[256];
    for (int i = 0; i < 256; ++i) curve[i] = Clamp8(255.0 * std::pow(i / 255.0, 1.0 / gamma));
    std::vector<uint32_t> line(w);
    for (uint32_t j = 0; j < h * 256 / scaleReg; ++j) {
        uint32_t y = sy + std::min(h - 1, j * scaleReg / 256);
        uint32_t above = y == 0 || ((clamp & GX_CLAMP_TOP) && y == sy) ? y : y - 1;
        uint32_t below = y + 1 >= kEfbHeight || ((clamp & GX_CLAMP_BOTTOM) && y + 1 >= sy + h) ? y : y + 1;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p = 0;
            for (int sh = 8; sh < 32; sh += 8) {
                uint32_t v = ((efb[above * kEfbWidth + sx + x] >> sh & 255) * wA + (efb[y * kEfbWidth + sx + x] >> sh & 255) * wL +
                              (efb[below * kEfbWidth + sx + x] >> sh & 255) * wB + 32) >> 6;
                p |= uint32_t(curve[std::min(v, 255u)]) << sh;
            }
            line[x] = p;
        }
        for (uint32_t x = 0; x < w; x += 2) {
            uint32_t l = line[x], r = line[std::min(x + 1, w - 1)];
            uint8_t* o = out + stride * j + x * 2;
            o[0] = OldLuma(l), o[2] = OldLuma(r);
            OldChroma((l >> 24) + (r >> 24), ((l >> 16) & 255) + ((r >> 16) & 255), ((l >> 8) & 255) + ((r >> 8) & 255), &o[1], &o[3]);
        }
    }
}

// A copy's source rectangle and destination.
platform::gx::GpState CopyRectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* dest) {
    platform::gx::GpState state;
    state.bp[bp::kCopySrcTL] = bp::kCopyX.Put(x) | bp::kCopyY.Put(y);
    state.bp[bp::kCopySrcWH] = bp::kCopyWMinus1.Put(w - 1) | bp::kCopyHMinus1.Put(h - 1);
    state.bp[bp::kCopyDstAddr] = uint32_t((dest - platform::os::MemoryBase()) >> 5);
    return state;
}

// The copy run at one, three and eight threads over a destination filled with 0xA5: for each, the
// offset of the first byte that differs from `want` (its size when none does, 0 when the copy is
// refused).
std::vector<size_t> FirstDifferences(const platform::gx::GpState& state, uint32_t value, platform::gx::Efb& efb,
                                     const std::vector<uint8_t>& want, uint8_t* dest) {
    std::vector<size_t> firsts;
    for (uint32_t threads : {1u, 3u, 8u}) {
        platform::gx::SetRasterThreads(threads);
        std::fill(dest, dest + want.size(), uint8_t(0xA5));
        const bool ran = platform::gx::ExecuteCopy(state, value, efb);
        firsts.push_back(ran ? size_t(std::mismatch(want.begin(), want.end(), dest).first - want.begin()) : 0);
    }
    platform::gx::SetRasterThreads(0);
    return firsts;
}

TEST(DisplayCopy, GivesTheBytesOfTheOldCopyAtOneAndManyThreads) {
    struct Case {
        const char* what;
        uint32_t x, y, w, h;
        uint32_t filter0, filter1;  // six-bit coefficients: 0-3, then 4-6
        uint32_t gamma, clamp, yScale;  // yScale 0: off
    };
    auto coefs = [](std::initializer_list<uint32_t> c) {
        uint32_t reg = 0, i = 0;
        for (uint32_t v : c) reg |= v << (6 * i++);
        return reg;
    };
    const Case cases[] = {
        {"full screen, the usual filter", 0, 0, 640, 480, coefs({8, 8, 10, 12}), coefs({10, 8, 8}), 0, 3, 0},
        {"no filter set, gamma 1.7, odd width, unaligned start", 3, 5, 301, 77, 0, 0, 1, 0, 0},
        {"line only, gamma 2.2, bottom of the frame buffer", 10, 500, 128, 28, coefs({0, 0, 21, 22}), coefs({21, 0, 0}), 2, 0, 0},
        {"weights past 256 (clamped channels)", 1, 1, 63, 40, coefs({63, 63, 63, 63}), coefs({63, 63, 63}), 0, 1, 0},
        {"stretched to more lines, top clamp only", 16, 8, 200, 100, coefs({8, 8, 10, 12}), coefs({10, 8, 8}), 0, 1, 0x80},
        {"squeezed to fewer lines, bottom clamp", 0, 0, 640, 528, coefs({0, 16, 32, 0}), coefs({16, 0, 0}), 1, 2, 0x1C0},
        {"one pixel", 639, 527, 1, 1, coefs({8, 8, 10, 12}), coefs({10, 8, 8}), 2, 3, 0},
    };
    std::mt19937 rng(134);
    platform::gx::Efb efb;
    for (uint32_t& p : efb.color) p = rng();
    // Flat areas and extremes besides noise, where rounding sits on its boundaries.
    for (uint32_t y = 100; y < 200; ++y)
        for (uint32_t x = 0; x < 640; ++x) efb.color[y * kEfbWidth + x] = (x & 64) ? 0xFFFFFFFF : 0x000000FF | (x * 0x01010100u);
    constexpr uint32_t kStride = 1280;
    constexpr uint32_t kBytes = kStride * 1060;
    static uint8_t* dest = static_cast<uint8_t*>(gxtest::ConsoleAlloc(kBytes));
    std::vector<uint8_t> want(kBytes);
    for (const Case& c : cases) {
        platform::gx::GpState state = CopyRectangle(c.x, c.y, c.w, c.h, dest);
        state.bp[bp::kCopyDstStride] = kStride >> 5;
        state.bp[bp::kCopyYScale] = c.yScale;
        state.bp[bp::kCopyFilter0] = c.filter0, state.bp[bp::kCopyFilter1] = c.filter1;
        uint32_t value = bp::kCopyToXfb.Put(1) | bp::kCopyGamma.Put(c.gamma) | bp::kCopyClamp.Put(c.clamp) |
                         bp::kCopyYScaleOn.Put(c.yScale != 0);
        std::fill(want.begin(), want.end(), uint8_t(0xA5));
        OldDisplayCopy(state, value, efb.color, want.data());
        const std::vector<size_t> firsts = FirstDifferences(state, value, efb, want, dest);
        for (size_t t = 0; t < firsts.size(); ++t)
            EXPECT_EQ(firsts[t], size_t(kBytes)) << c.what << ", run " << t + 1 << " of 1, 3, 8 threads: first different byte at line "
                                                 << firsts[t] / kStride << ", byte " << firsts[t] % kStride;
    }
}

// The clear after a copy covers the source rectangle and nothing else, however its rows are split.
TEST(DisplayCopy, ClearsTheSourceRectangleOnlyAtOneAndManyThreads) {
    constexpr uint32_t kX = 7, kY = 3, kW = 301, kH = 77;
    static uint8_t* dest = static_cast<uint8_t*>(gxtest::ConsoleAlloc(640 * 2 * 100));
    platform::gx::GpState state;
    state.bp[bp::kCopySrcTL] = bp::kCopyX.Put(kX) | bp::kCopyY.Put(kY);
    state.bp[bp::kCopySrcWH] = bp::kCopyWMinus1.Put(kW - 1) | bp::kCopyHMinus1.Put(kH - 1);
    state.bp[bp::kCopyDstAddr] = uint32_t((dest - platform::os::MemoryBase()) >> 5);
    state.bp[bp::kCopyDstStride] = 1280 >> 5;
    state.bp[bp::kClearAR] = bp::kClearHi.Put(0x44) | bp::kClearLo.Put(0x11);  // alpha, red
    state.bp[bp::kClearGB] = bp::kClearHi.Put(0x22) | bp::kClearLo.Put(0x33);  // green, blue
    state.bp[bp::kClearZ] = 0x123456;
    const uint32_t value = bp::kCopyToXfb.Put(1) | bp::kCopyClear.Put(1);
    for (uint32_t threads : {1u, 8u}) {
        platform::gx::SetRasterThreads(threads);
        platform::gx::Efb efb;
        std::fill(efb.color.begin(), efb.color.end(), 0xA0B0C0D0u);
        ASSERT_TRUE(platform::gx::ExecuteCopy(state, value, efb));
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < kEfbHeight; ++y)
            for (uint32_t x = 0; x < kEfbWidth; ++x) {
                bool inside = x >= kX && x < kX + kW && y >= kY && y < kY + kH;
                size_t at = size_t(y) * kEfbWidth + x;
                wrong += efb.color[at] != (inside ? 0x11223344u : 0xA0B0C0D0u);
                wrong += efb.depth[at] != (inside ? 0x123456u : 0xFFFFFFu);
            }
        EXPECT_EQ(wrong, 0u) << threads << " threads";
    }
    platform::gx::SetRasterThreads(0);
}

// The texel encoder as it was: every texel position in stream order (blocks left to right, top to
// bottom, the texels of a block row by row), its pixel clamped to the image, one switch a texel.
// The block compressed format has only the one encoder, which this hands on to.
bool OldEncodeTexture(uint32_t format, const std::vector<uint32_t>& rgba, uint32_t width, uint32_t height, uint8_t* d) {
    using platform::gx::TexelLayout;
    const uint32_t size = platform::gx::TextureSize(format, width, height);
    TexelLayout l{};
    if (size == 0 || !platform::gx::GetTexelLayout(format, &l)) return false;
    if (format == GX_TF_CMPR) return platform::gx::EncodeTexture(format, rgba, width, height, std::span<uint8_t>(d, size));
    std::fill(d, d + size, uint8_t(0));
    auto R = [](uint32_t p) { return p >> 24; };
    auto G = [](uint32_t p) { return (p >> 16) & 255; };
    auto B = [](uint32_t p) { return (p >> 8) & 255; };
    auto A = [](uint32_t p) { return p & 255; };
    auto gray = [&](uint32_t p) { return (R(p) * 77 + G(p) * 150 + B(p) * 29 + 128) >> 8; };
    uint32_t i = 0;
    for (uint32_t by = 0; by < height; by += l.blockHeight)
        for (uint32_t bx = 0; bx < width; bx += l.blockWidth)
            for (uint32_t y = by; y < by + l.blockHeight; ++y)
                for (uint32_t x = bx; x < bx + l.blockWidth; ++x, ++i) {
                    const uint32_t p = rgba[std::min(y, height - 1) * width + std::min(x, width - 1)];
                    switch (format) {
                    case GX_TF_I4: d[i / 2] = uint8_t(d[i / 2] | (gray(p) >> 4) << (i & 1 ? 0 : 4)); break;
                    case GX_TF_I8: d[i] = uint8_t(gray(p)); break;
                    case GX_TF_IA4: d[i] = uint8_t((A(p) >> 4) << 4 | gray(p) >> 4); break;
                    case GX_TF_IA8: d[i * 2] = uint8_t(A(p)), d[i * 2 + 1] = uint8_t(gray(p)); break;
                    case GX_TF_RGB565: {
                        const uint32_t v = (R(p) >> 3) << 11 | (G(p) >> 2) << 5 | B(p) >> 3;
                        d[i * 2] = uint8_t(v >> 8), d[i * 2 + 1] = uint8_t(v);
                        break;
                    }
                    case GX_TF_RGB5A3: {
                        const uint32_t v = A(p) >= 0xE0 ? 0x8000 | (R(p) >> 3) << 10 | (G(p) >> 3) << 5 | B(p) >> 3
                                                        : (A(p) >> 5) << 12 | (R(p) >> 4) << 8 | (G(p) >> 4) << 4 | B(p) >> 4;
                        d[i * 2] = uint8_t(v >> 8), d[i * 2 + 1] = uint8_t(v);
                        break;
                    }
                    case GX_TF_RGBA8: {
                        uint8_t* b = d + i / 16 * 64;
                        const uint32_t t = i % 16;
                        b[t * 2] = uint8_t(A(p)), b[t * 2 + 1] = uint8_t(R(p));
                        b[32 + t * 2] = uint8_t(G(p)), b[32 + t * 2 + 1] = uint8_t(B(p));
                        break;
                    }
                    default: return false;
                    }
                }
    return true;
}

// Each direct-colour format gives the old encoder's bytes, over whole blocks, part blocks in
// either direction, one texel, and an image narrower than a block; alpha around the 5A3 format's
// switch between its two forms. The bytes past the level stay as they were.
TEST(TexelEncoding, GivesTheBytesOfTheTexelByTexelEncoder) {
    const uint32_t formats[] = {GX_TF_I4, GX_TF_I8, GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8};
    const uint32_t sizes[][2] = {{16, 16}, {13, 7}, {1, 1}, {3, 9}, {64, 5}, {9, 33}};
    std::mt19937 rng(7);
    for (uint32_t format : formats)
        for (const auto& size : sizes) {
            const uint32_t w = size[0], h = size[1];
            std::vector<uint32_t> rgba(size_t(w) * h);
            for (uint32_t& p : rgba) p = (rng() & 0xFFFFFF00u) | (0xD0 + rng() % 0x30);  // alpha 0xD0-0xFF
            for (size_t k = 0; k < rgba.size(); k += 3) rgba[k] = rng();
            const uint32_t bytes = platform::gx::TextureSize(format, w, h);
            std::vector<uint8_t> want(bytes + 16, 0x5A), got(bytes + 16, 0x5A);
            ASSERT_TRUE(OldEncodeTexture(format, rgba, w, h, want.data()));
            ASSERT_TRUE(platform::gx::EncodeTexture(format, rgba, w, h, std::span<uint8_t>(got.data(), bytes)));
            EXPECT_EQ(size_t(std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin()), want.size())
                << "format " << format << ", " << w << " x " << h;
        }
    // What is not a direct-colour texel format is refused, not written.
    std::vector<uint32_t> rgba(64, 0xFFFFFFFFu);
    std::vector<uint8_t> out(1024, 0x5A);
    for (uint32_t format : {uint32_t(GX_TF_C8), uint32_t(GX_TF_Z8), 0x30u}) {
        EXPECT_FALSE(platform::gx::EncodeTexture(format, rgba, 8, 8, out)) << "format " << format;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; })) << "format " << format;
    }
}

// The texel decoder as it was, for the direct-colour formats: every texel position in stream
// order, one switch a texel, positions past the image's edge skipped.
bool OldDecodeTexture(uint32_t format, const std::vector<uint8_t>& data, uint32_t width, uint32_t height, uint32_t* out) {
    using platform::gx::PackRgba;
    platform::gx::TexelLayout l{};
    if (!platform::gx::GetTexelLayout(format, &l)) return false;
    auto x4 = [](uint32_t v) { return v << 4 | v; };
    auto x5 = [](uint32_t v) { return v << 3 | v >> 2; };
    auto x6 = [](uint32_t v) { return v << 2 | v >> 4; };
    auto x3 = [](uint32_t v) { return v << 5 | v << 2 | v >> 1; };
    const uint8_t* d = data.data();
    uint32_t i = 0;
    for (uint32_t by = 0; by < height; by += l.blockHeight)
        for (uint32_t bx = 0; bx < width; bx += l.blockWidth)
            for (uint32_t y = by; y < by + l.blockHeight; ++y)
                for (uint32_t x = bx; x < bx + l.blockWidth; ++x, ++i) {
                    uint32_t p = 0;
                    const uint32_t be16 = l.bitsPerTexel == 16 ? uint32_t(d[i * 2]) << 8 | d[i * 2 + 1] : 0;
                    switch (format) {
                    case GX_TF_I4: { const uint32_t v = x4((d[i / 2] >> (i & 1 ? 0 : 4)) & 15); p = PackRgba(v, v, v, v); break; }
                    case GX_TF_I8: case GX_TF_Z8: p = PackRgba(d[i], d[i], d[i], d[i]); break;
                    case GX_TF_IA4: p = PackRgba(x4(d[i] & 15), x4(d[i] & 15), x4(d[i] & 15), x4(d[i] >> 4)); break;
                    case GX_TF_IA8: p = PackRgba(be16 & 255, be16 & 255, be16 & 255, be16 >> 8); break;
                    case GX_TF_RGB565: p = PackRgba(x5(be16 >> 11), x6((be16 >> 5) & 63), x5(be16 & 31), 255); break;
                    case GX_TF_RGB5A3:
                        p = be16 & 0x8000 ? PackRgba(x5((be16 >> 10) & 31), x5((be16 >> 5) & 31), x5(be16 & 31), 255)
                                          : PackRgba(x4((be16 >> 8) & 15), x4((be16 >> 4) & 15), x4(be16 & 15), x3((be16 >> 12) & 7));
                        break;
                    case GX_TF_RGBA8: {
                        const uint8_t* b = d + i / 16 * 64;
                        const uint32_t t = i % 16;
                        p = PackRgba(b[t * 2 + 1], b[32 + t * 2], b[32 + t * 2 + 1], b[t * 2]);
                        break;
                    }
                    default: return false;
                    }
                    if (x < width && y < height) out[size_t(y) * width + x] = p;
                }
    return true;
}

// Each direct-colour format (and a depth copy read as intensity) decodes to the old decoder's
// pixels over whole and part blocks, and writes nothing past the image.
TEST(TexelDecoding, GivesThePixelsOfTheTexelByTexelDecoder) {
    const uint32_t formats[] = {GX_TF_I4, GX_TF_I8, GX_TF_Z8, GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8};
    const uint32_t sizes[][2] = {{16, 16}, {13, 7}, {1, 1}, {3, 9}, {64, 5}, {9, 33}};
    std::mt19937 rng(11);
    for (uint32_t format : formats)
        for (const auto& size : sizes) {
            const uint32_t w = size[0], h = size[1];
            std::vector<uint8_t> data(platform::gx::TextureSize(format, w, h));
            for (uint8_t& b : data) b = uint8_t(rng());
            std::vector<uint32_t> want(size_t(w) * h + 8, 0xDEADBEEFu), got(want);
            ASSERT_TRUE(OldDecodeTexture(format, data, w, h, want.data()));
            ASSERT_TRUE(platform::gx::DecodeTexture(format, data, w, h, {}, 0, std::span<uint32_t>(got.data(), size_t(w) * h)));
            EXPECT_EQ(size_t(std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin()), want.size())
                << "format " << format << ", " << w << " x " << h;
        }
}

// The texture copy as it was, one image at a time: the rectangle gathered (depth formats from the
// depth plane, single channels as grey), halved for a mipmap copy, then encoded whole.
void OldTextureCopy(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t copyFormat, bool half, uint32_t format,
                    const platform::gx::Efb& efb, uint8_t* out) {
    using platform::gx::PackRgba;
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t at = size_t(y0 + y) * kEfbWidth + x0 + x;
            const uint32_t z = efb.depth[at] & 0xFFFFFF, c = efb.color[at];
            uint32_t p = c;
            switch (copyFormat) {
            case GX_TF_Z8: p = PackRgba(z >> 16, z >> 16, z >> 16, 255); break;
            case GX_CTF_Z8M: p = PackRgba((z >> 8) & 255, (z >> 8) & 255, (z >> 8) & 255, 255); break;
            case GX_CTF_Z8L: p = PackRgba(z & 255, z & 255, z & 255, 255); break;
            case GX_TF_Z16: p = PackRgba((z >> 8) & 255, (z >> 8) & 255, (z >> 8) & 255, z >> 16); break;
            case GX_CTF_Z16L: p = PackRgba(z & 255, z & 255, z & 255, (z >> 8) & 255); break;
            case GX_TF_Z24X8: p = PackRgba(z >> 16, (z >> 8) & 255, z & 255, 255); break;
            case GX_CTF_A8: p = PackRgba(c & 255, c & 255, c & 255, 255); break;
            case GX_CTF_R8: p = PackRgba(c >> 24, c >> 24, c >> 24, 255); break;
            default: break;
            }
            pixels[size_t(y) * w + x] = p;
        }
    uint32_t ow = w, oh = h;
    if (half) {
        ow = std::max(1u, w / 2), oh = std::max(1u, h / 2);
        std::vector<uint32_t> halved(size_t(ow) * oh);
        for (uint32_t y = 0; y < oh; ++y)
            for (uint32_t x = 0; x < ow; ++x) {
                const uint32_t x1 = std::min(2 * x + 1, w - 1), y1 = std::min(2 * y + 1, h - 1);
                const uint32_t q[4] = {pixels[size_t(2 * y) * w + 2 * x], pixels[size_t(2 * y) * w + x1],
                                       pixels[size_t(y1) * w + 2 * x], pixels[size_t(y1) * w + x1]};
                uint32_t v = 0;
                for (int sh = 0; sh < 32; sh += 8)
                    v |= (((q[0] >> sh & 255) + (q[1] >> sh & 255) + (q[2] >> sh & 255) + (q[3] >> sh & 255) + 2) / 4) << sh;
                halved[size_t(y) * ow + x] = v;
            }
        pixels.swap(halved);
    }
    ASSERT_TRUE(OldEncodeTexture(format, pixels, ow, oh, out));
}

// Texture copies split into strips of block rows give the bytes of the whole-image copy, for
// blocks of four and eight rows, depth and single-channel formats, mipmap halving, odd sizes and a
// rectangle smaller than one strip.
TEST(TextureCopy, GivesTheBytesOfTheWholeImageCopyAtOneAndManyThreads) {
    struct Case {
        const char* what;
        uint32_t x, y, w, h, copyFormat, format;  // format: the texel format that holds the copy
        bool half;
    };
    const Case cases[] = {
        {"RGBA8, the whole frame buffer", 0, 0, 640, 528, GX_TF_RGBA8, GX_TF_RGBA8, false},
        {"RGB565, odd size, unaligned start", 3, 5, 37, 29, GX_TF_RGB565, GX_TF_RGB565, false},
        {"I4 (eight-row blocks), halved", 10, 20, 101, 70, GX_TF_I4, GX_TF_I4, true},
        {"IA8, halved to one row", 0, 0, 64, 3, GX_TF_IA8, GX_TF_IA8, true},
        {"Z16 depth", 5, 7, 64, 64, GX_TF_Z16, GX_TF_IA8, false},
        {"Z24X8 depth, halved, odd size", 1, 2, 33, 17, GX_TF_Z24X8, GX_TF_RGBA8, true},
        {"Z8 middle byte", 0, 100, 128, 40, GX_CTF_Z8M, GX_TF_I8, false},
        {"A8 as grey", 200, 300, 50, 50, GX_CTF_A8, GX_TF_I8, false},
        {"R8 as grey, smaller than a strip", 600, 520, 5, 3, GX_CTF_R8, GX_TF_I8, false},
        {"RGB5A3, a tall strip of one column", 639, 0, 1, 528, GX_TF_RGB5A3, GX_TF_RGB5A3, false},
        {"I8 as grey from colour, the screen", 0, 0, 640, 480, GX_TF_I8, GX_TF_I8, false},
        {"Z16 depth, the screen", 0, 0, 640, 480, GX_TF_Z16, GX_TF_IA8, false},
        {"I4 from colour, odd size off the corner", 9, 11, 123, 77, GX_TF_I4, GX_TF_I4, false},
        {"IA4 from colour, part blocks", 17, 3, 30, 13, GX_TF_IA4, GX_TF_IA4, false},
        {"IA8 from colour, part blocks", 2, 40, 21, 18, GX_TF_IA8, GX_TF_IA8, false},
        {"RGBA8, half the screen, unaligned", 1, 1, 321, 241, GX_TF_RGBA8, GX_TF_RGBA8, false},
        {"Z8 high byte", 30, 30, 67, 45, GX_TF_Z8, GX_TF_I8, false},
        {"Z8 low byte", 0, 500, 640, 28, GX_CTF_Z8L, GX_TF_I8, false},
        {"Z16 low bytes, part blocks", 100, 200, 45, 23, GX_CTF_Z16L, GX_TF_IA8, false},
        {"Z24X8 depth, at the right edge", 600, 10, 40, 50, GX_TF_Z24X8, GX_TF_RGBA8, false},
        {"block compressed, odd size", 4, 4, 70, 35, GX_TF_CMPR, GX_TF_CMPR, false},
        {"block compressed, halved", 0, 0, 64, 64, GX_TF_CMPR, GX_TF_CMPR, true},
    };
    std::mt19937 rng(152);
    platform::gx::Efb efb;
    for (uint32_t& p : efb.color) p = rng();
    for (uint32_t& z : efb.depth) z = rng() & 0xFFFFFF;
    constexpr uint32_t kBytes = 640 * 528 * 4 + 64;
    static uint8_t* dest = static_cast<uint8_t*>(gxtest::ConsoleAlloc(kBytes));
    std::vector<uint8_t> want(kBytes);
    for (const Case& c : cases) {
        const platform::gx::GpState state = CopyRectangle(c.x, c.y, c.w, c.h, dest);
        const uint32_t value = bp::kCopyTexFmt.Put(c.copyFormat) | bp::kCopyMip.Put(c.half);
        std::fill(want.begin(), want.end(), uint8_t(0xA5));
        OldTextureCopy(c.x, c.y, c.w, c.h, c.copyFormat, c.half, c.format, efb, want.data());
        if (HasFatalFailure()) return;
        const std::vector<size_t> firsts = FirstDifferences(state, value, efb, want, dest);
        for (size_t t = 0; t < firsts.size(); ++t)
            EXPECT_EQ(firsts[t], size_t(kBytes)) << c.what << ", run " << t + 1 << " of 1, 3, 8 threads: first different byte " << firsts[t];
    }
}

}  // namespace
