#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "zt/audio/core/WiiHal.h"

namespace zt::audio::core::test {
namespace {

class WiiHalTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AXInit();
        hal = WiiHal::GetInstance();
        ASSERT_NE(hal, nullptr);
        voice = AXAcquireVoice(16, nullptr, nullptr);
        ASSERT_NE(voice, nullptr);
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
    }
    void TearDown() override {
        AXFreeVoice(voice);
        AXQuit();
        EngineTest::TearDown();
    }
    int32_t Add(const float* balances, float gain = 1.0f, float dry = 1.0f, const float* sends = kNoSends) {
        return hal->AddVoice(voice, balances, gain, dry, sends);
    }
    void RunUpdate() {  // the hardware timer fires every sixth frame
        for (uint32_t i = 0; i < WiiHal::kUpdateFrames; ++i) hal->ExecuteTimers();
    }
    static constexpr float kNoSends[8] = {};
    WiiHal* hal = nullptr;
    AXVPB* voice = nullptr;
};

TEST_F(WiiHalTest, AddingAVoiceWritesItsLevelsAtOnce) {
    const float balances[5] = {0.5f, 0.9f, 0.25f, 0.0f, 1.0f};
    const float sends[8] = {0, 0, 0, 0, 0.5f, 0, 0, 0};
    voice->sync = 0;
    const int32_t index = Add(balances, 0.5f, 0.5f, sends);
    ASSERT_EQ(index, int32_t(voice->index));
    EXPECT_EQ(voice->pb.ve.currentVolume, 16383);
    EXPECT_EQ(voice->pb.mix.vL, uint16_t(int32_t(16383.0f * 0.5f)));
    EXPECT_EQ(voice->pb.mix.vR, uint16_t(int32_t(8191.0f * 0.5f))) << "balance 2 is the right output";
    EXPECT_EQ(voice->pb.mix.vS, 0);
    EXPECT_EQ(voice->pb.mix.vAuxCL, uint16_t(int32_t(32767.0f * 0.5f)));
    EXPECT_EQ(voice->pb.mix.vAuxBL, 16383) << "sends are not scaled by the dry level";
    EXPECT_EQ(voice->pb.mixerCtrl, AX_MIXER_CTRL_L | AX_MIXER_CTRL_R | AX_MIXER_CTRL_C_L | AX_MIXER_CTRL_B_L | AX_MIXER_CTRL_DPL2);
    EXPECT_EQ(voice->sync, 0x112u);
    EXPECT_EQ(Add(balances), -1) << "the record is in use";
}

TEST_F(WiiHalTest, ChangesRampOverSixFramesThenSettle) {
    const float start[5] = {1.0f, 0, 0, 0, 0};
    ASSERT_GE(Add(start), 0);
    const int32_t index = int32_t(voice->index);

    struct Step {
        const char* what;
        float left;   // new left balance, or < 0 for no change
        float send0;  // new bus-A-left send, or < 0
        uint16_t level;
        int16_t delta;
        bool written;
    };
    const Step steps[] = {
        {"pan change starts a ramp", 0.5f, -1, 32767, int16_t((16383 - 32767) / 576), true},
        {"ramp ends at the target", -1, -1, 16383, 0, true},
        {"nothing changed: no write", -1, -1, 16383, 0, false},
        {"same balances again: no write", 0.5f, -1, 16383, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.left >= 0) {
            const float b[5] = {s.left, 0, 0, 0, 0};
            hal->SetPan(index, b);
        }
        voice->sync = 0;
        RunUpdate();
        EXPECT_EQ(voice->sync != 0, s.written);
        if (s.written) {
            EXPECT_EQ(voice->pb.mix.vL, s.level);
            EXPECT_EQ(voice->pb.mix.vDeltaL, s.delta);
            EXPECT_EQ((voice->pb.mixerCtrl & AX_MIXER_CTRL_DELTA) != 0, s.delta != 0);
        }
    }

    hal->SetWet(index, 1.0f, 0);
    RunUpdate();
    EXPECT_EQ(voice->pb.mix.vDeltaAuxAL, 32767 / 576);
    EXPECT_NE(voice->pb.mixerCtrl & AX_MIXER_CTRL_A_DELTA, 0u);
    RunUpdate();
    EXPECT_EQ(voice->pb.mix.vAuxAL, 32767);
    EXPECT_EQ(voice->pb.mix.vDeltaAuxAL, 0);
}

