// The frequency shifter heard through the engine: a sine through Hilbert and ComplexRingMod.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AudioTestSupport.h"
#include "tests/support/AudioBands.h"
#include "audiocore/plugins/FrequencyShift.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/Voice.h"

namespace {

namespace core = zt::audio::core;
using core::test::TestPlugIn;

// The source: channel 0 a sine of gHz at half scale, channel 1 (if any) the constant 0.25.
double gHz = 1000.0;
uint64_t gSample = 0;
core::BufferStatus SineProcess(core::PlugIn* plugIn, core::Mixer* mixer, bool) {
    for (uint32_t i = 0; i < 256; ++i) {
        mixer->mpSampleBuffer[0]->Channel(0)[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * gHz * double(gSample + i) / 32000.0));
        if (plugIn->mOutputChannels > 1) mixer->mpSampleBuffer[0]->Channel(1)[i] = 0.25f;
    }
    gSample += 256;
    mixer->mSrcNumSamples = 256;
    mixer->mSrcNumChannels = plugIn->mOutputChannels;
    mixer->mSrcSampleRate = 32000.0f;
    return core::BUFFERSTATUS_AVAILABLE;
}

// The end of the chain: keeps channels 0 and 1 of each block.
std::vector<float> gOut0, gOut1;
core::BufferStatus KeepProcess(core::PlugIn*, core::Mixer* mixer, bool) {
    const float* a = mixer->mpSampleBuffer[0]->Channel(0);
    const float* b = mixer->mpSampleBuffer[0]->Channel(1);
    gOut0.insert(gOut0.end(), a, a + 256);
    gOut1.insert(gOut1.end(), b, b + 256);
    return core::BUFFERSTATUS_AVAILABLE;
}

core::PlugInDescRunTime gSine = core::test::MakeDesc(core::test::FourCC('T', 'S', 'i', 'n'), 0, &SineProcess, nullptr);
core::PlugInDescRunTime gKeep = core::test::MakeDesc(core::test::FourCC('T', 'K', 'e', 'p'), 4, &KeepProcess, nullptr);

double Power(const std::vector<float>& x, size_t from, double hz) {
    return corvalo::test::Goertzel(x, from, from < x.size() ? x.size() - from : 0, 32000, hz);
}

class FrequencyShiftTest : public core::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        core::test::UseStandardPlugIns(system);
        system->Lock();
        core::PlugInRegistry* r = system->GetPlugInRegistry();
        r->RegisterPlugInRunTime(&gSine);
        r->RegisterPlugInRunTime(&gKeep);
        hilbert = r->RegisterPlugInRunTime(core::Hilbert::GetPlugInDescRunTime());
        ringMod = r->RegisterPlugInRunTime(core::ComplexRingMod::GetPlugInDescRunTime());
        system->Unlock();
        gOut0.clear(), gOut1.clear();
        gSample = 0;
    }
    // Source channels, then the ring modulator's input and output channels (0: no Hilbert).
    core::Voice* Build(uint8_t sourceChannels, bool withHilbert, uint8_t ringModOutputs, float shiftHz) {
        std::vector<core::PlugInConfig1> c = {{nullptr, &gSine, sourceChannels}};
        if (withHilbert) c.push_back({nullptr, hilbert, 2});
        c.push_back({nullptr, ringMod, ringModOutputs});
        c.push_back({nullptr, &gKeep, ringModOutputs});
        core::Voice* v = core::test::MakeVoice(system, 0, uint8_t(c.size()), c.data());
        EXPECT_NE(v, nullptr);
        if (!v) return nullptr;
        system->Lock();
        v->GetPlugIn(uint32_t(c.size() - 2))->SetAttribute(0, shiftHz);
        system->Unlock();
        return v;
    }
    void ReleaseVoiceOf(core::Voice* v) { core::test::ReleaseVoice(system, mixer, v); }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) core::test::RunPass(system, mixer);
    }
    const core::PlugInDescRunTime* hilbert = nullptr;
    const core::PlugInDescRunTime* ringMod = nullptr;
};

TEST_F(FrequencyShiftTest, HilbertIntoComplexRingModMovesAKilohertzSineUpByTheShiftAndKeepsOneSideband) {
    core::Voice* v = Build(1, true, 1, 200.0f);
    ASSERT_NE(v, nullptr);
    Passes(250);  // 2 s; the first 0.25 s (filter settling) is left out
    const size_t from = 8000;
    double best = 0.0, bestHz = 0.0;
    for (double hz = 1150.0; hz <= 1250.0; hz += 0.5) {
        const double p = Power(gOut0, from, hz);
        if (p > best) best = p, bestHz = hz;
    }
    EXPECT_NEAR(bestHz, 1200.0, 5.0);
    const double image = Power(gOut0, from, 800.0), original = Power(gOut0, from, 1000.0);
    EXPECT_GE(10.0 * std::log10(best / image), 20.0) << "the 800 Hz image";
    EXPECT_GE(10.0 * std::log10(best / original), 20.0) << "the original";
    ReleaseVoiceOf(v);
}

TEST_F(FrequencyShiftTest, AtZeroHertzTwoInputsGiveTheSecondAndItsNegationAndOneInputGivesSilence) {
    core::Voice* two = Build(2, false, 2, 0.0f);
    ASSERT_NE(two, nullptr);
    Passes(2);
    ASSERT_GE(gOut0.size(), 512u);
    for (size_t i = 256; i < 512; ++i) {
        ASSERT_FLOAT_EQ(gOut0[i], 0.25f) << i;
        ASSERT_FLOAT_EQ(gOut1[i], -0.25f) << i;
    }
    ReleaseVoiceOf(two);
    gOut0.clear();
    core::Voice* one = Build(1, false, 1, 0.0f);
    ASSERT_NE(one, nullptr);
    Passes(2);
    for (size_t i = 0; i < gOut0.size(); ++i) ASSERT_EQ(gOut0[i], 0.0f) << i;
    ReleaseVoiceOf(one);
}

TEST_F(FrequencyShiftTest, HilbertAlwaysGivesTwoChannelsAndAddsItsTailToTheVoice) {
    core::Voice* v = Build(1, true, 2, 0.0f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetPlugIn(1)->mOutputChannels, 2);
    EXPECT_EQ(v->GetPlugIn(1)->mDecaySamples, 450.0f);
    EXPECT_EQ(v->mDecaySamples, 450.0f);
    ReleaseVoiceOf(v);
}

}  // namespace
