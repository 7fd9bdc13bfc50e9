#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "AudioTestSupport.h"
#include "zt/audio/core/Filters.h"
#include "zt/audio/core/System.h"

namespace zt::audio::core::test {
namespace {

TEST(Iir2, LowPassAtAQuarterOfTheRate) {
    FilterCoefficients c{};
    Iir2::CalculateLowPassFilterCoefficients(&c, float(std::numbers::pi / 2));
    EXPECT_NEAR(c.a1, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(c.b0, 1.0f / (2.0f * 1.5f));
    EXPECT_FLOAT_EQ(c.b2, c.b0);
    EXPECT_FLOAT_EQ(c.b1, 2.0f * c.b0);
    EXPECT_FLOAT_EQ(c.a2, 0.5f / 1.5f);
}

// The cookbook's analytic magnitude for Q = 1 against the response of the filter itself (the DFT
// of its impulse response at that frequency).
TEST(Iir2, MagnitudeResponseFollowsTheCookbook) {
    struct Case {
        bool lowPass;
        double cutoff, probe;
    } cases[] = {
        {true, 1000, 100}, {true, 1000, 1000}, {true, 1000, 4000}, {true, 8000, 12000},
        {false, 1000, 200}, {false, 1000, 1000}, {false, 500, 5000}, {false, 8000, 3000},
    };
    constexpr double kRate = 48000;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (k.lowPass ? "low " : "high ") << k.cutoff << " at " << k.probe);
        const double w0 = 2 * std::numbers::pi * k.cutoff / kRate;
        FilterCoefficients c{};
        if (k.lowPass) Iir2::CalculateLowPassFilterCoefficients(&c, float(w0));
        else Iir2::CalculateHighPassFilterCoefficients(&c, float(w0));
        Iir2 filter;
        std::vector<float> impulse(16384, 0.0f), response(16384);
        impulse[0] = 1.0f;
        filter.Filter(response.data(), impulse.data(), c, uint32_t(impulse.size()));
        const double w = 2 * std::numbers::pi * k.probe / kRate;
        std::complex<double> h = 0;
        for (size_t n = 0; n < response.size(); ++n) h += double(response[n]) * std::polar(1.0, -w * double(n));
        // Analytic: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) with exact coefficients.
        const double cw = std::cos(w0), alpha = std::sin(w0) / 2, a0 = 1 + alpha;
        const double b0 = (k.lowPass ? 1 - cw : 1 + cw) / (2 * a0), b1 = (k.lowPass ? 1 - cw : -(1 + cw)) / a0;
        const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
        const std::complex<double> exact = (b0 + b1 * z1 + b0 * z2) / (1.0 + (-2 * cw / a0) * z1 + ((1 - alpha) / a0) * z2);
        EXPECT_NEAR(20 * std::log10(std::abs(h)), 20 * std::log10(std::abs(exact)), 0.05);
    }
}

TEST(Iir2, BothPathsGiveIdenticalSamplesAndCarryTheirHistory) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> in(256);
    for (float& v : in) v = u(rng);
    FilterCoefficients c{};
    Iir2::CalculateHighPassFilterCoefficients(&c, 0.3f);
    Iir2 eight, plain, inPlace;
    std::vector<float> a(256), b(256), d = in;
    eight.Filter(a.data(), in.data(), c, 128);
    eight.Filter(a.data() + 128, in.data() + 128, c, 128);
    plain.FilterNonMultiple8(b.data(), in.data(), c, 100);
    plain.Filter(b.data() + 100, in.data() + 100, c, 156);  // 156: not a multiple of 8
    inPlace.Filter(d.data(), d.data(), c, 256);
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(a[i], b[i]) << i;
        ASSERT_EQ(a[i], d[i]) << i;
    }
    eight.ClearBuffer();
    std::vector<float> again(8);
    eight.Filter(again.data(), in.data(), c, 8);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(again[i], a[i]) << "cleared histories start afresh";
}

TEST(Iir2, SilenceStaysClearOfDenormals) {
    FilterCoefficients c{};
    Iir2::CalculateLowPassFilterCoefficients(&c, 0.01f);
    Iir2 f;
    std::vector<float> x(4096, 0.0f), y(4096);
    x[0] = 1e-30f;
    f.Filter(y.data(), x.data(), c, 4096);
    for (float v : y) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
}

class DelayLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = System::CreateInstance(&allocator, 1024);
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override {
        line.Release();
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    CountingAllocator allocator;
    System* system = nullptr;
    DelayLine line;
};

// A filter that passes what enters straight into the line and outputs the delayed sample: the
// plain delay, to see what the line hands over.
struct Tap : IFilter {
    Tap() {
        mpApplyFunc = [](IFilter*, uint32_t n, FilterOutputMode mode, uint32_t, LocationParams* at) {
            for (uint32_t i = 0; i < n; ++i) {
                at->pDelayZero[i] = at->pInput[i];
                if (mode == ADD) at->pOutput[i] += at->pDelayFull[i];
                else at->pOutput[i] = at->pDelayFull[i];
            }
        };
    }
};

