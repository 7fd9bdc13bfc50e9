#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSInterrupts.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/plugins/Dac.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
#include "zt/audio/core/Decoder.h"
#include "tools/audio/SampleWriter.h"
#include "tools/cli/HostFiles.h"

namespace zt::audio::core::test {
namespace {

constexpr OSTime kAxFrameTicks = 182250;  // 96 samples at 32 kHz

// A four-channel source of constant levels, one per channel.
struct LevelSource : PlugIn {
    explicit LevelSource(const PlugIn& base) : PlugIn(base) {}
    static inline float levels[4] = {0.5f, -0.25f, 0.125f, 0.375f};
};
uint32_t LevelGetSize(const PlugInConfig1*) { return sizeof(LevelSource); }
bool LevelCreate(void* memory, const Param*) {
    PlugIn::Initialize<LevelSource>(memory, -1);
    return true;
}
int32_t LevelPreProcess(PlugIn*, Mixer*, bool, int32_t request) { return request; }
BufferStatus LevelProcess(PlugIn*, Mixer* mixer, bool) {
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t i = 0; i < 256; ++i) mixer->mpSampleBuffer[0]->Channel(c)[i] = LevelSource::levels[c];
    mixer->mSrcNumSamples = 256;
    mixer->mSrcNumChannels = 4;
    mixer->mSrcSampleRate = 32000.0f;
    return BUFFERSTATUS_AVAILABLE;
}

struct Played {
    std::vector<int16_t> samples;  // stereo, left then right
};
void Collect(const int16_t* samples, uint32_t frames, void* context) {
    auto* played = static_cast<Played*>(context);
    played->samples.insert(played->samples.end(), samples, samples + 2 * frames);
}

class DacTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = System::CreateInstance(&allocator, 16384);
        ASSERT_NE(system, nullptr);
        system->mCpuLoadLimit = 100.0f;  // no culling by host cost: runs must not depend on it
        source = PlugInDescRunTime{};
        source.name = "LevelSource";
        source.GetSize = &LevelGetSize;
        source.CreateInstance = &LevelCreate;
        source.pPreProcess = &LevelPreProcess;
        source.pProcess = &LevelProcess;
        source.plugInType = 0;
        platform::ax::SetOutputSink(&Collect, &played);
    }
    void TearDown() override {
        if (voice) ReleaseOutput();
        platform::ax::SetOutputSink(nullptr, nullptr);
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    Voice* MakeOutput(const PlugInDescRunTime* input = nullptr, const Param* inputParams = nullptr) {
        const PlugInConfig1 configs[2] = {{inputParams, input ? input : &source, 4},
                                          {nullptr, Dac::GetPlugInDescRunTime(), 0}};
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, 0, 2, configs);
        system->Unlock();
        return v;
    }
    Dac* Output() const { return static_cast<Dac*>(voice->GetPlugIn(1)); }
    void Event(uint32_t index, Param* params = nullptr) {
        system->Lock();
        Output()->EventEvent(index, params);
        system->Unlock();
    }
    void StartMode(float mode) {
        Param p;
        p.SetFloat(mode);
        Event(4, &p);
    }
    // Runs `body` as the platform's interrupt thread runs a frame callback, and waits until it
    // and whatever thread it woke are done.
    static void AsInterrupt(const std::function<void()>& body) {
        platform::os::RaiseInterrupt([](void* f) { (*static_cast<const std::function<void()>*>(f))(); },
                                     const_cast<std::function<void()>*>(&body));
        platform::os::AdvanceClock(0);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::os::AdvanceClock(kAxFrameTicks);
    }
    void ReleaseOutput() {
        system->Lock();
        voice->Release();
        system->Unlock();
        if (Dac::GetProcessingMode() == Dac::PROCESSINGMODE_OFFLINE) {
            Output()->EventEvent(6, nullptr);  // the game's frame call runs the release
        } else {
            for (int i = 0; i < 40 && AXIsInit(); ++i) Frames(1);
        }
        EXPECT_FALSE(AXIsInit()) << "the output was released";
        voice = nullptr;
    }
    // What the rings hold for the source's levels: folded, clipped, × 32767 toward zero.
    static std::vector<int16_t> FoldedLevels() {
        const float* l = LevelSource::levels;
        const float folded[4] = {l[0], l[1], 0.87f * l[2] + 0.492f * l[3], 0.87f * l[3] + 0.492f * l[2]};
        std::vector<int16_t> out(4);
        for (int c = 0; c < 4; ++c) FloatsTo16(&out[size_t(c)], &folded[c], 1);
        return out;
    }

