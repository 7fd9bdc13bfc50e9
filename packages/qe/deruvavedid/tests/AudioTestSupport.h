#pragma once
// Shared fixtures of the audio engine tests: a counting allocator and scriptable test plug-ins.

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "TwMalloc/ICoreAllocator.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

namespace zt::audio::core::test {

// Host heap with a count of live blocks and an optional allocation to refuse.
class CountingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 8, 0); }
    void* Alloc(size_t size, const char*, unsigned int, unsigned int align, unsigned int) override {
        if (failAfter.load() == 0) return nullptr;
        if (failAfter.load() > 0) --failAfter;
        if (align < sizeof(void*)) align = sizeof(void*);
        void* p = std::aligned_alloc(align, (size + align - 1) / align * align);
        if (p) ++live;
        return p;
    }
    void Free(void* block, size_t) override {
        if (!block) return;
        --live;
        std::free(block);
    }
    std::atomic<int> live{0};
    std::atomic<int> failAfter{-1};  // allocations still granted; -1 = all
};

// What a test plug-in does in one pass: samples it yields (-1: unavailable), and the value written.
struct Step {
    int32_t samples;
    float value = 1.0f;
};

struct TestPlugIn : PlugIn {
    explicit TestPlugIn(const PlugIn& base) : PlugIn(base) {}
    void ReleaseEvent() override { ++released; }
    void EventEvent(uint32_t eventIndex, Param* params) override {
        lastEvent = int32_t(eventIndex);
        lastEventParams = params;
        if (params) params[0].SetFloat(params[0].GetFloat() * 2.0f);
    }
    std::deque<Step> script;     // empty: 256 samples of 1.0, available
    std::vector<bool> discontinuities;
    std::vector<int32_t> requests;
    std::vector<double> times;     // the mixer's time at each process call
    std::vector<float> captured;   // channel 0 of the working buffer, last capture
    int32_t* liveCount = nullptr;
    int released = 0;
    int32_t lastEvent = -1;
    Param* lastEventParams = nullptr;
    int32_t preAnswerScale = 1;  // pre-process answer = request × scale (cut by the mixer to 256)
    ~TestPlugIn() override {
        if (liveCount) --*liveCount;
    }
};

inline Step NextStep(TestPlugIn* p) {
    if (p->script.empty()) return Step{256, 1.0f};
    Step s = p->script.front();
    p->script.pop_front();
    return s;
}

// A source: writes its step's samples of `value` into the working buffer.
inline BufferStatus SourceProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity) {
    auto* p = static_cast<TestPlugIn*>(plugIn);
    p->discontinuities.push_back(discontinuity);
    p->times.push_back(mixer->mCurrentMixTime);
    const Step s = NextStep(p);
    if (s.samples < 0) return BUFFERSTATUS_UNAVAILABLE;
    const int32_t writable = s.samples < 256 ? s.samples : 256;
    for (uint32_t c = 0; c < p->mOutputChannels; ++c)
        for (int32_t i = 0; i < writable; ++i) mixer->mpSampleBuffer[0]->Channel(c)[i] = s.value + float(i);
    mixer->mSrcNumSamples = s.samples;
    mixer->mSrcNumChannels = p->mOutputChannels;
    mixer->mSrcSampleRate = 32000.0f;
    return BUFFERSTATUS_AVAILABLE;
}

// A processor that keeps channel 0 of its input.
inline BufferStatus CaptureProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity) {
    auto* p = static_cast<TestPlugIn*>(plugIn);
    p->discontinuities.push_back(discontinuity);
    const float* in = mixer->mpSampleBuffer[0]->Channel(0);
    p->captured.assign(in, in + 256);
    return BUFFERSTATUS_AVAILABLE;
}

inline int32_t SourcePreProcess(PlugIn* plugIn, Mixer*, bool, int32_t request) {
    auto* p = static_cast<TestPlugIn*>(plugIn);
    p->requests.push_back(request);
    return request * p->preAnswerScale;
}

// A processor: records its calls and flags; with a script it answers unavailable on negative steps.
inline BufferStatus ProcessorProcess(PlugIn* plugIn, Mixer*, bool discontinuity) {
    auto* p = static_cast<TestPlugIn*>(plugIn);
    p->discontinuities.push_back(discontinuity);
    return NextStep(p).samples < 0 ? BUFFERSTATUS_UNAVAILABLE : BUFFERSTATUS_AVAILABLE;
}

