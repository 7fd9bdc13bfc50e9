// The hardware player: AX voices programmed from the GC ADPCM data block, changes forwarded
// through the hardware layer, the end of a one-shot, and a voice taken away by AX.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "tools/audio/SampleWriter.h"
#include "ztcore/ConsoleAddress.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/plugins/HwPlayer.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace zt::audio::core::test {
namespace {

namespace writer = corvalo::tools::audio;
constexpr OSTime kAxFrameTicks = 182250;  // 96 samples at 32 kHz

void Frames(int n) {
    for (int i = 0; i < n; ++i) platform::os::AdvanceClock(kAxFrameTicks);
}

std::vector<uint8_t> GcAdpcmSample(uint8_t channels, uint32_t frames, bool loop, uint32_t loopStart = 0,
                                   uint32_t rate = 22050) {
    writer::SampleSource s;
    s.channels = channels;
    s.sampleRate = rate;
    for (uint32_t k = 0; k < frames; ++k)
        for (uint32_t c = 0; c < channels; ++c)
            s.interleaved.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * (c + 1) * k / rate)));
    writer::SampleHeaderDesc h;
    h.codec = writer::kCodecGcAdpcm;
    h.loop = loop;
    h.loopStart = loopStart;
    return writer::WriteSample(h, s, 0).memory;
}

// A copy in console memory, where the DSP's voices read.
const uint8_t* Place(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(uint32_t(bytes.size()) + 32, 32));
    EXPECT_NE(p, nullptr);
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

uint32_t Address(uint16_t hi, uint16_t lo) { return uint32_t(hi) << 16 | lo; }

TEST(HwPlayer, PrioritiesAndRatios) {
    struct {
        float voice;
        uint32_t ax;
    } const priorities[] = {{50, 15}, {1, 1}, {150, 31}, {100, 31}, {99, 30}, {0, 1}};
    for (const auto& p : priorities) EXPECT_EQ(HwPlayer::AxPriority(p.voice), p.ax) << p.voice;
    EXPECT_EQ(HwPlayer::SrcRatio(1.0f, 22050.0f, 32000.0f), 45158u);
    EXPECT_EQ(HwPlayer::SrcRatio(2.0f, 32000.0f, 32000.0f), 131072u);
    EXPECT_EQ(HwPlayer::SrcRatio(1.0f, 22050.0f, 0.0f), 0u);
}

TEST(HwPlayer, TheValidatorKeepsTheDataBlockInsideTheSample) {
    for (uint8_t channels : {1, 2, 5}) {
        const std::vector<uint8_t> good = GcAdpcmSample(channels, 700, channels == 2, 100);
        EXPECT_EQ(ValidateSampleFile(good.data(), uint32_t(good.size())), SampleFileCheck::kOk) << int(channels);
    }
    const std::vector<uint8_t> base = GcAdpcmSample(2, 700, true, 100);
    SampleHeader h{};
    ASSERT_TRUE(SndPlayer1::UnpackHeader(base.data(), uint32_t(base.size()), &h));
    auto put = [&](std::vector<uint8_t>& b, uint32_t field, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[h.size + field + i] = uint8_t(v >> (24 - 8 * i));
    };
    struct Case {
        const char* what;
        uint32_t field;  // offset in the block; 0: cut the file instead
        uint32_t value;
    };
    const Case cases[] = {
        {"data offset past the sample", 8, 0x10000},
        {"data offset wrapping", 8, 0xFFFFFFF0u},
        {"loop start after the end", 12, 0x100000},
        {"loop start on a frame header", 12, 16},
        {"end past the data", 16, 0x7FFFFFF2u},
        {"end on a frame header", 16, 17},
        {"channel distance past the sample", 20, 0x8000000},
        {"records cut short", 0, 24 + 40},
        {"data cut short", 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = base;
        if (c.field) put(bad, c.field, c.value);
        else bad.resize(h.size + c.value);
        EXPECT_EQ(ValidateSampleFile(bad.data(), uint32_t(bad.size())), SampleFileCheck::kBadAdpcmBlock);
    }
}

class HwPlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseStandardPlugIns(system);
        AXInit();
        platform::os::AdvanceClock(0);
        hal = WiiHal::GetInstance();
        ASSERT_NE(hal, nullptr);
        hal->mProcessHwPlugIns = 8;  // every pass a hardware frame
    }
    void TearDown() override {
        for (AXVPB* v : taken) AXFreeVoice(v);
        AXQuit();
        EngineTest::TearDown();
    }
    Voice* Make(uint8_t channels, float priority = 50.0f) {
        Param requests[1];
        requests[0].SetFloat(2.0f);
        const PlugInConfig1 configs[1] = {{requests, HwPlayer::GetPlugInDescRunTime(), channels}};
        Voice* v = MakeVoice(system, 0, 1, configs);
        if (v) v->mPriority = priority;
        return v;
    }
    float Play(Voice* v, const uint8_t* header, bool expel = false) {
        Param p[3];
        p[0].SetPointer(header);
        p[1].SetFloat(expel ? 1.0f : 0.0f);
        system->Lock();
        v->GetPlugIn(0)->EventEvent(0, p);
        system->Unlock();
        return p[2].GetFloat();
    }
    bool Over(Voice* v, float handle) {
        Param p[2];
        p[0].SetFloat(handle);
        v->GetPlugIn(0)->EventEvent(2, p);
        return p[1].GetFloat() == 1.0f;
    }
    void Release(Voice* v) { ReleaseVoice(system, mixer, v); }
    static HwPlayer* Player(Voice* v) { return static_cast<HwPlayer*>(v->GetPlugIn(0)); }
    WiiHal* hal = nullptr;
    std::vector<AXVPB*> taken;
};