TEST_F(WiiHalTest, TwoDryChangesBeforeAnUpdateRampFromTheFirstToTheSecond) {
    const float balances[5] = {1.0f, 0, 0, 0, 0};
    ASSERT_GE(Add(balances), 0);
    const int32_t index = int32_t(voice->index);
    hal->SetDry(index, 0.5f);
    hal->SetDry(index, 0.25f);
    const WiiMixVoice* v = hal->MixVoice(index);
    EXPECT_FLOAT_EQ(v->dry, 0.5f) << "the unfinished first target became the current level";
    RunUpdate();
    EXPECT_EQ(voice->pb.mix.vL, uint16_t(int32_t(32767.0f * 0.5f)));
    EXPECT_EQ(voice->pb.mix.vDeltaL, int16_t((32767.0f * 0.25f - 32767.0f * 0.5f) / 576.0f));
    hal->SetDry(index, 0.1f);  // mid-ramp: the current level jumps to the unfinished target
    EXPECT_FLOAT_EQ(v->dry, 0.25f);
    RunUpdate();
    EXPECT_EQ(voice->pb.mix.vL, uint16_t(int32_t(32767.0f * 0.25f)));
}

TEST_F(WiiHalTest, SamplesPlayedCountsFourteenSamplesPerSixteenNibbles) {
    const float balances[5] = {1.0f, 0, 0, 0, 0};
    ASSERT_GE(Add(balances), 0);
    const int32_t index = int32_t(voice->index);
    hal->SetSampleStartAddr(index, 0x1000);
    AXSetVoiceCurrentAddr(voice, 0x1000 + 32);
    AXSetVoiceEndAddr(voice, 0x1000 + 160);
    bool done = true;
    EXPECT_EQ(hal->SamplesPlayed(index, &done), 28);
    EXPECT_FALSE(done);
    AXSetVoiceState(voice, AX_PB_STATE_STOP);
    EXPECT_EQ(hal->SamplesPlayed(index, &done), 140) << "a stopped voice counts to its end";
    EXPECT_TRUE(done);
    EXPECT_EQ(hal->SamplesPlayed(96, &done), 0);
    hal->RemoveVoice(index);
    EXPECT_EQ(hal->SamplesPlayed(index, &done), 0) << "a free record";
}

TEST_F(WiiHalTest, EffectRingsHoldEightFramesAndDropTheOldest256) {
    WiiFxBuffer* fx = hal->mpWiiFxBuffer;
    ASSERT_NE(fx, nullptr);
    std::vector<int32_t> frame(96);
    const int32_t expectedCounts[9] = {96, 192, 288, 384, 480, 576, 672, 768, 608};
    for (int f = 0; f < 9; ++f) {
        for (int i = 0; i < 96; ++i) frame[size_t(i)] = f * 96 + i;
        fx->Write(frame.data(), 5);
        fx->UpdateWrite();
        EXPECT_EQ(fx->NumSamplesBuffered(), expectedCounts[f]) << "frame " << f;
    }
    std::vector<float> out(256, -1.0f);
    ASSERT_TRUE(fx->Read(out.data(), 5, 256));
    EXPECT_FLOAT_EQ(out[0], 256.0f / 32767.0f) << "the oldest 256 were dropped";
    EXPECT_FLOAT_EQ(out[255], 511.0f / 32767.0f);
    fx->UpdateRead();
    fx->UpdateRead();
    EXPECT_EQ(fx->NumSamplesBuffered(), 96);
    out.assign(256, -1.0f);
    EXPECT_FALSE(fx->Read(out.data(), 5, 256)) << "short: nothing is read";
    EXPECT_EQ(out[0], -1.0f);
    fx->UpdateRead();
    EXPECT_EQ(fx->NumSamplesBuffered(), 96) << "fewer than 256 are never released";
}

TEST_F(WiiHalTest, ASecondCreationReturnsTheInstance) {
    EXPECT_EQ(WiiHal::CreateInstance(system), hal);
    EXPECT_EQ(WiiHal::CreateInstance(nullptr), nullptr);
}

}  // namespace
}  // namespace zt::audio::core::test
