#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"

namespace zt::audio::core {
namespace {

// Aligned storage with room to start an array one float late (unaligned).
struct Floats {
    explicit Floats(int32_t n, uint32_t seed = 1) : storage(size_t(n) + 8) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-1.5f, 1.5f);
        for (float& f : storage) f = d(rng);
    }
    float* Aligned() {
        auto p = reinterpret_cast<uintptr_t>(storage.data());
        return reinterpret_cast<float*>((p + 15) & ~uintptr_t(15));
    }
    float* Unaligned() { return Aligned() + 1; }
    std::vector<float> storage;
};

using Binary = void (*)(float*, const float*, int32_t, float);
using Ramp = void (*)(float*, const float*, int32_t, float, float);

// The same data through the 16-at-a-time path (aligned, n a multiple of 16) and through the plain
// loop (one float off alignment) must give identical results.
TEST(SampleKernels, FastPathsEqualThePlainLoops) {
    const struct {
        const char* name;
        Binary fn;
    } binaries[] = {{"CopyWithGain", &CopyWithGain}, {"MixWithGain", &MixWithGain}};
    for (const auto& k : binaries) {
        for (int32_t n : {16, 64, 256}) {
            Floats src(n, 3), fastDst(n, 4), plainDst(n, 4);
            Floats srcU(n, 3);
            std::copy(src.Aligned(), src.Aligned() + n, srcU.Unaligned());
            std::copy(fastDst.Aligned(), fastDst.Aligned() + n, plainDst.Unaligned());
            k.fn(fastDst.Aligned(), src.Aligned(), n, 0.37f);
            k.fn(plainDst.Unaligned(), srcU.Unaligned(), n, 0.37f);
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(fastDst.Aligned()[i], plainDst.Unaligned()[i]) << k.name << i;
        }
    }
    for (int32_t n : {8, 256}) {
        Floats src(n, 9), srcU(n, 9);
        // The conversion takes clipped samples: beyond full scale a float has no 16-bit value.
        for (int32_t i = 0; i < n; ++i) src.Aligned()[i] = std::clamp(src.Aligned()[i], -1.0f, 1.0f);
        std::copy(src.Aligned(), src.Aligned() + n, srcU.Unaligned());
        std::vector<int16_t> fast(size_t(n) + 8), plain(size_t(n) + 8);
        auto* fastOut = reinterpret_cast<int16_t*>((reinterpret_cast<uintptr_t>(fast.data()) + 15) & ~uintptr_t(15));
        FloatsTo16(fastOut, src.Aligned(), n);
        FloatsTo16(plain.data() + 1, srcU.Unaligned(), n);
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(fastOut[i], plain[size_t(i) + 1]) << i;
    }
    for (int32_t n : {4, 256}) {
        Floats a(n, 5), aU(n, 5), b(n, 6), bU(n, 6);
        std::copy(a.Aligned(), a.Aligned() + n, aU.Unaligned());
        std::copy(b.Aligned(), b.Aligned() + n, bU.Unaligned());
        ScaleSamples(a.Aligned(), 0.9f, n);
        ScaleSamples(aU.Unaligned(), 0.9f, n);
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(a.Aligned()[i], aU.Unaligned()[i]);
        VectorProductInPlace(a.Aligned(), b.Aligned(), n);
        VectorProductInPlace(aU.Unaligned(), bU.Unaligned(), n);
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(a.Aligned()[i], aU.Unaligned()[i]);
    }
}

// Unaligned, odd-length random input against loops written out here.
TEST(SampleKernels, OddUnalignedInputMatchesReferenceLoops) {
    for (int32_t n : {1, 7, 33, 95, 257}) {
        Floats src(n, 11), dst(n, 12);
        std::vector<float> a(dst.Unaligned(), dst.Unaligned() + n), want(a);
        const float* s = src.Unaligned();
        MixWithGainRamp(a.data(), s, n, 0.2f, 0.003f);
        float g = 0.2f;
        for (int32_t i = 0; i < n; ++i) {
            want[size_t(i)] += s[i] * g;
            if (i < 64) g += 0.003f;
        }
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(a[size_t(i)], want[size_t(i)]) << n << " " << i;
        VectorProductInPlace(a.data(), s, n);
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(a[size_t(i)], want[size_t(i)] * s[i]) << n << " " << i;
    }
}

