#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "AudioTestSupport.h"
#include "SndPlayer1TestSupport.h"
#include "GrainPlayer/AudBoard.h"
#include "tools/audio/GrainWriter.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"

namespace Vyk::Audio {
namespace {

namespace core = zt::audio::core;
namespace writer = corvalo::tools::audio;
using core::test::CountingAllocator;

// An engine whose passes run the grain player's timer every 8 ms, and an 8 s recording.
class AudBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = core::System::CreateInstance(&allocator, 1 << 18);
        ASSERT_NE(system, nullptr);
        mixer = new core::Mixer();
        core::test::UseStandardPlugIns(system);
        system->Lock();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->Unlock();
        system->mTimerManager.mTimerPeriod = 256.0f / 32000.0f;
        data = writer::WriteGrainData(writer::SweptNoise(400, 2000, 8.0, 0.5), 2048);
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override {
        board.reset();
        core::test::RunPass(system, mixer);
        delete mixer;
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    AudBoard& Make() {
        board = std::make_unique<AudBoard>(system);
        EXPECT_EQ(board->Initialize(nullptr, data.data(), uint32_t(data.size())), AudBoard::eGrainData::kOk);
        return *board;
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) core::test::RunPass(system, mixer);
    }
    CountingAllocator allocator;
    core::System* system = nullptr;
    core::Mixer* mixer = nullptr;
    std::vector<uint8_t> data;
    std::unique_ptr<AudBoard> board;
};

TEST_F(AudBoardTest, GrainDataIsCheckedBeforeAnythingIsKept) {
    auto with = [&](auto change) {
        std::vector<uint8_t> d = data;
        change(d);
        return d;
    };
    auto word = [](std::vector<uint8_t>& d, size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b) d[at + b] = uint8_t(v >> (24 - 8 * b));
    };
    writer::SampleSource stereo;
    stereo.channels = 2;
    stereo.interleaved.assign(2000, 0.1f);
    std::vector<uint8_t> stereoBlock = data;  // the mono block's table, a stereo sample behind it
    {
        writer::SampleHeaderDesc h;
        h.channels = 2;
        h.formatVersion = 0;
        const writer::SampleFile f = writer::WriteSample(h, stereo, 512);
        const uint32_t offset = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        stereoBlock.resize(offset);
        stereoBlock.insert(stereoBlock.end(), f.memory.begin(), f.memory.end());
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        uint32_t size;
        AudBoard::eGrainData expected;
    } cases[] = {
        {"whole", data, uint32_t(data.size()), AudBoard::eGrainData::kOk},
        {"cut to its two words", data, 8, AudBoard::eGrainData::kBadOffset},
        {"cut inside the words", data, 7, AudBoard::eGrainData::kTooShort},
        {"cut inside the sample", data, uint32_t(data.size() - 100), AudBoard::eGrainData::kBadSample},
        {"offset into the words", with([&](auto& d) { word(d, 0, 4); }), uint32_t(data.size()), AudBoard::eGrainData::kBadOffset},
        {"offset negative", with([&](auto& d) { word(d, 0, 0x80000000u); }), uint32_t(data.size()), AudBoard::eGrainData::kBadOffset},
        {"offset past the block", with([&](auto& d) { word(d, 0, uint32_t(data.size())); }), uint32_t(data.size()),
         AudBoard::eGrainData::kBadOffset},
        {"length NaN", with([&](auto& d) { word(d, 4, 0x7FC00000u); }), uint32_t(data.size()), AudBoard::eGrainData::kBadLength},
        {"length 0", with([&](auto& d) { word(d, 4, 0); }), uint32_t(data.size()), AudBoard::eGrainData::kBadLength},
        {"stereo", stereoBlock, uint32_t(stereoBlock.size()), AudBoard::eGrainData::kNotMono},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudBoard b(system);
        EXPECT_EQ(b.Initialize(nullptr, c.block.data(), c.size), c.expected);
        EXPECT_EQ(b.IsInitialized(), c.expected == AudBoard::eGrainData::kOk);
        b.Start();  // refused data: nothing starts
        EXPECT_EQ(b.CountVoices(), c.expected == AudBoard::eGrainData::kOk ? 1 : 0);
        b.Destroy();
        Passes(1);
    }
    AudBoard none(system);
    EXPECT_EQ(none.Initialize(nullptr, nullptr, 100), AudBoard::eGrainData::kNoData);
}

