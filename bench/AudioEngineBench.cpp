// The audio engine's pass: commands and the mix for 1 to 256 test voices, the command buffer's
// throughput, and the sample kernels' fast and plain paths.

#include <benchmark/benchmark.h>

#include "AudioBenchSupport.h"

#include <cmath>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/plugins/Dac.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
#include "platform/os/Host.h"
#include "tools/audio/SampleWriter.h"

namespace {

using namespace zt::audio::core;

using corvalo::bench::audio::kPassSeconds;

alignas(16) float gBus[2][256];

// A stereo source writing a ramp, and a send that adds its input into a shared bus.
struct BenchPlugIn : PlugIn {
    explicit BenchPlugIn(const PlugIn& base) : PlugIn(base) {}
    float phase = 0.0f;
};

BufferStatus SourceProcess(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* p = static_cast<BenchPlugIn*>(plugIn);
    for (uint32_t c = 0; c < 2; ++c) {
        float* out = mixer->mpSampleBuffer[0]->Channel(c);
        for (int i = 0; i < 256; ++i) out[i] = p->phase + 0.001f * float(i);
    }
    p->phase = std::fmod(p->phase + 0.25f, 1.0f);
    mixer->mSrcNumSamples = 256;
    mixer->mSrcNumChannels = 2;
    mixer->mSrcSampleRate = 32000.0f;
    return BUFFERSTATUS_AVAILABLE;
}

int32_t SourcePreProcess(PlugIn*, Mixer*, bool, int32_t request) { return request; }

BufferStatus SendProcess(PlugIn* plugIn, Mixer* mixer, bool) {
    const float gain = plugIn->mpAttribute[0].GetFloat();
    for (uint32_t c = 0; c < 2; ++c) MixWithGain(gBus[c], mixer->mpSampleBuffer[0]->Channel(c), 256, gain);
    return BUFFERSTATUS_AVAILABLE;
}

constexpr int32_t kAttributeOffset = int32_t((sizeof(BenchPlugIn) + 7) & ~size_t(7));
uint32_t GetSize(const PlugInConfig1*) { return uint32_t(kAttributeOffset + sizeof(Param)); }
bool Create(void* memory, const Param*) {
    PlugIn::Initialize<BenchPlugIn>(memory, kAttributeOffset);
    return true;
}

ParameterDescRunTime gGainAttribute[1] = {{1, PARAMETERTYPE_FLOAT32, Param::Tagged(PARAMETERTYPE_FLOAT32, 0x3F000000), 0, 1, nullptr}};

PlugInDescRunTime MakeDesc(uint8_t type, ProcessFn process, PreProcessFn preProcess, uint8_t attributes) {
    PlugInDescRunTime d{};
    d.name = "BenchPlugIn";
    d.GetSize = &GetSize;
    d.CreateInstance = &Create;
    d.pPreProcess = preProcess;
    d.pProcess = process;
    d.pParameterDescRunTime = gGainAttribute;
    d.plugInType = type;
    d.numAttributes = attributes;
    return d;
}

PlugInDescRunTime gSource = MakeDesc(0, &SourceProcess, &SourcePreProcess, 0);
PlugInDescRunTime gSend = MakeDesc(4, &SendProcess, nullptr, 1);

// One pass as the output thread runs it: the commands, then the mix.
using corvalo::bench::audio::MixPass;

struct Engine {
    explicit Engine(int voices) {
        system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 64 * 1024);
        system->SetSampleRate(32000.0f);
        mixer = new Mixer();
        const PlugInConfig1 configs[2] = {{nullptr, &gSource, 2}, {nullptr, &gSend, 2}};
        system->Lock();
        for (int i = 0; i < voices; ++i) list.push_back(Voice::CreateInstanceBody(system, 0, 2, configs));
        system->Unlock();
        Pass();
    }
    ~Engine() {
        delete mixer;
        system->Release();
    }
    void Pass() { MixPass(system, mixer); }
    System* system;
    Mixer* mixer;
    std::vector<Voice*> list;
};