public:
    // Plays `sample` in real time for a third of a second into a WAV file; returns its bytes.
    std::vector<uint8_t> RunHeard(const std::vector<uint8_t>& sample, const std::string& path) {
        system->Lock();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->Unlock();
        Param requests[1];
        requests[0].SetFloat(1.0f);
        voice = MakeOutput(SndPlayer1::GetPlugInDescRunTime(), requests);
        if (!voice) return {};
        EXPECT_TRUE(platform::ax::StartAudioDump(path));
        Frames(2);
        Event(3);
        Param p[7];
        SndPlayer1::SetPlayParams(p, sample.data());
        system->Lock();
        voice->GetPlugIn(0)->EventEvent(0, p);
        system->Unlock();
        Frames(120);
        ReleaseOutput();
        platform::ax::StopAudioDump();
        std::vector<uint8_t> bytes;
        corvalo::tools::ReadHostFile(path, bytes);
        return bytes;
    }
    // A fresh engine for a second run inside one test.
    void SetUpAgain() {
        system->Release();
        system = System::CreateInstance(&allocator, 16384);
        ASSERT_NE(system, nullptr);
        system->mCpuLoadLimit = 100.0f;
    }

protected:
    CountingAllocator allocator;
    System* system = nullptr;
    PlugInDescRunTime source{};
    Voice* voice = nullptr;
    Played played;
};

TEST_F(DacTest, CreationSetsUpTheHardwareAndAnswersQueriesAtOnce) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(AXIsInit());
    EXPECT_EQ(AXGetMode(), AX_MODE_DPL2);
    EXPECT_FLOAT_EQ(Output()->mpAttribute[0].GetFloat(), 5.0f);
    EXPECT_FLOAT_EQ(system->mSampleRate, 32000.0f);
    EXPECT_NE(*system->mpDeRuvavEdidThreadId, nullptr);
    struct Query {
        float mode;
        float supported;
        const char* name;
    } queries[] = {{5, 1.0f, "Dolby Pro Logic II"}, {3, 0.0f, "5.1"}, {0, 0.0f, "Mono"}};
    for (const Query& q : queries) {
        Param p[3];
        p[0].SetFloat(q.mode);
        Output()->EventEvent(0, p);
        EXPECT_FLOAT_EQ(p[1].GetFloat(), q.supported);
        EXPECT_STREQ(p[2].GetPString(), q.name);
    }
}

TEST_F(DacTest, EveryRateRequestLandsOnTheOneUsableRate) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    for (float rate : {48000.0f, 22050.0f}) {
        Param p;
        p.SetFloat(rate);
        Event(2, &p);
        Frames(2);
        EXPECT_FLOAT_EQ(Output()->mpAttribute[1].GetFloat(), 32000.0f) << rate;
    }
}

TEST_F(DacTest, RealTimeOutputPlaysTheFoldedFrameThroughTheMatrix) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);  // the voice's creation runs on the output thread
    Event(3);
    Frames(40);
    const std::vector<int16_t> ring = FoldedLevels();
    const int16_t lt = int16_t(ring[0] - ring[2]);
    const int16_t rt = int16_t(ring[1] + ring[3]);
    ASSERT_GE(played.samples.size(), 2u * 96 * 30);
    size_t firstSound = played.samples.size();
    for (size_t i = 0; i < played.samples.size(); i += 2)
        if (played.samples[i] != 0) {
            firstSound = i;
            break;
        }
    ASSERT_LT(firstSound, played.samples.size());
    for (size_t i = firstSound; i < played.samples.size(); i += 2) {
        ASSERT_EQ(played.samples[i], lt) << "sample " << i / 2;
        ASSERT_EQ(played.samples[i + 1], rt) << "sample " << i / 2;
    }
    const uint32_t mixed = Output()->NumSamplesMixed();
    EXPECT_LT(mixed, 512u) << "never more than 511 buffered";
    EXPECT_GE(system->mSystemTime, 20 * 96 / 32000.0) << "one pass per 256 samples played";
}

TEST_F(DacTest, AStartWhileRunningChangesNothing) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);
    Event(3);
    Frames(8);
    played.samples.clear();
    Event(3);
    StartMode(1);  // a restart would empty the rings and leave a gap of silence
    Frames(20);
    EXPECT_EQ(Dac::GetProcessingMode(), Dac::PROCESSINGMODE_REALTIME);
    const std::vector<int16_t> ring = FoldedLevels();
    ASSERT_FALSE(played.samples.empty());
    for (size_t i = 0; i < played.samples.size(); i += 2) ASSERT_EQ(played.samples[i], int16_t(ring[0] - ring[2])) << i;
}