TEST_F(DelayLineTest, SizingFollowsTheDelayAndTheReadSize) {
    ASSERT_TRUE(line.Init(system, 2, 1000, 2));
    EXPECT_EQ(line.mMaxDelaySamples, 1000u);
    EXPECT_EQ(line.mSize, 992u + 32u + 32u);
    EXPECT_EQ(line.mValidSamples, line.mSize);
    DelayLine small;
    ASSERT_TRUE(small.Init(system, 1, 10, 1));
    EXPECT_EQ(small.mMaxDelaySamples, 256u) << "at least the read size + 255";
    EXPECT_EQ(small.mSize, 256u + 32u + 0u);
    EXPECT_FALSE(small.ResizeNeeded(288));
    EXPECT_TRUE(small.ResizeNeeded(289));
    small.Release();
    EXPECT_EQ(small.mpBuffer, nullptr);
}

TEST_F(DelayLineTest, DelayedSamplesAreZeroUntilTheDelayHasBeenWritten) {
    ASSERT_TRUE(line.Init(system, 2, 1000, 1));
    Tap tap;
    line.SetFilter(&tap);
    std::vector<float> local(line.LocalBufferSizeFor(256));
    line.SetLocalBuffer(local.data(), uint32_t(local.size()));
    line.Reset(1000);
    std::vector<float> in(2 * 256), out(2 * 256);
    uint32_t t = 0;
    for (int block = 0; block < 12; ++block) {
        for (uint32_t i = 0; i < 256; ++i) {
            in[i] = float(t + i + 1);
            in[256 + i] = -float(t + i + 1);
        }
        ASSERT_TRUE(line.ApplyFilter(256, in.data(), out.data(), 256, OVERWRITE));
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t now = t + i;
            const float expected = now < 1000 ? 0.0f : float(now - 1000 + 1);
            ASSERT_EQ(out[i], expected) << now;
            ASSERT_EQ(out[256 + i], -expected) << now;
        }
        t += 256;
    }
    local.resize(10);
    line.SetLocalBuffer(local.data(), 10);
    EXPECT_FALSE(line.ApplyFilter(256, in.data(), out.data(), 256, OVERWRITE)) << "scratch too small";
}

TEST_F(DelayLineTest, GrowingKeepsEverySampleAtItsDelay) {
    ASSERT_TRUE(line.Init(system, 1, 300, 1));
    Tap tap;
    line.SetFilter(&tap);
    std::vector<float> local(line.LocalBufferSizeFor(64));
    line.SetLocalBuffer(local.data(), uint32_t(local.size()));
    line.Reset(300);
    std::vector<float> in(64), out(64);
    uint32_t t = 0;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b, t += 64) {
            for (uint32_t i = 0; i < 64; ++i) in[i] = float(t + i + 1);
            ASSERT_TRUE(line.ApplyFilter(64, in.data(), out.data(), 64, OVERWRITE));
            for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(out[i], t + i < 300 ? 0.0f : float(t + i - 300 + 1)) << t + i;
        }
    };
    run(3);  // 192 written: growing before the ring is full
    const uint32_t before = line.mSize;
    ASSERT_TRUE(line.ResizeNeeded(2000));
    ASSERT_TRUE(line.Resize(2000));
    EXPECT_GT(line.mSize, before);
    EXPECT_EQ(line.mMaxDelaySamples, 2000u);
    run(10);
    ASSERT_TRUE(line.Resize(5000));  // and again once the first ring had wrapped
    run(10);
    EXPECT_TRUE(line.Resize(100)) << "a smaller delay keeps the buffer";
}

TEST_F(DelayLineTest, AllPassAndCombFollowTheirDifferenceEquations) {
    constexpr uint32_t kDelay = 37, kN = 32, kBlocks = 20;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> x(kN * kBlocks);
    for (float& v : x) v = u(rng);

    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "all-pass" : "comb");
        AllPassFilter allPass;
        allPass.SetGains(0.6f, 0.9f);
        CombFilter comb;
        comb.SetGains(0.3f, 0.5f, 0.25f, 0.8f);
        IFilter* filter = which == 0 ? static_cast<IFilter*>(&allPass) : &comb;
        DelayLine d;
        ASSERT_TRUE(d.Init(system, 1, 400, filter->mReadLength));
        d.SetFilter(filter);
        std::vector<float> local(d.LocalBufferSizeFor(kN));
        d.SetLocalBuffer(local.data(), uint32_t(local.size()));
        d.Reset(kDelay);
        std::vector<float> y(x.size(), 0.5f);  // ADD on every other block
        for (uint32_t b = 0; b < kBlocks; ++b)
            ASSERT_TRUE(d.ApplyFilter(kN, x.data() + b * kN, y.data() + b * kN, 0, b % 2 ? ADD : OVERWRITE));
        d.Release();

        // The model in double precision: w before the reset is 0.
        std::vector<double> w(x.size());
        auto W = [&](int64_t i) { return i < 0 ? 0.0 : w[size_t(i)]; };
        for (int64_t n = 0; n < int64_t(x.size()); ++n) {
            double out;
            if (which == 0) {
                w[size_t(n)] = x[size_t(n)] - 0.6 * W(n - kDelay);
                out = 0.9 * (0.6 * w[size_t(n)] + W(n - kDelay));
            } else {
                w[size_t(n)] = x[size_t(n)] - 0.3 * W(n - 1) - 0.5 * W(n - kDelay + 1);
                out = 0.8 * (W(n - kDelay + 1) + 0.25 * W(n - kDelay));
            }
            if ((n / kN) % 2) out += 0.5;
            ASSERT_NEAR(y[size_t(n)], out, 1e-5) << n;
        }
    }
}

}  // namespace
}  // namespace zt::audio::core::test