TEST(SampleKernels, OddLengthsTouchExactlyNSamples) {
    for (int32_t n : {0, 1, 15, 17, 63, 255}) {
        Floats dst(n + 1, 2), src(n + 1, 3);
        float* d = dst.Unaligned();
        const float sentinel = d[n];
        CopyWithGain(d, src.Unaligned(), n, 2.0f);
        MixWithGainRamp(d, src.Unaligned(), n, 0.5f, 0.01f);
        CopyWithGainRamp(d, src.Unaligned(), n, 0.5f, 0.01f);
        ScaleSamples(d, 3.0f, n);
        EXPECT_EQ(d[n], sentinel) << n;
        if (n > 0) {
            EXPECT_FLOAT_EQ(d[0], src.Unaligned()[0] * 0.5f * 3.0f);
        }
    }
}

TEST(SampleKernels, RampRisesOver64SamplesThenHolds) {
    alignas(16) float src[256], dst[256];
    std::fill(std::begin(src), std::end(src), 1.0f);
    CopyWithGainRamp(dst, src, 256, 0.0f, 1.0f / 64.0f);
    for (int i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(dst[i], float(i) / 64.0f) << i;
    for (int i = 64; i < 256; ++i) ASSERT_FLOAT_EQ(dst[i], 1.0f) << i;
    // Below 64 samples the ramp stops at n.
    float small[40];
    std::fill(std::begin(small), std::end(small), -7.0f);
    MixWithGainRamp(small, src, 20, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(small[19], -7.0f + 9.5f);
    EXPECT_EQ(small[20], -7.0f);
    // No increment: the plain gain for the whole block.
    CopyWithGainRamp(dst, src, 256, 0.25f, 0.0f);
    EXPECT_EQ(dst[0], 0.25f);
    EXPECT_EQ(dst[255], 0.25f);
}

TEST(SampleKernels, ClipAndConvertTowardZero) {
    float v[6] = {-2.0f, -1.0f, -0.00002f, 0.5f, 0.99999f, 3.0f};
    ClipFloats(v, -1.0f, 1.0f, 6);
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[5], 1.0f);
    int16_t out[6];
    FloatsTo16(out, v, 6);
    const int16_t want[6] = {-32767, -32767, 0, 16383, 32766, 32767};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

TEST(SampleKernels, DeClickFadesTheLastValueOverSixteenSamples) {
    alignas(16) float storage[2 * 32] = {};
    SampleBuffer buffer{nullptr, storage, nullptr, 32, 32, 2};
    float last[2] = {1.0f, -0.5f};
    DeClick(&buffer, last, 2, 256);
    EXPECT_FLOAT_EQ(storage[0], 16.0f / 17.0f);
    EXPECT_FLOAT_EQ(storage[15], 1.0f / 17.0f);
    EXPECT_EQ(storage[16], 0.0f);
    EXPECT_FLOAT_EQ(storage[32], -0.5f * 16.0f / 17.0f);
    EXPECT_EQ(last[0], 0.0f);
    EXPECT_EQ(last[1], 0.0f);
    float more[1] = {1.0f};
    storage[4] = 0.0f;
    DeClick(&buffer, more, 1, 4);  // stops at n
    EXPECT_EQ(storage[4], 0.0f);
}

TEST(SampleKernels, LinearInterpolationSteps) {
    const float src[12] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    float out[10];
    uint32_t fraction = 0;
    int32_t whole = 0;
    LinearInterpolate(10, out, src, &fraction, &whole, 0x10000);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], src[i]);
    EXPECT_EQ(whole, 10);
    EXPECT_EQ(fraction, 0u);

    fraction = 0;
    whole = 0;
    LinearInterpolate(9, out, src, &fraction, &whole, 0x8000);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 1.0f, 1e-3);
    EXPECT_NE(out[1], 1.0f);  // the factor is nearly, not exactly, 1/65536
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_NEAR(out[3], 3.0f, 1e-3);
    EXPECT_EQ(whole, 4);
    EXPECT_EQ(fraction, 0x8000u << 16);
    // Resuming carries the position on.
    LinearInterpolate(1, out, src, &fraction, &whole, 0x8000);
    EXPECT_NEAR(out[0], 9.0f, 1e-3);
}