TEST_F(HwPlayerTest, CreationNeedsTheHardwareLayerAndPointsTheVoiceAtItsIds) {
    Voice* v = Make(2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->mpHwContext, Player(v)->mHwId);
    for (int32_t id : Player(v)->mHwId) EXPECT_EQ(id, -1);
    Release(v);
}

TEST_F(HwPlayerTest, EveryChannelIsProgrammedFromItsRecord) {
    struct Case {
        uint8_t channels;
        bool loop;
        const float* balances0;  // the first channel's placement
    };
    const Case cases[] = {{1, false, HwPlayer::sDolbyPL2BalancesCentre},
                          {2, true, HwPlayer::sDolbyPL2BalancesLeft},
                          {5, true, HwPlayer::sDolbyPL2BalancesLeft}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channels));
        const std::vector<uint8_t> bytes = GcAdpcmSample(c.channels, 2205, c.loop, 700);
        const uint8_t* sample = Place(bytes);
        SampleHeader h{};
        ASSERT_TRUE(SndPlayer1::UnpackHeader(sample, uint32_t(bytes.size()), &h));
        GcAdpcmLayout layout{};
        ASSERT_TRUE(ReadGcAdpcmLayout(sample + h.size, uint32_t(bytes.size() - h.size), c.channels, c.loop, &layout));
        Voice* v = Make(c.channels);
        ASSERT_NE(v, nullptr);
        const float handle = Play(v, sample);
        EXPECT_EQ(handle, 1.0f);
        RunPass(system, mixer);  // play, set up before the mix, started by the mix
        HwPlayer* player = Player(v);
        EXPECT_FALSE(Over(v, handle));
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            SCOPED_TRACE(ch);
            AXVPB* ax = player->mpHwVoices[ch];
            ASSERT_NE(ax, nullptr);
            EXPECT_EQ(ax->priority, 15u);
            EXPECT_EQ(ax->pb.state, AX_PB_STATE_RUN);
            const uint32_t a = 2 * zt::core::ToConsoleAddress(sample + h.size + 8 + layout.dataOffset + ch * layout.channelDistance);
            const AXPBADDR& addr = ax->pb.addr;
            EXPECT_EQ(addr.format, AX_PB_FORMAT_ADPCM);
            EXPECT_EQ(addr.loopFlag, c.loop ? 1 : 0);
            EXPECT_EQ(Address(addr.currentAddressHi, addr.currentAddressLo), a + 2);
            EXPECT_EQ(Address(addr.loopAddressHi, addr.loopAddressLo), c.loop ? a + layout.loopStartNibble : a + 2);
            EXPECT_EQ(Address(addr.endAddressHi, addr.endAddressLo), a + layout.endNibble);
            EXPECT_EQ(Address(ax->pb.src.ratioHi, ax->pb.src.ratioLo), 45158u);
            EXPECT_EQ(ax->pb.srcSelect, AX_SRC_TYPE_LINEAR);
            tGcAdpcmChannelRecord rec;
            std::memcpy(&rec, sample + h.size + 24 + 40 * ch, sizeof rec);
            for (int k = 0; k < 16; ++k) EXPECT_EQ(ax->pb.adpcm.a[k / 2][k % 2], int16_t(rec.mCoefs[k]));
            EXPECT_EQ(ax->pb.adpcm.pred_scale, uint16_t(rec.mPredScale));
            EXPECT_EQ(ax->pb.adpcmLoop.loop_pred_scale, c.loop ? uint16_t(rec.mLoopPredScale) : 0);
            EXPECT_EQ(ax->pb.adpcmLoop.loop_yn1, c.loop ? int16_t(rec.mLoopYn1) : 0);
            const WiiMixVoice* mix = hal->MixVoice(player->mHwId[ch]);
            ASSERT_NE(mix, nullptr);
            EXPECT_EQ(mix->sampleStartAddr, int32_t(a));
        }
        const WiiMixVoice* first = hal->MixVoice(player->mHwId[0]);
        EXPECT_EQ(first->vL1, uint16_t(32767.0f * c.balances0[0]));
        EXPECT_EQ(first->vR1, uint16_t(32767.0f * c.balances0[2]));
        Release(v);
    }
}

