// The 2D pan kernel and the software and hardware panners.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "zt/audio/core/Pan2DKernel.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/plugins/PanPlugIns.h"

namespace zt::audio::core::test {
namespace {

enum : int32_t { FL, CT, FR, RL, RR };
constexpr float kRoot2 = 0.70710678f;

// A kernel set up for five or four speakers at 45 / 135 degrees, or two.
Pan2DKernel Kernel(int32_t speakers, int32_t emitters, float angle, float distance, float size = 0.0f) {
    Pan2DKernel k;
    k.SpeakerConfig(speakers, speakers == 2 ? 90.0f : 45.0f, 135.0f);
    k.EmitterConfig(emitters, 45.0f, 135.0f, angle, distance, size, 0.0f);
    return k;
}

TEST(Pan2DKernel, PlacesASourceAsTheGeometrySays) {
    struct Case {
        const char* what;
        int32_t speakers;
        float angle, distance, centre;
        float expected[5];
    };
    const Case cases[] = {
        // Straight ahead on the circle: the front pair, half of its smaller gain moved to the centre
        // (× 2 cos 45) at centre level 0.5, then normalised.
        {"mono ahead on five speakers", 5, 0.0f, 1.0f, 0.5f, {0.5f, kRoot2, 0.5f, 0.0f, 0.0f}},
        {"ahead without centre level", 5, 0.0f, 1.0f, 0.0f, {kRoot2, 0.0f, kRoot2, 0.0f, 0.0f}},
        {"behind on the circle: the rear pair only", 5, 180.0f, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f, kRoot2, kRoot2}},
        {"at the centre on four: equal gains", 4, 0.0f, 0.0f, 1.0f, {0.5f, 0.0f, 0.5f, 0.5f, 0.5f}},
        {"on the right speaker", 4, 45.0f, 1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
        {"on the rear left speaker", 4, -135.0f, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f}},
        {"far outside the circle counts as on it", 4, -45.0f, 7.0f, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pan2DKernel k = Kernel(c.speakers, 1, c.angle, c.distance);
        PanLevels levels = {};
        k.ComputeLevels(1.0f, c.centre, 1.0f, levels);
        // A direction a float makes of a speaker's angle lies a hair inside the circle, which leaves
        // an interior share of a few 1e-4.
        for (int32_t s = 0; s < 5; ++s) EXPECT_NEAR(levels[0][s], c.expected[s], 5e-4f) << "speaker " << s;
    }
}

TEST(Pan2DKernel, StereoLevelsFollowTheSideways) {
    Pan2DKernel k = Kernel(2, 1, -90.0f, 1.0f);  // a negative pan angle is to the left: y = 1
    PanLevels levels = {};
    k.ComputeLevels(1.0f, 0.0f, 1.0f, levels);
    EXPECT_NEAR(levels[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(levels[0][1], 0.0f, 1e-6f);
    k.EmitterConfig(1, 45.0f, 135.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    k.ComputeLevels(0.5f, 0.0f, 1.0f, levels);
    EXPECT_NEAR(levels[0][0], 0.5f * kRoot2, 1e-6f) << "centred: equal power, scaled by the main level";
    EXPECT_NEAR(levels[0][1], 0.5f * kRoot2, 1e-6f);
}

TEST(Pan2DKernel, EmittersArePulledOntoTheCircleAndTheirPowerIsTheMainLevel) {
    Pan2DKernelBase::Emitter e;
    e.Set(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(e.x, 0.6f);
    EXPECT_FLOAT_EQ(e.y, 0.8f);
    EXPECT_FLOAT_EQ(e.dist, 1.0f);
    e.Set(0.3f, 0.4f);
    EXPECT_FLOAT_EQ(e.dist, 0.25f) << "the squared distance";

    // Anywhere inside or on the circle, each emitter row carries the main level × factor as power.
    for (int32_t speakers : {4, 5})
        for (int32_t emitters : {1, 2, 4, 5})
            for (float angle = -180.0f; angle < 180.0f; angle += 37.0f)
                for (float distance : {0.0f, 0.3f, 0.8f, 1.0f}) {
                    const Pan2DKernel k = Kernel(speakers, emitters, angle, distance, 0.4f);
                    PanLevels levels = {};
                    k.ComputeLevels(0.8f, 1.0f, 0.5f, levels);
                    for (int32_t row = 0; row < emitters; ++row) {
                        float power = 0.0f;
                        for (float g : levels[row]) power += g * g;
                        ASSERT_NEAR(std::sqrt(power), 0.4f, 1e-5f) << speakers << " " << emitters << " " << angle;
                    }
                }
}

TEST(Pan2DKernel, CountsWithoutALayoutPlaceNothingAndWriteNoRowPastTheFifth) {
    struct {
        PanLevels levels;
        float guard[5];
    } out;
    for (int32_t count : {3, 6, 9}) {
        SCOPED_TRACE(count);
        for (auto& row : out.levels)
            for (float& g : row) g = -7.0f;
        for (float& g : out.guard) g = -7.0f;
        Pan2DKernel k = Kernel(5, count, 30.0f, 1.0f);
        for (const auto& e : k.mEmitters) EXPECT_EQ(e.dist, 0.0f) << "unplaced emitters stay at the centre";
        k.ComputeLevels(1.0f, 1.0f, 1.0f, out.levels);
        for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(out.levels[row][0] != -7.0f, row < count) << "row " << row;
        for (float g : out.guard) EXPECT_EQ(g, -7.0f);
    }
}

// A source whose channel c is the constant c + 1.
BufferStatus ChannelSource(PlugIn* plugIn, Mixer* mixer, bool) {
    for (uint32_t c = 0; c < plugIn->mOutputChannels; ++c)
        std::fill_n(mixer->mpSampleBuffer[0]->Channel(c), 256, float(c + 1));
    mixer->mSrcNumSamples = 256;
    mixer->mSrcNumChannels = plugIn->mOutputChannels;
    mixer->mSrcSampleRate = 32000.0f;
    return BUFFERSTATUS_AVAILABLE;
}

class PanVoiceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseStandardPlugIns(system);
        source = MakeDesc(FourCC('P', 's', 'r', 'c'), 0, &ChannelSource, &SourcePreProcess);
    }
    // [source of `in` channels, panner of `out` channels].
    Voice* Make(const PlugInDescRunTime* panner, uint8_t in, uint8_t out, const Param* constructor = nullptr) {
        const PlugInConfig1 configs[2] = {{nullptr, &source, in}, {constructor, panner, out}};
        Voice* v = MakeVoice(system, 0, 2, configs);
        return v;
    }
    float Out(uint32_t c, uint32_t i = 255) const { return mixer->mpSampleBuffer[0]->Channel(c)[i]; }
    void Release(Voice* v) { ReleaseVoice(system, mixer, v); }
    PlugInDescRunTime source{};
};

TEST_F(PanVoiceTest, ConfigurationsWithoutALayoutFailCreation) {
    struct Case {
        const PlugInDescRunTime* desc;
        uint8_t in, out;
    };
    const Case refused[] = {{Pan2D1::GetPlugInDescRunTime(), 7, 2}, {Pan2D1::GetPlugInDescRunTime(), 1, 1},
                            {Pan2D1::GetPlugInDescRunTime(), 1, 3}, {Pan2D1::GetPlugInDescRunTime(), 1, 5},
                            {HwPan2D::GetPlugInDescRunTime(), 7, 4}, {HwPan2D::GetPlugInDescRunTime(), 1, 2}};
    for (const Case& c : refused) EXPECT_EQ(Make(c.desc, c.in, c.out), nullptr) << c.desc->name << " " << int(c.in) << " to " << int(c.out);
    Voice* ok = Make(Pan2D1::GetPlugInDescRunTime(), 6, 6);
    ASSERT_NE(ok, nullptr);
    Release(ok);
}

TEST_F(PanVoiceTest, FourOutputsTakeTheColumnsWithoutTheCentre) {
    struct Case {
        float angle;
        uint32_t channel;  // the one output that carries the source
    };
    const Case cases[] = {{-45.0f, 0}, {45.0f, 1}, {-135.0f, 2}, {135.0f, 3}};
    Voice* v = Make(Pan2D1::GetPlugInDescRunTime(), 1, 4);
    ASSERT_NE(v, nullptr);
    auto* pan = static_cast<Pan2D1*>(v->GetPlugIn(1));
    EXPECT_EQ(pan->mNumSpeakers, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        pan->mpAttribute[Pan2D1::kAngle].SetFloat(c.angle);
        RunPass(system, mixer);
        RunPass(system, mixer);  // past the ramp
        for (uint32_t s = 0; s < 4; ++s) EXPECT_NEAR(Out(s), s == c.channel ? 1.0f : 0.0f, 5e-4f) << "output " << s;
    }
    Release(v);
}

TEST_F(PanVoiceTest, MonoToStereoUsesNinetyDegrees) {
    Param constructor[3];
    constructor[0].SetFloat(30.0f), constructor[1].SetFloat(120.0f), constructor[2].SetFloat(0.0f);
    Voice* v = Make(Pan2D1::GetPlugInDescRunTime(), 1, 2, constructor);
    ASSERT_NE(v, nullptr);
    auto* pan = static_cast<Pan2D1*>(v->GetPlugIn(1));
    EXPECT_EQ(pan->mpAttribute[Pan2D1::kSrcFrontAngle].GetFloat(), 90.0f);
    EXPECT_EQ(pan->mpAttribute[Pan2D1::kSrcRearAngle].GetFloat(), 120.0f);
    EXPECT_FLOAT_EQ(pan->mPan2DKernel.mSpeakerFrontAngle, 3.14159265f / 2.0f);
    RunPass(system, mixer);
    EXPECT_NEAR(Out(0), kRoot2, 1e-5f);
    EXPECT_NEAR(Out(1), kRoot2, 1e-5f);
    Release(v);
}

TEST_F(PanVoiceTest, TheLfeOutputCarriesTheLfeInputOrTheSumOfTheEmitters) {
    struct Case {
        uint8_t in;
        float expected;  // output 5 at LFE level 0.5
    };
    const Case cases[] = {{6, 6.0f * 0.5f}, {2, (1.0f + 2.0f) * 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.in));
        Voice* v = Make(Pan2D1::GetPlugInDescRunTime(), c.in, 6);
        ASSERT_NE(v, nullptr);
        RunPass(system, mixer);
        v->GetPlugIn(1)->mpAttribute[Pan2D1::kLfeLevel].SetFloat(0.5f);
        RunPass(system, mixer);
        EXPECT_NEAR(Out(5, 0), 0.0f, 1e-6f) << "ramped from the old level";
        EXPECT_NEAR(Out(5, 64), c.expected, 1e-5f);
        RunPass(system, mixer);
        EXPECT_NEAR(Out(5, 0), c.expected, 1e-5f);
        Release(v);
    }
}

TEST_F(PanVoiceTest, NormalisationAndRampsOnChange) {
    Voice* v = Make(Pan2D1::GetPlugInDescRunTime(), 4, 4);
    ASSERT_NE(v, nullptr);
    auto* pan = static_cast<Pan2D1*>(v->GetPlugIn(1));
    EXPECT_FLOAT_EQ(pan->mNormalizationFactor, 0.5f) << "mode 2, four emitters";
    RunPass(system, mixer);
    const float before = Out(0);
    pan->mpAttribute[Pan2D1::kMainLevel].SetFloat(0.5f);
    RunPass(system, mixer);
    EXPECT_FLOAT_EQ(Out(0, 0), before) << "the first sample keeps the old levels";
    EXPECT_NEAR(Out(0, 64), before * 0.5f, 1e-5f) << "the new ones from sample 64";
    EXPECT_NEAR(Out(0, 32), before * 0.75f, 1e-4f);
    Release(v);
}

class HwPanTest : public PanVoiceTest {
protected:
    void SetUp() override {
        PanVoiceTest::SetUp();
        AXInit();
        hal = WiiHal::GetInstance();
        ASSERT_NE(hal, nullptr);
        const float balances[5] = {};
        const float sends[8] = {};
        for (int32_t e = 0; e < 4; ++e) {
            voices[e] = AXAcquireVoice(10, nullptr, nullptr);
            ASSERT_NE(voices[e], nullptr);
            ids[e] = hal->AddVoice(voices[e], balances, 1.0f, 1.0f, sends);
        }
    }
    void TearDown() override {
        for (AXVPB* v : voices) AXFreeVoice(v);
        AXQuit();
        PanVoiceTest::TearDown();
    }
    WiiHal* hal = nullptr;
    AXVPB* voices[4] = {};
    int32_t ids[6] = {-1, -1, -1, -1, -1, -1};
};

TEST_F(HwPanTest, RowsGoToTheEmittersVoicesOnProcessedFramesWithRearsInTheProLogicField) {
    for (uint8_t emitters : {2, 4}) {
        SCOPED_TRACE(int(emitters));
        Voice* v = Make(HwPan2D::GetPlugInDescRunTime(), emitters, 4);
        ASSERT_NE(v, nullptr);
        v->mpHwContext = ids;
        auto* pan = static_cast<HwPan2D*>(v->GetPlugIn(1));
        pan->mpAttribute[HwPan2D::kDistance].SetFloat(0.0f);  // all emitters spread from the centre
        hal->mProcessHwPlugIns = 0;
        RunPass(system, mixer);
        EXPECT_EQ(pan->mPreviousNumEmitters, 0) << "not a hardware frame";
        hal->mProcessHwPlugIns = 8;
        RunPass(system, mixer);
        ASSERT_EQ(pan->mPreviousNumEmitters, emitters);

        Pan2DKernel k;
        k.SpeakerConfig(4, 45.0f, 135.0f);
        k.EmitterConfig(emitters, 45.0f, 135.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        PanLevels expected = {};
        k.ComputeLevels(1.0f, 0.0f, emitters == 2 ? 0.7071068f : 0.5f, expected);
        if (emitters == 4) {
            const float l = expected[2][RL], r = expected[3][RR];
            expected[2][RL] = 0.87f * l, expected[2][RR] += 0.492f * l;
            expected[3][RR] = 0.87f * r, expected[3][RL] += 0.492f * r;
        }
        for (int32_t e = 0; e < emitters; ++e)
            for (int32_t s = 0; s < 5; ++s) EXPECT_NEAR(pan->mLevel[e][s], expected[e][s], 1e-6f) << e << " " << s;
        for (int32_t e = 0; e < emitters; ++e) {
            const WiiMixVoice* mix = hal->MixVoice(ids[e]);
            EXPECT_EQ(mix->vL1, uint16_t(32767.0f * expected[e][FL]));
            EXPECT_EQ(mix->vR1, uint16_t(32767.0f * expected[e][FR]));
            EXPECT_EQ(mix->vS1, uint16_t(32767.0f * expected[e][RL]));
            EXPECT_EQ(mix->vCL1, uint16_t(32767.0f * expected[e][RR]));
        }
        v->mpHwContext = nullptr;
        Release(v);
    }
}

}  // namespace
}  // namespace zt::audio::core::test