TEST(SampleKernels, FadeGainVectors) {
    float g[101];
    GainVectorSine(g, 101, 0.0f, 1.0f, 0, 100);
    EXPECT_NEAR(g[50], std::sin(3.14159265f / 4.0f), 1e-6);
    EXPECT_EQ(g[100], 1.0f);
    GainVectorSine(g, 3, 0.0f, 1.0f, -2, 100);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 0.0f);
    GainVectorLinearAmplitude(g, 101, 1.0f, 0.0f, 0, 100);
    EXPECT_FLOAT_EQ(g[25], 0.75f);
    EXPECT_EQ(g[100], 0.0f);
    GainVectorLinearPower(g, 101, 0.0f, 1.0f, 0, 100);
    EXPECT_FLOAT_EQ(g[25], 0.5f);
    GainVectorLinearPower(g, 101, 1.0f, 0.0f, 0, 100);
    EXPECT_FLOAT_EQ(g[75], 0.5f);
    GainVectorSine(g, 101, 1.0f, 0.0f, 0, 100);
    EXPECT_NEAR(g[50], std::sin(3.14159265f / 4.0f), 1e-6);
}

struct Channels {
    explicit Channels(int32_t count, int32_t n, float base) : data(size_t(count) * size_t(n)) {
        for (int32_t c = 0; c < count; ++c) {
            for (int32_t i = 0; i < n; ++i) data[size_t(c * n + i)] = base + float(c) + 0.01f * float(i);
            ptrs.push_back(&data[size_t(c * n)]);
        }
    }
    std::vector<float> data;
    std::vector<float*> ptrs;
};

TEST(SampleKernels, ReChannelWritePairsFoldsAndSameIndexCopies) {
    constexpr int32_t n = 8;
    struct Case {
        int32_t src, dst;
        std::vector<int32_t> fromSource;  // per destination: the source copied at gain 1, -1 cleared
    };
    const Case cases[] = {
        {2, 6, {0, -1, 1, -1, -1, -1}},
        {3, 2, {0, 1}},
        {2, 2, {0, 1}},
        {5, 3, {0, 1, 2}},
        {3, 5, {0, 1, 2, -1, -1}},
    };
    for (const Case& c : cases) {
        Channels src(c.src, n, 1.0f), dst(c.dst, n, 99.0f);
        ReChannelGainWrite(dst.ptrs.data(), src.ptrs.data(), 1.0f, c.dst, c.src, n);
        for (int32_t d = 0; d < c.dst; ++d)
            for (int32_t i = 0; i < n; ++i)
                ASSERT_EQ(dst.ptrs[size_t(d)][i], c.fromSource[size_t(d)] < 0 ? 0.0f : src.ptrs[size_t(c.fromSource[size_t(d)])][i])
                    << c.src << "->" << c.dst << " channel " << d;
    }
    // Mono to stereo feeds both sides at 0.707; stereo to mono sums at 1.0.
    Channels mono(1, n, 1.0f), stereo(2, n, 0.0f);
    ReChannelGainWrite(stereo.ptrs.data(), mono.ptrs.data(), 1.0f, 2, 1, n);
    EXPECT_FLOAT_EQ(stereo.ptrs[0][3], mono.ptrs[0][3] * 0.707f);
    EXPECT_FLOAT_EQ(stereo.ptrs[1][3], mono.ptrs[0][3] * 0.707f);
    Channels pair(2, n, 1.0f), sum(1, n, 50.0f);
    ReChannelGainWrite(sum.ptrs.data(), pair.ptrs.data(), 0.5f, 1, 2, n);
    EXPECT_FLOAT_EQ(sum.ptrs[0][2], 0.5f * pair.ptrs[0][2] + 0.5f * pair.ptrs[1][2]);
}