TEST_F(DacTest, AnUnderrunPlaysSilenceAndKeepsTheCount) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);
    std::vector<int32_t> block(4 * 96, 1234);
    uint32_t after = 0;
    AsInterrupt([&] {
        Output()->mWiiDacInfo->numSamplesMixed = 95;
        Dac::WiiAuxBCallback(block.data(), Output());
        after = Output()->mWiiDacInfo->numSamplesMixed;
        Output()->mWiiDacInfo->numSamplesMixed = 0;
    });
    for (int32_t s : block) ASSERT_EQ(s, 0);
    EXPECT_EQ(after, 95u);
    EXPECT_EQ(Output()->ReadIndex(), 0);
}

TEST_F(DacTest, ReadsAndWritesSplitAtTheRingsEnd) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);  // stopped: the thread runs commands only, so the test may drive the rings
    Dac* dac = Output();
    Mixer* mixer = dac->mpMixer;
    SampleBuffer records[3];
    for (uint32_t b = 0; b < 3; ++b)
        mixer->mpSampleBuffer[b] = SampleBuffer::CreateInstance(64, 0, 256, &records[b], mixer->mBuffer[b], system);
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t i = 0; i < 256; ++i) mixer->mpSampleBuffer[0]->Channel(c)[i] = float(i) / 32767.0f;
    AsInterrupt([&] {
    dac->mWiiDownMixBufWriteIndex = 384;
    Dac::Process(dac, mixer, false);
    EXPECT_EQ(dac->WriteIndex(), 128);
    EXPECT_EQ(dac->Ring(0)[384], 0);
    EXPECT_EQ(dac->Ring(0)[511], 127);
    EXPECT_EQ(dac->Ring(0)[0], 128);
    EXPECT_EQ(dac->Ring(1)[127], 255);

    dac->mWiiDownMixBufReadIndex = 480;
    dac->mWiiDacInfo->numSamplesMixed = 200;
    std::vector<int32_t> block(4 * 96);
    Dac::WiiAuxBCallback(block.data(), dac);
    EXPECT_EQ(block[0], dac->Ring(0)[480]);
    EXPECT_EQ(block[31], dac->Ring(0)[511]);
    EXPECT_EQ(block[32], 128) << "the last 64 come from the ring's start";
    EXPECT_EQ(block[95], dac->Ring(0)[63]);
    EXPECT_EQ(dac->ReadIndex(), 64);
    EXPECT_EQ(dac->mWiiDacInfo->numSamplesMixed, 104u);
    dac->mWiiDacInfo->numSamplesMixed = 0;
    dac->mWiiDownMixBufReadIndex = dac->mWiiDownMixBufWriteIndex = 0;
    });
}

TEST_F(DacTest, OfflineFramesLeaveTheMasteredFrameInTheRings) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);
    StartMode(1);
    Frames(2);
    ASSERT_EQ(Dac::GetProcessingMode(), Dac::PROCESSINGMODE_OFFLINE);
    const std::vector<int16_t> expected = FoldedLevels();
    const double before = system->mSystemTime;
    for (int frame = 0; frame < 3; ++frame) {
        Output()->EventEvent(6, nullptr);
        EXPECT_EQ(Output()->NumSamplesMixed(), 0u);
        const uint16_t end = Output()->WriteIndex() == 0 ? 512 : Output()->WriteIndex();
        for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(Output()->Ring(c)[end - 1], expected[c]) << c;
    }
    EXPECT_NEAR(system->mSystemTime - before, 3 * 256.0 / 32000.0, 1e-6);
    played.samples.clear();
    Frames(4);
    for (int16_t s : played.samples) ASSERT_EQ(s, 0) << "offline mode plays silence";
}

TEST_F(DacTest, OfflineFrameRequestsOutsideOfflineModeReturnAtOnce) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);
    const double before = system->mSystemTime;
    Output()->EventEvent(6, nullptr);  // stopped: the thread holds the lock; this must not wait
    Event(3);
    Frames(4);
    Output()->EventEvent(6, nullptr);  // real time: likewise
    SUCCEED() << before;
}

TEST_F(DacTest, AReleaseInOfflineModeEndsTheThreadFirst) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    Frames(2);
    StartMode(1);
    Frames(2);
    Output()->EventEvent(6, nullptr);
    ReleaseOutput();  // runs on this thread, inside the frame call
    Frames(4);        // frames after the release find no callback and no thread
    EXPECT_EQ(*system->mpDeRuvavEdidThreadId, nullptr);
}