TEST_F(AudBoardTest, TheWindowFollowsTheIntensityAndHoldsSevenGrains) {
    AudBoard& b = Make();
    EXPECT_FLOAT_EQ(b.mFileLength, 8.0f);
    struct Case {
        float intensity, windowStart;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        b.mParams.Intensity = c.intensity;
        float starts[AudBoard::kMaxCandidates];
        ASSERT_EQ(b.CollectCandidates(starts), 7);
        for (int i = 0; i < 7; ++i) EXPECT_NEAR(starts[i], c.windowStart + 0.52f * float(i), 1e-4f);
        EXPECT_LE(starts[6] + 0.52f, c.windowStart + 4.0f + 1e-4f);
        const float first = b.GetNextGrainOffset();  // nothing used yet: anywhere in the window
        EXPECT_GE(first, c.windowStart - 1e-4f);
        EXPECT_LE(first, c.windowStart + 6 * 0.52f + 1e-4f);
        b.Destroy();
        ASSERT_EQ(b.Initialize(nullptr, data.data(), uint32_t(data.size())), AudBoard::eGrainData::kOk);
    }
}

TEST_F(AudBoardTest, ChoicesAvoidRecentGrainsAndNeverRepeatTheLastAfterAReset) {
    AudBoard& b = Make();
    b.mParams.Intensity = 0.25f;
    std::set<int> window;
    float last = -1.0f;
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        const float s = b.GetNextGrainOffset();
        EXPECT_NE(s, last);
        const int key = int(s * 100.0f + 0.5f);
        // The new grain overlaps no other remembered one (after a reset: the kept last grain).
        int records = 0;
        for (int r = b.mStartUsedList, n = 0; r >= 0 && n < 16; r = b.mGrainUsagePattern[r].Next, ++n, ++records) {
            if (r == b.mLastUsed) continue;
            const AudBoard::GrainDescription& g = b.mGrainUsagePattern[r];
            EXPECT_TRUE(g.End <= s + 1e-4f || g.Start >= s + 0.52f - 1e-4f) << g.Start << " " << g.End;
        }
        EXPECT_LE(records, 8);  // the stretch before the recording and seven grains at most
        // The used list stays sorted by start.
        float prev = -10.0f;
        for (int r = b.mStartUsedList, n = 0; r >= 0 && n < 16; r = b.mGrainUsagePattern[r].Next, ++n) {
            EXPECT_GE(b.mGrainUsagePattern[r].Start, prev);
            prev = b.mGrainUsagePattern[r].Start;
        }
        window.insert(key);
        last = s;
    }
    EXPECT_EQ(window.size(), 7u);  // every position of the window comes up
}

TEST_F(AudBoardTest, AWindowWithNoHoleBesideTheKeptGrainEndsAtTheWindowStart) {
    AudBoard& b = Make();
    b.mGrainParams.WindowSize = 1.1f;  // two grain positions, but the kept one sits between them
    b.mParams.Intensity = 0.5f;
    const float w0 = 0.5f * (8.0f - 1.1f);
    for (int i = 0; i < AudBoard::kNumUsageRecords; ++i) b.mGrainUsagePattern[i] = {-1.0f, -1.0f, -1};
    b.mGrainUsagePattern[15] = {w0 + 0.3f, w0 + 0.82f, -1};
    b.mStartUsedList = 15;
    b.mLastUsed = 15;
    b.mStartOfUnusedList = -1;
    EXPECT_FLOAT_EQ(b.GetNextGrainOffset(), w0);
    EXPECT_EQ(b.mStartUsedList, 0);
    EXPECT_FLOAT_EQ(b.mGrainUsagePattern[0].Start, w0 + 0.3f);
}

// Frames until the second grain starts (the first begins to fade out).
int FramesToSecondGrain(AudBoard& b, core::System* system, core::Mixer* mixer) {
    for (int f = 1; f < 1000; ++f) {
        core::test::RunPass(system, mixer);
        if (b.mLastCreated == 1) return f;
    }
    return -1;
}