TEST(SampleKernels, ReChannelMixAtCountsWithoutAGroupUsesTheSameIndexRule) {
    constexpr int32_t n = 64;
    for (const auto& [s, d] : {std::pair{3, 3}, std::pair{5, 5}, std::pair{3, 2}, std::pair{5, 6}}) {
        Channels src(s, n, 1.0f), mixed(d, n, 10.0f), ramped(d, n, 10.0f);
        ReChannelGainMix(mixed.ptrs.data(), src.ptrs.data(), 0.5f, d, s, n);
        ReChannelGainMixRamp(ramped.ptrs.data(), src.ptrs.data(), 0.5f, 0.5f, d, s, n);
        for (int32_t c = 0; c < d; ++c) {
            const float before = Channels(d, n, 10.0f).ptrs[size_t(c)][7];
            const float want = before + (c < s ? 0.5f * src.ptrs[size_t(c)][7] : 0.0f);
            EXPECT_FLOAT_EQ(mixed.ptrs[size_t(c)][7], want) << s << "->" << d << " channel " << c;
            EXPECT_EQ(ramped.ptrs[size_t(c)][7], mixed.ptrs[size_t(c)][7]);
        }
    }
}

TEST(SampleKernels, ReChannelMixRampStepsBy1Over65) {
    constexpr int32_t n = 32;  // below 64: the ramp stops at n
    Channels src(2, n, 1.0f), dst(2, n, 0.0f);
    for (float& f : src.data) f = 1.0f;
    for (float& f : dst.data) f = 0.0f;
    ReChannelGainMixRamp(dst.ptrs.data(), src.ptrs.data(), 0.0f, 1.0f, 2, 2, n);
    EXPECT_EQ(dst.ptrs[0][0], 0.0f);
    EXPECT_FLOAT_EQ(dst.ptrs[1][10], 10.0f * 0.0153846f);
}

TEST(SampleKernels, FoldDownTablesCoverOnlyCounts1246) {
    for (int32_t s = 1; s <= 6; ++s)
        for (int32_t d = 1; d <= 6; ++d) {
            const bool supported = (s != 3 && s != 5 && d != 3 && d != 5);
            const FoldDownGroup* g = FoldDownMapper::Group(s, d);
            EXPECT_EQ(g != nullptr, supported) << s << d;
            if (g) {
                EXPECT_LE(g->mappingStartIndex, g->mappingEndIndex);
                EXPECT_LT(g->mappingEndIndex, 46);
            }
        }
    EXPECT_EQ(FoldDownMapper::Group(7, 2), nullptr);
}

TEST(SampleKernels, ProLogicRearPairAndSmallHelpers) {
    Channels src(4, 256, 1.0f), dst(4, 256, 0.0f);
    SpeakerFoldDown4x4_PL2(dst.ptrs.data(), src.ptrs.data());
    EXPECT_EQ(dst.ptrs[0][9], src.ptrs[0][9]);
    EXPECT_EQ(dst.ptrs[1][9], src.ptrs[1][9]);
    EXPECT_FLOAT_EQ(dst.ptrs[2][9], 0.87f * src.ptrs[2][9] + 0.492f * src.ptrs[3][9]);
    EXPECT_FLOAT_EQ(dst.ptrs[3][9], 0.87f * src.ptrs[3][9] + 0.492f * src.ptrs[2][9]);

    uint8_t bytes[100];
    for (int i = 0; i < 100; ++i) bytes[i] = uint8_t(i);
    MemCpy(bytes + 10, bytes, 80);  // destination inside the source: copied backwards
    for (int i = 0; i < 80; ++i) ASSERT_EQ(bytes[10 + i], i);

    alignas(16) uint8_t area[64];
    uint8_t* cursor = area + 1;
    void* a;
    void* b;
    LinearAlloc(&a, &cursor, 5, 8);
    LinearAlloc(&b, &cursor, 4, 16);
    EXPECT_EQ(a, area + 8);
    EXPECT_EQ(b, area + 16);
    EXPECT_EQ(cursor, area + 20);

    float tiny = 1e-40f, normal = 0.25f;
    PreventDenormalFloat(&tiny);
    PreventDenormalFloat(&normal);
    EXPECT_EQ(tiny, 0.0f);
    EXPECT_EQ(normal, 0.25f);
}

}  // namespace
}  // namespace zt::audio::core