TEST_F(HwPlayerTest, CountsWithoutAPlacementAcquireNothing) {
    for (uint8_t channels : {3, 6}) {
        SCOPED_TRACE(int(channels));
        const uint8_t* sample = Place(GcAdpcmSample(channels, 300, false));
        Voice* v = Make(channels);
        ASSERT_NE(v, nullptr);
        const float handle = Play(v, sample);
        RunPass(system, mixer);
        RunPass(system, mixer);
        HwPlayer* player = Player(v);
        const uint32_t expected = channels == 6 ? 5 : 0;  // six plays as five
        uint32_t acquired = 0;
        for (AXVPB* ax : player->mpHwVoices) acquired += ax != nullptr;
        EXPECT_EQ(acquired, expected);
        EXPECT_EQ(Over(v, handle), channels == 3) << "refused: the request is done at once";
        Release(v);
    }
}

TEST_F(HwPlayerTest, DataTheBlockDoesNotDescribeIsNeverProgrammed) {
    std::vector<uint8_t> bytes = GcAdpcmSample(1, 300, true, 100);
    SampleHeader h{};
    ASSERT_TRUE(SndPlayer1::UnpackHeader(bytes.data(), uint32_t(bytes.size()), &h));
    bytes[h.size + 12] = 0x7F;  // the loop start far past the end
    const uint8_t* sample = Place(bytes);
    Voice* v = Make(1);
    ASSERT_NE(v, nullptr);
    const float handle = Play(v, sample);
    RunPass(system, mixer);
    RunPass(system, mixer);
    EXPECT_EQ(Player(v)->mpHwVoices[0], nullptr);
    EXPECT_TRUE(Over(v, handle));
    Release(v);
}

TEST_F(HwPlayerTest, PauseZeroesGainAndPitchAndResumeSendsThemAgain) {
    const uint8_t* sample = Place(GcAdpcmSample(1, 2205, true, 0));
    Voice* v = Make(1);
    ASSERT_NE(v, nullptr);
    Play(v, sample);
    RunPass(system, mixer);
    HwPlayer* player = Player(v);
    AXVPB* ax = player->mpHwVoices[0];
    ASSERT_NE(ax, nullptr);
    const int32_t id = player->mHwId[0];
    player->mpAttribute[2].SetFloat(0.5f);  // gain
    RunPass(system, mixer);
    EXPECT_EQ(hal->MixVoice(id)->gain, 16383);

    player->mpAttribute[0].SetFloat(1.0f);
    RunPass(system, mixer);
    EXPECT_EQ(player->mPauseState, 0);
    EXPECT_EQ(hal->MixVoice(id)->gain, 0);
    EXPECT_EQ(Address(ax->pb.src.ratioHi, ax->pb.src.ratioLo), 0u);
    EXPECT_EQ(player->mCurrentRequestPitch, 0.0f);
    EXPECT_EQ(player->mCurrentRequestGain, 0.0f);
    RunPass(system, mixer);
    EXPECT_EQ(hal->MixVoice(id)->gain, 0) << "nothing sent while paused";

    player->mpAttribute[0].SetFloat(0.0f);
    RunPass(system, mixer);
    EXPECT_EQ(player->mPauseState, 1);
    EXPECT_EQ(hal->MixVoice(id)->gain, 16383) << "the gain sent again";
    EXPECT_EQ(Address(ax->pb.src.ratioHi, ax->pb.src.ratioLo), 45158u) << "the pitch sent again";
    Release(v);
}

TEST_F(HwPlayerTest, TheEndOfAOneShotComesFromTheSamplesPlayed) {
    const uint32_t frames = 2205;  // 0.1 s at 22050 Hz
    const uint8_t* sample = Place(GcAdpcmSample(1, frames, false));
    Voice* v = Make(1);
    ASSERT_NE(v, nullptr);
    const float handle = Play(v, sample);
    RunPass(system, mixer);
    HwPlayer* player = Player(v);
    ASSERT_NE(player->mpHwVoices[0], nullptr);
    Frames(10);  // 960 output samples: 661 of the sample
    RunPass(system, mixer);
    EXPECT_NEAR(double(player->mCurrentRequestSamplesPlayed), 960 * 22050.0 / 32000.0, 20.0);
    RunPass(system, mixer);
    EXPECT_NEAR(player->mpAttribute[16].GetDouble(), 0.03, 0.001) << "the position in seconds";
    EXPECT_NEAR(player->mpAttribute[17].GetDouble(), 0.1, 1e-6) << "the length";
    EXPECT_FALSE(Over(v, handle));
    Frames(40);
    RunPass(system, mixer);  // the end is seen
    RunPass(system, mixer);  // the request is removed
    RunPass(system, mixer);  // and the attributes say so
    EXPECT_TRUE(Over(v, handle));
    EXPECT_EQ(player->mpHwVoices[0], nullptr) << "the voice went back to AX";
    EXPECT_EQ(player->mpAttribute[17].GetDouble(), 0.0);
    Release(v);
}