TEST_F(AudBoardTest, GrainsAlternateAndAPitchOfTwoHalvesTheSustain) {
    struct Case {
        float pitch;
        int frames;  // fade-in 0.01 s, then the sustain at pitch × real time, 8 ms frames
    } cases[] = {{1.0f, 65}, {2.0f, 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        AudBoard& b = Make();
        AudBoard::UpdateParams p;
        p.Pitch = c.pitch;
        b.Update(p);
        EXPECT_FLOAT_EQ(b.mParams.Volume, 3.0f);
        b.Start();
        EXPECT_EQ(b.CountVoices(), 1);
        EXPECT_EQ(FramesToSecondGrain(b, system, mixer), c.frames);
        EXPECT_EQ(b.CountVoices(), 2);  // the crossfade
        EXPECT_EQ(b.mSamples[0].eEnvelopeState, AudBoard::kFadingOut);
        EXPECT_EQ(b.mSamples[1].eEnvelopeState, AudBoard::kFadingIn);
        Passes(3);
        EXPECT_EQ(b.CountVoices(), 1);  // the old grain gone after its fade
        board.reset();
        Passes(1);
    }
}

TEST_F(AudBoardTest, AnIntensityChangeBeyondTheDriftCrossfadesIntoTheNewWindow) {
    struct Case {
        float to;
        bool crossfades;
        float from;
    } cases[] = {{0.05f, false, 0.0f}, {0.06f, true, 0.0f}, {0.44f, true, 0.5f}, {0.46f, false, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        AudBoard& b = Make();
        AudBoard::UpdateParams p;
        p.Intensity = c.from;
        b.Update(p);
        b.Start();
        Passes(5);
        p.Intensity = c.to;
        b.Update(p);
        Passes(1);
        EXPECT_EQ(b.mLastCreated, c.crossfades ? 1 : 0);
        EXPECT_EQ(b.mSamples[0].eEnvelopeState, c.crossfades ? AudBoard::kFadingOut : AudBoard::kSustaining);
        if (c.crossfades) {
            const float w0 = c.to * 4.0f;
            EXPECT_GE(b.mSamples[1].mStartTime, w0 - 1e-4f);
            EXPECT_LE(b.mSamples[1].mStartTime, w0 + 4.0f - 0.52f + 1e-4f);
            EXPECT_FLOAT_EQ(b.mSamples[1].mIntensity, c.to);
        }
        board.reset();
        Passes(1);
    }
}

TEST_F(AudBoardTest, DebugPlaybackEndsAfterOneGrain) {
    AudBoard& b = Make();
    b.Start();
    b.IsDebugPLayback = 1;
    Passes(70);
    EXPECT_EQ(b.mLastCreated, 0);
    EXPECT_EQ(b.CountVoices(), 0);
    Passes(100);
    EXPECT_EQ(b.CountVoices(), 0);
}

TEST_F(AudBoardTest, DestroyReleasesTheVoicesAndTheTimer) {
    AudBoard& b = Make();
    b.Start();
    Passes(2);
    b.Destroy();
    EXPECT_FALSE(b.IsInitialized());
    EXPECT_EQ(b.CountVoices(), 0);
    Passes(10);  // no timer calls a destroyed player
    EXPECT_EQ(b.CountVoices(), 0);
    EXPECT_EQ(b.mTimerHandle.mpManager, nullptr);
}

// What the grains play: a recording whose value steps up every 0.13 s (a quarter grain), sent
// into a sub-mix whose voice records it. A grain at position 0.52 k plays step 4 k for its first
// 130 ms, at the level the volume (taken three times over) gives.
TEST_F(AudBoardTest, AGrainPlaysTheRecordingFromItsPositionAtThreeTimesTheVolume) {
    writer::SampleSource stairs;
    stairs.sampleRate = 16000;
    for (int i = 0; i < 16000 * 8; ++i) stairs.interleaved.push_back(0.001f * float(1 + i / 2080));  // 2080 = 0.13 s
    data = writer::WriteGrainData(stairs, 2048);
    core::PlugInDescRunTime recorderDesc =
        core::test::MakeDesc(core::test::FourCC('R', 'e', 'c', '0'), 4, &core::test::RecorderProcess, nullptr, &core::test::RecorderCreate);
    recorderDesc.GetSize = &core::test::RecorderSize;
    core::Param name[1];
    name[0].SetPString("GrainBus");
    const core::PlugInConfig1 bus[2] = {{name, core::SubMix::GetPlugInDescRunTime(), 1}, {nullptr, &recorderDesc, 0}};
    core::Voice* busVoice = core::test::MakeVoice(system, 2, 2, bus);
    ASSERT_NE(busVoice, nullptr);
    busVoice->mDecaySamples = 1e9f;
    Passes(1);
    auto* recorder = static_cast<core::test::Recorder*>(busVoice->GetPlugIn(1));
    struct Case {
        float volume, level;
    } cases[] = {{1.0f / 3.0f, 1.0f}, {0.5f / 3.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        board = std::make_unique<AudBoard>(system);
        ASSERT_EQ(board->Initialize(busVoice->GetPlugIn(0), data.data(), uint32_t(data.size())), AudBoard::eGrainData::kOk);
        AudBoard::UpdateParams p;
        p.Volume = c.volume;
        board->Update(p);
        board->Start();
        recorder->channels.clear();
        Passes(8);  // about 60 ms into the grain, past its 10 ms fade-in
        const int32_t step = int32_t(board->mSamples[0].mStartTime / 0.13f + 0.5f);
        ASSERT_EQ(step % 4, 0) << board->mSamples[0].mStartTime;
        ASSERT_EQ(recorder->channels.size(), 1u);
        const std::vector<float>& out = recorder->channels[0];
        ASSERT_GE(out.size(), 8u * 256u);
        EXPECT_NEAR(out[7 * 256 + 128], c.level * 0.001f * float(1 + step), 1e-4f);
        board.reset();
        Passes(2);
    }
    core::test::ReleaseVoice(system, mixer, busVoice);
}

}  // namespace
}  // namespace Vyk::Audio
