// The software reverb and the hardware effect return.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/plugins/ReverbPlugIns.h"

namespace zt::audio::core::test {
namespace {

bool IsPrime(int32_t n) {
    if (n < 2) return false;
    for (int32_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// The first prime above `target` and above `after`.
int32_t PrimeAbove(double target, int32_t after) {
    int32_t p = std::max(int32_t(std::floor(target)) + 1, after + 1);
    while (!IsPrime(p) || !(double(p) > target)) ++p;
    return p;
}

TEST(ReverbModel1, DelaysAreRisingPrimesFromTheRoomSize) {
    EXPECT_EQ(ReverbModel1::mPrimesTo14000.front(), 2.0f);
    EXPECT_EQ(ReverbModel1::mPrimesTo14000.back(), 13999.0f);

    struct Case {
        const char* what;
        float size, rate;
        float usedSize;
        double firstDistance;
        double searchRate, scale;
    };
    const Case cases[] = {
        {"15 m at 32000 Hz", 15.0f, 32000.0f, 15.0f, 12.0, 32000.0, 1.0},
        {"90 m is clamped to 83.3", 90.0f, 32000.0f, 83.3f, 83.3 / 1.25, 32000.0, 1.0},
        {"below 2 m is clamped to 2", 0.5f, 32000.0f, 2.0f, 1.6, 32000.0, 1.0},
        {"96000 Hz: searched at 48000 and doubled", 15.0f, 96000.0f, 15.0f, 12.0, 48000.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float d[6];
        EXPECT_FLOAT_EQ(ReverbModel1::CalculateCombDistances(c.size, d), c.usedSize);
        EXPECT_NEAR(d[0], c.firstDistance, 1e-4);
        EXPECT_NEAR(d[5], 1.5 * c.firstDistance, 1e-4);
        for (int32_t k = 1; k < 5; ++k) EXPECT_NEAR(d[k], d[0] + k * (d[5] - d[0]) / 5, 1e-4);
        int32_t delays[6] = {};
        ReverbModel1::CalculateCombDelays(d, c.rate, delays);
        int32_t previous = 0;
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t prime = PrimeAbove(double(d[i]) / 344.8 * c.searchRate, previous);
            EXPECT_EQ(delays[i], int32_t(prime * c.scale)) << "comb " << i;
            previous = prime;
        }
    }
    // The figures for 15 m: the first primes above 1113.69, 1225.06, 1336.43, 1447.80, 1559.16, 1670.53.
    float d[6];
    int32_t delays[6] = {};
    ReverbModel1::CalculateCombDistances(15.0f, d);
    ReverbModel1::CalculateCombDelays(d, 32000.0f, delays);
    const int32_t expected[6] = {1117, 1229, 1361, 1451, 1567, 1693};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(delays[i], expected[i]);
}

// A mono source: silence, then one impulse of 1.0 at the first sample of the pass it is armed for.
struct ImpulseSource {
    static inline bool armed = false;
    static inline int32_t fired = 0;
    static BufferStatus Process(PlugIn*, Mixer* mixer, bool) {
        float* out = mixer->mpSampleBuffer[0]->Channel(0);
        std::fill_n(out, 256, 0.0f);
        if (armed) {
            out[0] = 1.0f;
            armed = false;
            ++fired;
        }
        mixer->mSrcNumSamples = 256;
        mixer->mSrcNumChannels = 1;
        mixer->mSrcSampleRate = 32000.0f;
        return BUFFERSTATUS_AVAILABLE;
    }
};

class ReverbTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseStandardPlugIns(system);
        system->Lock();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(ReverbModel1::GetPlugInDescRunTime());
        system->Unlock();
        source = MakeDesc(FourCC('I', 'm', 'p', 's'), 0, &ImpulseSource::Process, &SourcePreProcess);
        ImpulseSource::armed = false;
    }
    Voice* Make(uint8_t outputs, const Param* constructor = nullptr) {
        const PlugInConfig1 configs[2] = {{nullptr, &source, 1}, {constructor, ReverbModel1::GetPlugInDescRunTime(), outputs}};
        Voice* v = MakeVoice(system, 0, 2, configs);
        return v;
    }
    void Release(Voice* v) { ReleaseVoice(system, mixer, v); }
    // Passes until the reverb has its lines and decay; false if it never gets there.
    bool Settle(ReverbModel1* reverb) {
        for (int i = 0; i < 8; ++i) {
            RunPass(system, mixer);
            if (reverb->mSetupState == SETUPSTATE_COMPLETE) return true;
        }
        return false;
    }
    std::vector<float> Channel(uint32_t c) const {
        const float* p = mixer->mpSampleBuffer[0]->Channel(c);
        return std::vector<float>(p, p + 256);
    }
    PlugInDescRunTime source{};
};

// The same combs and all-passes in double precision, sample by sample.
std::vector<double> Model(const ReverbModel1& r, uint32_t allPass, size_t samples) {
    std::vector<std::vector<double>> w(6, std::vector<double>(samples, 0.0)), a(3, std::vector<double>(samples, 0.0));
    std::vector<double> out(samples, 0.0);
    auto at = [](const std::vector<double>& v, int64_t i) { return i >= 0 ? v[size_t(i)] : 0.0; };
    for (size_t n = 0; n < samples; ++n) {
        const double x = n == 0 ? 1.0 : 0.0;
        double sum = 0.0;
        for (int32_t i = 0; i < 6; ++i) {
            const double g1 = r.mCombG1Values[i], g2 = r.mCombG2Values[i];
            const int64_t d = r.mCombDelays[i];
            w[i][n] = x + g1 * at(w[i], int64_t(n) - 1) + g2 * at(w[i], int64_t(n) - d);
            sum += (at(w[i], int64_t(n) - d) - g1 * at(w[i], int64_t(n) - d - 1)) / 6.0;
        }
        const double g = r.mAllPassGains[allPass], scale = r.mPerAllPassScaleFactor;
        const double delayed = at(a[allPass], int64_t(n) - r.mAllPassDelays[allPass]);
        a[allPass][n] = sum - g * delayed;
        out[n] = scale * (g * a[allPass][n] + delayed);
    }
    return out;
}

TEST_F(ReverbTest, TheImpulseResponseIsThatOfTheCombsAndAllPasses) {
    for (uint8_t outputs : {1, 2}) {
        SCOPED_TRACE(int(outputs));
        Voice* v = Make(outputs);
        ASSERT_NE(v, nullptr);
        auto* reverb = static_cast<ReverbModel1*>(v->GetPlugIn(1));
        reverb->mpAttribute[0].SetFloat(2.0f);  // reverb time
        ASSERT_TRUE(Settle(reverb));
        EXPECT_EQ(reverb->mNumAllpasses, outputs == 1 ? 1 : 2);
        ImpulseSource::armed = true;
        const size_t blocks = 24;  // over 6000 samples: several trips round every comb
        std::vector<std::vector<float>> heard(outputs);
        for (size_t b = 0; b < blocks; ++b) {
            RunPass(system, mixer);
            for (uint32_t c = 0; c < outputs; ++c) {
                const std::vector<float> block = Channel(c);
                heard[c].insert(heard[c].end(), block.begin(), block.end());
            }
        }
        double peak = 0.0;
        for (uint32_t c = 0; c < outputs; ++c) {
            const std::vector<double> model = Model(*reverb, c, heard[c].size());
            double worst = 0.0;
            for (size_t i = 0; i < model.size(); ++i) {
                worst = std::max(worst, std::fabs(model[i] - heard[c][i]));
                peak = std::max(peak, std::fabs(model[i]));
            }
            EXPECT_LT(worst, 1e-5) << "channel " << c;
        }
        EXPECT_GT(peak, 0.01) << "the response is not silence";
        Release(v);
    }
}

TEST_F(ReverbTest, OutputChannelsAndSilenceWhenOff) {
    Voice* v = Make(6);
    ASSERT_NE(v, nullptr);
    auto* reverb = static_cast<ReverbModel1*>(v->GetPlugIn(1));
    reverb->mpAttribute[0].SetFloat(3.0f);
    reverb->mpAttribute[1].SetFloat(90.0f);
    ASSERT_TRUE(Settle(reverb));
    EXPECT_FLOAT_EQ(reverb->mpAttribute[1].GetFloat(), 83.3f) << "the space size is written back clamped";
    EXPECT_NEAR(reverb->mCombDistances[5], 1.5 * 83.3 / 1.25, 1e-3);
    ImpulseSource::armed = true;
    double energy[6] = {};
    for (int b = 0; b < 48; ++b) {  // past the longest comb's first echo, 9000 samples at 83.3 m
        RunPass(system, mixer);
        for (uint32_t c = 0; c < 6; ++c)
            for (float s : Channel(c)) energy[c] += double(s) * s;
        EXPECT_EQ(Channel(0), Channel(3)) << "channels 0 and 3 share an all-pass";
        EXPECT_EQ(Channel(2), Channel(4));
        for (float s : Channel(5)) ASSERT_EQ(s, 0.0f) << "channel 5 is silent";
    }
    for (uint32_t c = 0; c < 5; ++c) EXPECT_GT(energy[c], 0.0) << c;
    EXPECT_NE(Channel(0), Channel(1));

    reverb->mpAttribute[0].SetFloat(0.0f);
    ImpulseSource::armed = true;
    for (int b = 0; b < 3; ++b) {
        RunPass(system, mixer);
        for (uint32_t c = 0; c < 6; ++c)
            for (float s : Channel(c)) ASSERT_EQ(s, 0.0f) << "reverb time 0 is silence on every channel";
    }
    EXPECT_EQ(reverb->mSetupState, SETUPSTATE_INITIALIZE);
    EXPECT_EQ(reverb->mCombDelayLine[0].mWrittenSamples, 0u) << "the timer cleared the lines";
    Release(v);
}

TEST_F(ReverbTest, LinesWithoutBuffersAreNeverFilteredThrough) {
    // No constructor parameters: the lines start empty, and one allocation of the timer's
    // configuration is refused.
    Voice* v = Make(2);
    ASSERT_NE(v, nullptr);
    auto* reverb = static_cast<ReverbModel1*>(v->GetPlugIn(1));
    EXPECT_EQ(reverb->mCombDelayLine[0].mpBuffer, nullptr);
    reverb->mpAttribute[0].SetFloat(2.0f);
    ImpulseSource::armed = true;
    RunPass(system, mixer);  // configured on the processing side, silence
    allocator.failAfter = 2;  // the third comb line's buffer is refused
    for (int b = 0; b < 4; ++b) {
        RunPass(system, mixer);
        EXPECT_FALSE(reverb->LinesReady());
        for (uint32_t c = 0; c < 2; ++c)
            for (float s : Channel(c)) ASSERT_EQ(s, 0.0f);
    }
    EXPECT_EQ(reverb->mSetupState, SETUPSTATE_CONFIGMODEL_TIMERSIDE) << "tried again every frame";
    allocator.failAfter = -1;
    ASSERT_TRUE(Settle(reverb));
    EXPECT_TRUE(reverb->LinesReady());
    Release(v);
}

TEST_F(ReverbTest, AttributesOutOfRangeKeepTheDecayFinite) {
    struct Case {
        const char* what;
        float time, brightness;
    };
    const Case cases[] = {{"time 1e30", 1e30f, 1.0f},
                          {"brightness 1e30", 5.0f, 1e30f},
                          {"both NaN", std::nanf(""), std::nanf("")},
                          {"time 100, brightness 0", 100.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Param constructor[1];
        constructor[0].SetFloat(80.0f);
        Voice* v = Make(2, constructor);
        ASSERT_NE(v, nullptr);
        auto* reverb = static_cast<ReverbModel1*>(v->GetPlugIn(1));
        reverb->mpAttribute[0].SetFloat(c.time);
        reverb->mpAttribute[2].SetFloat(c.brightness);
        if (std::isnan(c.time)) {
            RunPass(system, mixer);
            EXPECT_EQ(reverb->mSetupState, SETUPSTATE_INITIALIZE) << "an unreadable time is off";
        } else {
            ASSERT_TRUE(Settle(reverb));
            EXPECT_TRUE(std::isfinite(v->mDecaySamples));
            EXPECT_GT(v->mDecaySamples, 0.0f);
            for (float g2 : reverb->mCombG2Values) EXPECT_LT(g2, 1.0f);
        }
        Release(v);
    }
}

TEST_F(ReverbTest, TheFxReturnReadsItsBusRingAndClampsTheBus) {
    AXInit();
    WiiHal* hal = WiiHal::GetInstance();
    ASSERT_NE(hal, nullptr);
    WiiFxBuffer* fx = hal->mpWiiFxBuffer;
    ASSERT_NE(fx, nullptr);
    struct Case {
        float bus;
        uint32_t ring;
    };
    const Case cases[] = {{0.0f, 0}, {5.4f, 5}, {6.6f, 7}, {12.0f, 7}, {-3.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        Param constructor[1];
        constructor[0].SetFloat(c.bus);
        const PlugInConfig1 configs[1] = {{constructor, HwFxReturn::GetPlugInDescRunTime(), 1}};
        Voice* v = MakeVoice(system, 0, 1, configs);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(static_cast<HwFxReturn*>(v->GetPlugIn(0))->mFxBus, c.ring);
        // Three frames are 288 samples: one pass's worth. Ring r holds 100 (r + 1) + its sample index.
        std::vector<int32_t> frame(96);
        for (int f = 0; f < 3; ++f) {
            for (uint32_t ring = 0; ring < 8; ++ring) {
                for (uint32_t i = 0; i < 96; ++i) frame[i] = int32_t(100 * (ring + 1) + f * 96 + i);
                fx->Write(frame.data(), ring);
            }
            fx->UpdateWrite();
        }
        RunPass(system, mixer);
        const float* out = mixer->mpSampleBuffer[0]->Channel(0);
        EXPECT_FLOAT_EQ(out[0], float(100 * (c.ring + 1)) / 32767.0f);
        EXPECT_FLOAT_EQ(out[255], float(100 * (c.ring + 1) + 255) / 32767.0f);
        system->Lock();
        v->Release();
        system->Unlock();
        RunPass(system, mixer);
        fx->mNumSamplesBuffered = 0;  // empty rings for the next case
        fx->mReadIndex = fx->mWriteIndex = 0;
    }
    AXQuit();
}

}  // namespace
}  // namespace zt::audio::core::test