TEST_F(HwPlayerTest, AVoiceTakenByAxExpelsTheEngineVoice) {
    const uint8_t* sample = Place(GcAdpcmSample(2, 2205, true, 0));
    Voice* v = Make(2, 50.0f);
    ASSERT_NE(v, nullptr);
    Play(v, sample);
    RunPass(system, mixer);
    ASSERT_NE(Player(v)->mpHwVoices[1], nullptr);
    const int32_t id = Player(v)->mHwId[0];
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i)
        if (AXVPB* ax = AXAcquireVoice(AX_PRIORITY_NODROP, nullptr, nullptr)) taken.push_back(ax);
    EXPECT_EQ(taken.size(), size_t(AX_MAX_VOICES));
    EXPECT_EQ(Player(v)->mpHwVoices[0], nullptr);
    EXPECT_EQ(hal->MixVoice(id)->pAxvpb, nullptr) << "the layer's record is free for the next owner";
    RunPass(system, mixer);
    EXPECT_EQ(v->mState, 2);
    EXPECT_EQ(v->mExpelReason, EXPELREASON_HWVOICEDROPPED);
    Release(v);
}

TEST_F(HwPlayerTest, StopFreesTheVoicesAndEndsEveryRequest) {
    const uint8_t* sample = Place(GcAdpcmSample(2, 2205, true, 0));
    Voice* v = Make(2);
    ASSERT_NE(v, nullptr);
    const float first = Play(v, sample);
    const float second = Play(v, sample);
    RunPass(system, mixer);
    ASSERT_NE(Player(v)->mpHwVoices[0], nullptr);
    system->Lock();
    v->GetPlugIn(0)->EventEvent(1, nullptr);
    system->Unlock();
    RunPass(system, mixer);
    RunPass(system, mixer);
    for (AXVPB* ax : Player(v)->mpHwVoices) EXPECT_EQ(ax, nullptr);
    EXPECT_TRUE(Over(v, first));
    EXPECT_TRUE(Over(v, second));
    EXPECT_EQ(Player(v)->mpAttribute[15].GetFloat(), second);
    Release(v);
}

TEST_F(HwPlayerTest, DamagedDataBlocksAreRefusedOrPlayInsideTheSample) {
    // A fixed seed: the same damage every run.
    std::mt19937 random(78);
    const std::vector<uint8_t> good = GcAdpcmSample(2, 400, true, 150);
    SampleHeader h{};
    ASSERT_TRUE(SndPlayer1::UnpackHeader(good.data(), uint32_t(good.size()), &h));
    auto* memory = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(uint32_t(good.size()), 32));
    int accepted = 0, played = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes = good;
        const int damages = 1 + int(random() % 3);
        for (int d = 0; d < damages; ++d) bytes[h.size + random() % 24] = uint8_t(random());  // the block's words
        if (random() % 4 == 0) bytes.resize(h.size + random() % (bytes.size() - h.size));
        std::memcpy(memory, bytes.data(), bytes.size());
        if (ValidateSampleFile(memory, uint32_t(bytes.size())) != SampleFileCheck::kOk) continue;
        ++accepted;
        Voice* v = Make(2);
        ASSERT_NE(v, nullptr);
        Play(v, memory);
        RunPass(system, mixer);
        const uint32_t first = 2 * zt::core::ToConsoleAddress(memory);
        const uint32_t last = first + 2 * uint32_t(bytes.size()) - 1;
        for (const AXVPB* ax : Player(v)->mpHwVoices) {
            if (!ax) continue;
            ++played;
            const AXPBADDR& a = ax->pb.addr;
            for (uint32_t address : {Address(a.currentAddressHi, a.currentAddressLo), Address(a.loopAddressHi, a.loopAddressLo),
                                     Address(a.endAddressHi, a.endAddressLo)}) {
                EXPECT_GE(address, first) << round;
                EXPECT_LE(address, last) << round;
            }
        }
        Release(v);
    }
    EXPECT_GT(accepted, 10) << "some damage leaves a block that still fits";
    EXPECT_GT(played, 0);
}

}  // namespace
}  // namespace zt::audio::core::test