void BM_MixPass(benchmark::State& state) {
    const int voices = int(state.range(0));
    Engine engine(voices);
    for (auto _ : state) engine.Pass();
    const double passes = double(state.iterations());
    // Output seconds per wall second, and voices × output milliseconds per wall millisecond.
    state.counters["output/wall"] = benchmark::Counter(passes * kPassSeconds, benchmark::Counter::kIsRate);
    state.counters["voice_ms/wall_ms"] = benchmark::Counter(passes * kPassSeconds * voices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixPass)->Arg(1)->Arg(16)->Arg(96)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_CommandRecords(benchmark::State& state) {
    Engine engine(96);
    int64_t records = 0;
    for (auto _ : state) {
        engine.system->Lock();
        for (Voice* v : engine.list) {
            v->SetPriority(50.0f);
            v->GetPlugIn(1)->SetAttribute(0, 0.5f);
            v->GetPlugIn(1)->SetAttribute(0, 0.25f);
            v->SetPriority(60.0f);
        }
        engine.system->Unlock();
        records += int64_t(engine.list.size()) * 4;
        engine.system->ExecuteCommands();
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.counters["high_water_bytes"] = double(engine.system->mCommandBufferHighWater);
}
BENCHMARK(BM_CommandRecords)->Unit(benchmark::kMicrosecond);

// Arg 0: aligned (16 at a time); arg 1: one float off alignment (the plain loop).
void BM_MixWithGain(benchmark::State& state) {
    alignas(16) static float dst[272], src[272];
    const int offset = int(state.range(0));
    for (auto _ : state) {
        MixWithGain(dst + offset, src + offset, 256, 0.5f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MixWithGain)->Arg(0)->Arg(1);

void BM_ReChannelGainWrite2To6(benchmark::State& state) {
    alignas(16) static float in[2][256], out[6][256];
    const float* src[2] = {in[0], in[1]};
    float* dst[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
    for (auto _ : state) {
        ReChannelGainWrite(dst, src, 0.8f, 6, 2, 256);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ReChannelGainWrite2To6);

// Software sample players, each looping a stereo 16-bit sample from memory.
void BM_SndPlayer1Pass(benchmark::State& state) {
    const int voices = int(state.range(0));
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 64 * 1024);
    system->SetSampleRate(32000.0f);
    Mixer* mixer = new Mixer();
    corvalo::tools::audio::SampleSource tone;
    tone.channels = 2;
    for (int k = 0; k < 32000; ++k) tone.interleaved.insert(tone.interleaved.end(), {std::sin(float(k) * 0.05f) * 0.5f, 0.25f});
    corvalo::tools::audio::SampleHeaderDesc header;
    header.loop = true;
    const std::vector<uint8_t> sample = corvalo::tools::audio::WriteSample(header, tone, 4096).memory;
    system->Lock();
    system->GetDecoderRegistry()->RegisterAllDecoders();
    const PlugInConfig1 config{nullptr, SndPlayer1::GetPlugInDescRunTime(), 2};
    std::vector<Voice*> list;
    for (int i = 0; i < voices; ++i) list.push_back(Voice::CreateInstanceBody(system, 0, 1, &config));
    system->Unlock();
    auto pass = [&] { MixPass(system, mixer); };
    pass();
    system->Lock();
    for (Voice* v : list) {
        Param p[7];
        SndPlayer1::SetPlayParams(p, sample.data());
        v->GetPlugIn(0)->EventEvent(0, p);
    }
    system->Unlock();
    for (auto _ : state) pass();
    const double passes = double(state.iterations());
    state.counters["voice_ms/wall_ms"] = benchmark::Counter(passes * kPassSeconds * voices, benchmark::Counter::kIsRate);
    delete mixer;
    system->Release();
}
BENCHMARK(BM_SndPlayer1Pass)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

// The output's pass in offline mode: the commands, the mix and the fold into the rings, for a
// mastering voice of a four-channel source and the output plug-in.
void BM_DacOfflinePass(benchmark::State& state) {
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 64 * 1024);
    system->mCpuLoadLimit = 100.0f;
    const PlugInConfig1 configs[2] = {{nullptr, &gSource, 4}, {nullptr, Dac::GetPlugInDescRunTime(), 0}};
    system->Lock();
    Voice* master = Voice::CreateInstanceBody(system, 0, 2, configs);
    Param mode[1];
    mode[0].SetFloat(1.0f);
    master->GetPlugIn(1)->EventEvent(4, mode);
    system->Unlock();
    for (int i = 0; i < 4; ++i) platform::os::AdvanceClock(182250);  // the thread runs the start
    for (auto _ : state) master->GetPlugIn(1)->EventEvent(6, nullptr);
    const double passes = double(state.iterations());
    state.counters["output/wall"] = benchmark::Counter(passes * kPassSeconds, benchmark::Counter::kIsRate);
    system->Lock();
    master->Release();
    system->Unlock();
    master->GetPlugIn(1)->EventEvent(6, nullptr);
    system->Release();
}
BENCHMARK(BM_DacOfflinePass)->Unit(benchmark::kMicrosecond);

}  // namespace