TEST_F(DacTest, ASecondOutputIsRefused) {
    voice = MakeOutput();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(MakeOutput(), nullptr);
    EXPECT_TRUE(AXIsInit()) << "the refused one undid nothing of the first";
    Frames(2);
    Event(3);
    Frames(10);
    EXPECT_GT(system->mSystemTime, 0.0) << "the first still mixes";
}

TEST_F(DacTest, AFailedCreationUndoesOnlyWhatItDid) {
    // Refuse each allocation in turn from the voice's own: the voice, the mixer, the rings.
    for (int grant = 0; grant < 3; ++grant) {
        SCOPED_TRACE(grant);
        const int before = allocator.live.load();
        allocator.failAfter = grant;
        Voice* v = MakeOutput();
        allocator.failAfter = -1;
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(allocator.live.load(), before);
        EXPECT_FALSE(AXIsInit());
        EXPECT_EQ(*system->mpDeRuvavEdidThreadId, nullptr);
    }
    voice = MakeOutput();
    EXPECT_NE(voice, nullptr) << "a later creation works";
}

// Amplitude of the `hz` component of `signal` (a whole number of periods long).
double Amplitude(const std::vector<double>& signal, double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double phase = 2.0 * M_PI * hz * double(i) / 32000.0;
        re += signal[i] * std::cos(phase);
        im += signal[i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(signal.size());
}

// A four-channel sample through the player and the output, heard as the WAV the DMA plays: the
// left channel's tone in Lt, the right surround's in Rt (0.87) and Lt (-0.492).
std::vector<uint8_t> HearFourChannels(DacTest& t, const std::string& path) {
    namespace writer = corvalo::tools::audio;
    writer::SampleSource tone;
    tone.channels = 4;
    for (uint32_t k = 0; k < 16000; ++k) {
        const double time = double(k) / 32000.0;
        tone.interleaved.insert(tone.interleaved.end(), {float(0.25 * std::sin(2 * M_PI * 1000 * time)), 0.0f, 0.0f,
                                                         float(0.25 * std::sin(2 * M_PI * 500 * time))});
    }
    const writer::SampleFile file = writer::WriteSample({}, tone, 4096);
    return t.RunHeard(file.memory, path);
}

TEST_F(DacTest, AFourChannelSampleIsHeardThroughTheProLogicMatrix) {
    // Paths of this process: test binaries of other builds on the machine share the folder.
    const std::string pid = std::to_string(::getpid());
    const std::string first = ::testing::TempDir() + "/heard-1-" + pid + ".wav";
    const std::string second = ::testing::TempDir() + "/heard-2-" + pid + ".wav";
    const std::vector<uint8_t> wav = HearFourChannels(*this, first);
    ASSERT_GT(wav.size(), 44u + 4 * (2000 + 6400));
    std::vector<double> lt, rt;
    for (size_t i = 44 + 4 * 2000; i + 4 <= wav.size() && lt.size() < 6400; i += 4) {
        lt.push_back(double(int16_t(uint16_t(wav[i] | wav[i + 1] << 8))));
        rt.push_back(double(int16_t(uint16_t(wav[i + 2] | wav[i + 3] << 8))));
    }
    ASSERT_EQ(lt.size(), 6400u);
    const double full = 0.25 * 32767.0;
    EXPECT_NEAR(Amplitude(lt, 1000), full, full * 0.01);
    EXPECT_NEAR(Amplitude(lt, 500), 0.492 * full, full * 0.01);
    EXPECT_NEAR(Amplitude(rt, 500), 0.87 * full, full * 0.01);
    EXPECT_LT(Amplitude(rt, 1000), full * 0.01) << "the left channel stays out of Rt";
    voice = nullptr;
    SetUpAgain();
    EXPECT_EQ(HearFourChannels(*this, second), wav) << "a second run gives the same bytes";
    voice = nullptr;
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST_F(DacTest, NoFramePlaysWhileASlowOutputThreadStarts) {
    // A loaded host may run the new thread later than the clock waits for a busy one; a frame
    // played meanwhile would move everything after it, so two runs would not sound the same.
    played.samples.clear();
    platform::os::SetThreadStartLag(60000);
    voice = MakeOutput();
    platform::os::SetThreadStartLag(0);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(played.samples.empty()) << played.samples.size() / 2 << " samples played during creation";
    Frames(1);
    EXPECT_EQ(played.samples.size(), 2u * 96) << "the first frame comes with the first step";
}

}  // namespace
}  // namespace zt::audio::core::test
