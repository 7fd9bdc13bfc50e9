// The movie audio renderer on an engine whose passes the test runs by hand (commands, then the
// mix, as the output thread runs them): packets fed six a timer call from the decode callback,
// the packet player's position as the clock, the finished callback once per length and again
// after added length, pausing, and a teardown that leaves nothing allocated.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AudioTestSupport.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/movie/AudioRenderer_Ztac.h"

namespace {

using namespace zt::movie;
namespace core = zt::audio::core;

// A 440 Hz sine of `left` frames, handed out as asked.
class ToneDecoder : public IAudioDecoder {
public:
    bool Init(Qe::Allocator::ICoreAllocator*, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
    void Shutdown() override {}
    void SetStreamTapHandle(StreamHandle, int32_t) override {}
    void Decode(AudioRenderable** list) override {
        AudioRenderable& r = **list;
        const uint32_t n = std::min(left, r.mNumSamples);
        auto* out = reinterpret_cast<int16_t*>(r.mData);
        for (uint32_t i = 0; i < n; ++i, ++made)
            out[i] = int16_t(std::lround(16000.0 * std::sin(2 * std::numbers::pi * 440.0 * made / 32000.0)));
        r.mNumSamples = n;
        left -= n;
        ++calls;
    }
    uint32_t left = 0, calls = 0, made = 0;
};

void Forward(AudioRenderable** list, IAudioDecoder* decoder) { decoder->Decode(list); }
void CountEnd(void* counter) { ++*static_cast<int*>(counter); }

class AudioRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = core::System::CreateInstance(&allocator, 16384);
        ASSERT_NE(system, nullptr);
        core::test::UseStandardPlugIns(system);
        mixer = new core::Mixer();
        renderer = new AudioRenderer_Ztac(system);
    }
    void TearDown() override {
        // The teardown queues the stop, the voice's release and the packets' freeing; the next
        // pass runs them in that order.
        delete renderer;
        core::test::RunPass(system, mixer);
        delete mixer;
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0) << "packets, buffers and the voice are all given back";
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) core::test::RunPass(system, mixer);
    }
    // Passes until the position reaches `ms` (at most `limit`).
    void PlayTo(float ms, int limit = 400) {
        for (int i = 0; i < limit && renderer->GetRenderingPosition() < ms; ++i) Passes(1);
    }

    core::test::CountingAllocator allocator;
    core::System* system = nullptr;
    core::Mixer* mixer = nullptr;
    AudioRenderer_Ztac* renderer = nullptr;
    ToneDecoder decoder;
    int ended = 0;
};

TEST_F(AudioRendererTest, SixPacketsATimerCallThenTheClockIsThePlayedAudio) {
    ASSERT_TRUE(renderer->Init(&allocator, 32000, 1, 0.5f));
    EXPECT_EQ(renderer->GetRenderingPosition(), 0.0f) << "not started";
    decoder.left = 16000;  // eight packets of 1/16 s
    renderer->SetAudioDecodeCallback(&Forward, &decoder);
    renderer->SetAudioFinishedCallback(&CountEnd, &ended);
    renderer->Begin();
    Passes(1);
    EXPECT_EQ(decoder.calls, 6u) << "at most six packets a call";
    EXPECT_EQ(renderer->GetPacketsInUse(), 6u);
    Passes(1);
    // Two more packets, then a call that delivers nothing ends that call's feeding; its packet
    // stays taken until it is the oldest.
    EXPECT_EQ(decoder.calls, 9u);
    EXPECT_EQ(decoder.left, 0u);
    PlayTo(250.0f);
    EXPECT_NEAR(renderer->GetRenderingPosition(), 250.0f, 10.0f);
    EXPECT_EQ(ended, 0);
    PlayTo(600.0f, 120);
    EXPECT_NEAR(renderer->GetRenderingPosition(), 500.0f, 1.0f) << "the position stops where the audio ran out";
    EXPECT_EQ(ended, 1) << "told once the position reached the length";
    Passes(20);
    EXPECT_EQ(ended, 1) << "once per length";
}

TEST_F(AudioRendererTest, AddedLengthFeedsAgainAndTellsTheEndOnceMore) {
    ASSERT_TRUE(renderer->Init(&allocator, 32000, 1, 0.25f));
    decoder.left = 8000;
    renderer->SetAudioDecodeCallback(&Forward, &decoder);
    renderer->SetAudioFinishedCallback(&CountEnd, &ended);
    renderer->Begin();
    PlayTo(400.0f, 60);
    ASSERT_EQ(ended, 1);
    const uint32_t calls = decoder.calls;
    Passes(5);
    EXPECT_EQ(decoder.calls, calls) << "nothing is pulled once the length is played";
    // A stitched movie: more audio and more length.
    decoder.left = 8000;
    renderer->AddAudioLength(0.25f);
    EXPECT_FLOAT_EQ(renderer->GetAudioLength(), 0.5f);
    Passes(2);
    EXPECT_GT(decoder.calls, calls) << "feeding resumes";
    PlayTo(600.0f, 120);
    EXPECT_NEAR(renderer->GetRenderingPosition(), 500.0f, 1.0f);
    EXPECT_EQ(ended, 2);
}

TEST_F(AudioRendererTest, APauseHoldsTheClockAndResumeMovesItOn) {
    ASSERT_TRUE(renderer->Init(&allocator, 32000, 1, 2.0f));
    decoder.left = 64000;
    renderer->SetAudioDecodeCallback(&Forward, &decoder);
    renderer->Begin();
    PlayTo(100.0f);
    renderer->Pause();
    Passes(3);  // the rate change is a command; the block under way ends
    const float held = renderer->GetRenderingPosition();
    Passes(20);
    EXPECT_NEAR(renderer->GetRenderingPosition(), held, 0.5f);
    renderer->Resume();
    Passes(20);
    EXPECT_GT(renderer->GetRenderingPosition(), held + 100.0f);
}

TEST_F(AudioRendererTest, InitRefusesWhatCannotPlay) {
    struct Case {
        const char* what;
        uint32_t rate, channels;
    } cases[] = {{"no channels", 32000, 0}, {"seven channels", 32000, 7}, {"a rate below 16", 15, 1}};
    for (const Case& c : cases) EXPECT_FALSE(renderer->Init(&allocator, c.rate, c.channels, 1.0f)) << c.what;
    AudioRenderer_Ztac silent(nullptr);
    EXPECT_FALSE(silent.Init(&allocator, 32000, 1, 1.0f)) << "no audio engine";
    EXPECT_EQ(silent.GetRenderingPosition(), -1.0f);
    EXPECT_TRUE(AudioRenderer_Ztac::GetRendererDesc().IsFormatSupported(AUDIO_FORMAT_GUID_QEXA_BLK));
    EXPECT_FALSE(AudioRenderer_Ztac::GetRendererDesc().IsFormatSupported(AUDIO_FORMAT_GUID_UNKNOWNFORMAT));
}

}  // namespace