inline constexpr int32_t kTestAttributeOffset = int32_t((sizeof(TestPlugIn) + 7) & ~size_t(7));
inline uint32_t TestGetSize(const PlugInConfig1*) { return uint32_t(kTestAttributeOffset + 2 * sizeof(Param)); }
inline bool TestCreate(void* memory, const Param*) {
    PlugIn::Initialize<TestPlugIn>(memory, kTestAttributeOffset);
    return true;
}
inline bool TestCreateFails(void* memory, const Param*) {
    PlugIn::Initialize<TestPlugIn>(memory, -1);
    return false;
}

inline constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

inline PlugInDescRunTime MakeDesc(uint32_t guid, uint8_t type, ProcessFn process, PreProcessFn preProcess,
                                  bool (*create)(void*, const Param*) = &TestCreate) {
    PlugInDescRunTime d{};
    d.name = "TestPlugIn";
    d.GetSize = &TestGetSize;
    d.CreateInstance = create;
    d.pPreProcess = preProcess;
    d.pProcess = process;
    d.guid = guid;
    d.plugInType = type;
    return d;
}

// An engine over a counting allocator, with a mixer; nothing may be left allocated at the end.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = System::CreateInstance(&allocator, 4096);
        ASSERT_NE(system, nullptr);
        mixer = new Mixer();
    }
    void TearDown() override {
        delete mixer;
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    CountingAllocator allocator;
    System* system = nullptr;
    Mixer* mixer = nullptr;
};

// Runs one engine pass the way the output thread does: commands, then the mix.
inline BufferStatus RunPass(System* system, Mixer* mixer) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    MixerExecuteParams params{system->mSystemTime, system->mpVoiceListNodes, 32000.0f, system->mNumActiveVoices, 0, 1};
    const BufferStatus status = mixer->Execute(&params);
    system->mSystemTime += 256.0 / 32000.0;
    system->ExecuteCommandsUnlock();
    return status;
}

// The engine at 32 kHz with the standard plug-ins registered: their defaults take the slot form
// only when registered, so plug-ins built from unregistered descriptors would read zeros.
inline void UseStandardPlugIns(System* system) {
    system->SetSampleRate(32000.0f);
    system->Lock();
    system->RegisterStandardRunTime();
    system->Unlock();
}

// Builds a voice under the system lock (its creation runs in the next pass); null when refused.
inline Voice* MakeVoice(System* system, uint8_t stage, uint8_t n, const PlugInConfig1* configs) {
    system->Lock();
    Voice* v = Voice::CreateInstanceBody(system, stage, n, configs);
    system->Unlock();
    return v;
}

// Queues the voice's release and runs the pass that performs it.
inline void ReleaseVoice(System* system, Mixer* mixer, Voice* voice) {
    system->Lock();
    voice->Release();
    system->Unlock();
    RunPass(system, mixer);
}

// An engine with every decoder registered, and a planar output buffer of channels × samples
// filled with -7 (a value no decoder writes) before each test.
class DecoderTestBase : public ::testing::Test {
protected:
    DecoderTestBase(uint8_t channels, uint16_t samples) : mChannels(channels), mSamples(samples) {}
    void SetUp() override {
        system = System::CreateInstance(&allocator, 1024);
        ASSERT_NE(system, nullptr);
        registry = system->GetDecoderRegistry();
        registry->RegisterAllDecoders();
        out.assign(size_t(mChannels) * mSamples, -7.0f);
        buffer = SampleBuffer{system, out.data(), nullptr, 0, mSamples, mChannels};
    }
    void TearDown() override {
        for (Decoder* d : decoders) d->Release();
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    Decoder* Make(uint32_t guid, uint8_t channels) {
        const DecoderDesc* desc = registry->GetDecoderHandle(guid);
        EXPECT_NE(desc, nullptr);
        Decoder* d = desc ? DecoderRegistry::DecoderFactory(desc, channels, 4, system) : nullptr;
        if (d) decoders.push_back(d);
        return d;
    }
    float At(uint32_t channel, uint32_t i) const { return out[channel * mSamples + i]; }

    const uint8_t mChannels;
    const uint16_t mSamples;
    CountingAllocator allocator;
    System* system = nullptr;
    DecoderRegistry* registry = nullptr;
    std::vector<float> out;
    SampleBuffer buffer{};
    std::vector<Decoder*> decoders;
};

// Single-frequency DFT amplitude over [from, from + n) of 16-bit samples at `rate`.
inline double Amplitude(const std::vector<int16_t>& x, size_t from, size_t n, double hz, double rate = 32000.0) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / rate;
        re += x[from + i] * std::cos(phase);
        im += x[from + i] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / double(n);
}

}  // namespace zt::audio::core::test
