#include <gtest/gtest.h>

#include "AudioTestSupport.h"

namespace zt::audio::core::test {
namespace {

class MixerTest : public EngineTest {
protected:
    // A source, then a capturing processor.
    Voice* MakeSourceVoice(std::initializer_list<Step> script, uint8_t channels = 2) {
        PlugInConfig1 configs[2] = {{nullptr, &source, channels}, {nullptr, &capture, channels}};
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, 0, 2, configs);
        system->Unlock();
        Src(v)->script.assign(script);
        return v;
    }
    static TestPlugIn* Src(Voice* v) { return static_cast<TestPlugIn*>(v->GetPlugIn(0)); }
    static TestPlugIn* Cap(Voice* v) { return static_cast<TestPlugIn*>(v->GetPlugIn(1)); }

    PlugInDescRunTime source = MakeDesc(FourCC('T', 'S', 'r', 'c'), 0, &SourceProcess, &SourcePreProcess);
    PlugInDescRunTime capture = MakeDesc(FourCC('T', 'C', 'a', 'p'), 4, &CaptureProcess, nullptr);
    PlugInDescRunTime processor = MakeDesc(FourCC('T', 'P', 'r', 'c'), 4, &ProcessorProcess, nullptr);
};

TEST_F(MixerTest, PiecesOf100And100And56AssembleOneBlockInOrder) {
    Voice* v = MakeSourceVoice({{100, 1000.0f}, {100, 2000.0f}, {56, 3000.0f}});
    EXPECT_EQ(RunPass(system, mixer), BUFFERSTATUS_AVAILABLE);
    const std::vector<float>& out = Cap(v)->captured;
    ASSERT_EQ(out.size(), 256u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[i], 1000.0f + float(i)) << i;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[100 + i], 2000.0f + float(i)) << i;
    for (int i = 0; i < 56; ++i) ASSERT_EQ(out[200 + i], 3000.0f + float(i)) << i;
    EXPECT_EQ(Src(v)->requests, (std::vector<int32_t>{256, 156, 56}));
    const std::vector<double> times = Src(v)->times;
    ASSERT_EQ(times.size(), 3u);
    EXPECT_DOUBLE_EQ(times[0], 0.0);
    EXPECT_DOUBLE_EQ(times[1], 100.0 / 32000.0);
    EXPECT_DOUBLE_EQ(times[2], 200.0 / 32000.0);
    EXPECT_EQ(mixer->mSrcNumSamples, 256);
}

TEST_F(MixerTest, AWholeFirstStepIsUsedWhereItLies) {
    Voice* v = MakeSourceVoice({{256, 5.0f}});
    RunPass(system, mixer);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Cap(v)->captured[i], 5.0f + float(i));
}

TEST_F(MixerTest, ASourceThatStopsIsCompletedWithZeros) {
    struct Case {
        const char* name;
        std::vector<Step> script;
    };
    const Case cases[] = {
        {"unavailable after 100", {{100, 7.0f}, {-1}}},
        {"zero samples after 100", {{100, 7.0f}, {0}}},
    };
    for (const Case& c : cases) {
        Voice* v = MakeSourceVoice({});
        Src(v)->script.assign(c.script.begin(), c.script.end());
        EXPECT_EQ(RunPass(system, mixer), BUFFERSTATUS_AVAILABLE) << c.name;
        const std::vector<float>& out = Cap(v)->captured;
        ASSERT_EQ(out.size(), 256u) << c.name;
        EXPECT_EQ(out[99], 7.0f + 99.0f) << c.name;
        for (int i = 100; i < 256; ++i) ASSERT_EQ(out[i], 0.0f) << c.name << " " << i;
        system->Lock();
        v->Release();
        system->Unlock();
    }
}

TEST_F(MixerTest, ADrySourceSkipsTheChainAndFlagsTheNextBlockDiscontinuous) {
    Voice* v = MakeSourceVoice({{256}, {-1}, {256}});
    RunPass(system, mixer);
    EXPECT_EQ(Cap(v)->discontinuities, (std::vector<bool>{true}));  // a new voice starts discontinuous
    EXPECT_EQ(RunPass(system, mixer), BUFFERSTATUS_UNAVAILABLE);
    EXPECT_EQ(Cap(v)->discontinuities.size(), 1u);
    EXPECT_EQ(v->mDiscontinuityPlugIn, 0);
    RunPass(system, mixer);
    EXPECT_EQ(Cap(v)->discontinuities, (std::vector<bool>{true, true}));
    RunPass(system, mixer);
    EXPECT_EQ(Cap(v)->discontinuities, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Src(v)->discontinuities, (std::vector<bool>{false, false, false, false}));  // plug-in 0 never
}

TEST_F(MixerTest, AStepOfNoSamplesEndsThePass) {
    Voice* v = MakeSourceVoice({{0}});
    EXPECT_EQ(RunPass(system, mixer), BUFFERSTATUS_UNAVAILABLE);
    EXPECT_TRUE(Cap(v)->captured.empty());
    EXPECT_EQ(Src(v)->requests.size(), 1u);
}

TEST_F(MixerTest, AStepYieldingMoreThanAskedIsCutToTheRequest) {
    Voice* v = MakeSourceVoice({{100, 1.0f}, {300, 500.0f}, {256, 9.0f}}, 64);
    EXPECT_EQ(RunPass(system, mixer), BUFFERSTATUS_AVAILABLE);
    const std::vector<float>& out = Cap(v)->captured;
    for (int i = 0; i < 156; ++i) ASSERT_EQ(out[100 + i], 500.0f + float(i));
    EXPECT_EQ(Src(v)->times.size(), 2u);
    RunPass(system, mixer);
    EXPECT_EQ(Cap(v)->captured[0], 9.0f);  // the next pass starts from the next step
}

TEST_F(MixerTest, ADecayOf1024GivesFourSilentPassesThenStopsOrExpels) {
    for (const bool expel : {false, true}) {
        PlugInConfig1 configs[2] = {{nullptr, &processor, 1}, {nullptr, &capture, 1}};
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, 0, 2, configs);
        system->Unlock();
        static_cast<TestPlugIn*>(v->GetPlugIn(0))->script.assign(8, Step{-1});
        v->GetPlugIn(0)->SetDecay(1024.0f);
        RunPass(system, mixer);  // the creation runs first; this pass is already silent
        if (expel) v->ExpelAfterDecay();
        for (int pass = 2; pass <= 4; ++pass) RunPass(system, mixer);
        EXPECT_EQ(Cap(v)->discontinuities.size(), 4u);
        EXPECT_EQ(v->mDecayEatenSamples, 1024.0f);
        for (float s : Cap(v)->captured) ASSERT_EQ(s, 0.0f);
        RunPass(system, mixer);
        EXPECT_EQ(Cap(v)->discontinuities.size(), 4u) << expel;
        EXPECT_EQ(v->mState, expel ? 2 : 0);
        if (expel) EXPECT_EQ(v->mExpelReason, EXPELREASON_PLAYBACKOVER);
        else EXPECT_EQ(v->mDiscontinuityPlugIn, 0);
        system->Lock();
        v->Release();
        system->Unlock();
        RunPass(system, mixer);
    }
}

TEST_F(MixerTest, SwapBuffersExchangesTheFirstTwo) {
    MixerExecuteParams params{0.0, nullptr, 32000.0f, 0, 0, 1};
    mixer->Execute(&params);
    SampleBuffer* a = mixer->mpSampleBuffer[0];
    SampleBuffer* b = mixer->mpSampleBuffer[1];
    mixer->SwapBuffers();
    EXPECT_EQ(mixer->mpSampleBuffer[0], b);
    EXPECT_EQ(mixer->mpSampleBuffer[1], a);
    EXPECT_EQ(a->mMaxSamples, 256);
    EXPECT_EQ(a->mNumChannels, 64);
}

TEST_F(MixerTest, TheScratchStackGrowsDownIn128ByteStepsAndRefusesPastItsArea) {
    StackAllocator* stack = system->mpStackAllocator;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack->mpUpperLimit) % 128, 0u);
    EXPECT_EQ(uint32_t(stack->mpUpperLimit - stack->mpLowerLimit), kMixerScratchBytes);
    StackMemoryHandle first, second, refused;
    ASSERT_NE(stack->Alloc(&first, 1), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(first.pMem), stack->mpUpperLimit - 128);
    ASSERT_NE(stack->Alloc(&second, 129), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(second.pMem), stack->mpUpperLimit - 128 - 256);
    EXPECT_EQ(stack->Alloc(&refused, kMixerScratchBytes), nullptr);
    EXPECT_EQ(refused.pMem, nullptr);
    EXPECT_EQ(stack->mpTop, static_cast<uint8_t*>(second.pMem));
    stack->Free(second);
    stack->Free(first);
    EXPECT_EQ(stack->mpTop, stack->mpUpperLimit);
    StackMemoryHandle all;
    EXPECT_NE(stack->Alloc(&all, kMixerScratchBytes), nullptr);
    stack->Free(all);
}

}  // namespace
}  // namespace zt::audio::core::test
