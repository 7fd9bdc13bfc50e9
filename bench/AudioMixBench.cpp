// The board's bus as BoardSubmix.ptc builds it through the patch runtime [SubMix, HighPassIir2,
// LowPassIir2, Hilbert, ComplexRingMod, Gain, Send, Pan2D1, Send], fed by one player
// (BM_BoardSubmixChain): "frame_us" is the microseconds of a 256-sample frame, "of_8ms" that
// time over the frame's 8 ms.
//
// The standard chain [SndPlayer1, Rechannel, Resample, HighPassIir2, LowPassIir2, Gain, Pan2D1,
// Send] at 1, 16 and 96 voices with one ReverbModel1 voice a pass (BM_StandardChain), and the
// reverb voice alone (BM_ReverbVoice).
//
// The small plug-ins in a voice chain: 1, 16 and 96 players of a looping P6B0 or Xas1 sample,
// each through Pause, Rechannel, Resample, both filters (set to cut), Gain and a Send, into a
// 4-channel "Master" sub-mix and its fader. "output/wall" is seconds of output one wall second
// mixes; "voice_ms/wall_ms" the same times the voices.

#include <benchmark/benchmark.h>

#include "AudioBenchSupport.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ztaudiocontroller/DeRuvavEdidVoice.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "tests/support/ConsoleHeap.h"
#include "tools/audio/PtcWriter.h"
#include "tools/audio/SampleWriter.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/Iir2PlugIns.h"
#include "zt/audio/core/plugins/PanPlugIns.h"
#include "zt/audio/core/plugins/ReverbPlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace {

using namespace zt::audio::core;
namespace writer = corvalo::tools::audio;

using corvalo::bench::audio::kPassSeconds;

using corvalo::bench::audio::MixPass;

void BM_PlugInChain(benchmark::State& state) {
    const int voices = int(state.range(0));
    const bool xas = state.range(1) != 0;
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 256 * 1024);
    system->SetSampleRate(32000.0f);
    Mixer* mixer = new Mixer();
    writer::SampleSource tone;
    tone.sampleRate = 22050;
    for (int k = 0; k < 22050; ++k) tone.interleaved.push_back(0.5f * std::sin(float(k) * 0.125f));
    writer::SampleHeaderDesc header;
    header.loop = true;
    header.codec = xas ? writer::kCodecXas1 : writer::kCodecP6B0;
    const std::vector<uint8_t> sample = writer::WriteSample(header, tone, 4096).memory;

    system->Lock();
    system->RegisterStandardRunTime();
    system->GetDecoderRegistry()->RegisterAllDecoders();
    system->GetPlugInRegistry()->RegisterPlugInRunTime(GainFader::GetPlugInDescRunTime());
    system->GetPlugInRegistry()->RegisterPlugInRunTime(Pause::GetPlugInDescRunTime());
    Param name[1];
    name[0].SetPString("Master");
    const PlugInConfig1 bus[2] = {{name, SubMix::GetPlugInDescRunTime(), 4}, {nullptr, GainFader::GetPlugInDescRunTime(), 4}};
    std::vector<Voice*> list = {Voice::CreateInstanceBody(system, 1, 2, bus)};
    Param requests[1];
    requests[0].SetFloat(1.0f);
    const PlugInConfig1 chain[8] = {
        {requests, SndPlayer1::GetPlugInDescRunTime(), 1}, {nullptr, Pause::GetPlugInDescRunTime(), 1},
        {nullptr, Rechannel::GetPlugInDescRunTime(), 1},   {nullptr, Resample::GetPlugInDescRunTime(), 1},
        {nullptr, HighPassIir2::GetPlugInDescRunTime(), 1}, {nullptr, LowPassIir2::GetPlugInDescRunTime(), 1},
        {nullptr, Gain::GetPlugInDescRunTime(), 1},        {nullptr, Send::GetPlugInDescRunTime(), 1}};
    for (int i = 0; i < voices; ++i) list.push_back(Voice::CreateInstanceBody(system, 0, 8, chain));
    system->Unlock();
    MixPass(system, mixer);
    system->Lock();
    for (size_t i = 1; i < list.size(); ++i) {
        Voice* v = list[i];
        Param p[7];
        SndPlayer1::SetPlayParams(p, sample.data());
        v->GetPlugIn(0)->EventEvent(0, p);
        v->GetPlugIn(3)->SetAttribute(0, 1.0f + 0.01f * float(i));
        v->GetPlugIn(4)->SetAttribute(0, 100.0f);
        v->GetPlugIn(5)->SetAttribute(0, 8000.0f);
        v->GetPlugIn(6)->SetAttribute(0, 0.5f);
        Param connect[1];
        connect[0].SetPString("Master");
        v->GetPlugIn(7)->Event1(1, connect);
    }
    system->Unlock();
    for (auto _ : state) MixPass(system, mixer);
    const double passes = double(state.iterations());
    state.SetLabel(xas ? "Xas1" : "P6B0");
    state.counters["output/wall"] = benchmark::Counter(passes * kPassSeconds, benchmark::Counter::kIsRate);
    state.counters["voice_ms/wall_ms"] = benchmark::Counter(passes * kPassSeconds * voices, benchmark::Counter::kIsRate);
    system->Lock();
    for (Voice* v : list) v->Release();
    system->Unlock();
    MixPass(system, mixer);
    delete mixer;
    system->Release();
}
BENCHMARK(BM_PlugInChain)->ArgsProduct({{1, 16, 96}, {0, 1}})->Unit(benchmark::kMicrosecond);

// An engine with the standard plug-ins, the reverb and a 4-channel "Master" sub-mix, and the
// looping 22050 Hz sample every player plays.
struct BenchEngine {
    BenchEngine() {
        system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 256 * 1024);
        system->SetSampleRate(32000.0f);
        mixer = new Mixer();
        writer::SampleSource tone;
        tone.sampleRate = 22050;
        for (int k = 0; k < 22050; ++k) tone.interleaved.push_back(0.5f * std::sin(float(k) * 0.125f));
        writer::SampleHeaderDesc header;
        header.loop = true;
        sample = writer::WriteSample(header, tone, 4096).memory;
        system->Lock();
        system->RegisterStandardRunTime();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(ReverbModel1::GetPlugInDescRunTime());
        Param name[1];
        name[0].SetPString("Master");
        const PlugInConfig1 bus[1] = {{name, SubMix::GetPlugInDescRunTime(), 4}};
        voices.push_back(Voice::CreateInstanceBody(system, 2, 1, bus));  // after the buses that feed it
        system->Unlock();
    }
    ~BenchEngine() {
        system->Lock();
        for (Voice* v : voices) v->Release();
        system->Unlock();
        MixPass(system, mixer);
        delete mixer;
        system->Release();
    }
    // Builds the voice, then (after the creation pass) plays the sample and connects its last plug-in.
    void Add(const PlugInConfig1* chain, uint8_t n) {
        system->Lock();
        voices.push_back(Voice::CreateInstanceBody(system, 0, n, chain));
        system->Unlock();
        pending.push_back(voices.back());
    }
    void Start(const std::function<void(Voice*)>& setup) {
        MixPass(system, mixer);
        system->Lock();
        for (Voice* v : pending) {
            Param p[7];
            SndPlayer1::SetPlayParams(p, sample.data());
            v->GetPlugIn(0)->EventEvent(0, p);
            Param connect[1];
            connect[0].SetPString("Master");
            v->GetPlugIn(v->mNumPlugIns - 1u)->Event1(1, connect);
            setup(v);
        }
        system->Unlock();
        pending.clear();
    }
    System* system;
    Mixer* mixer;
    std::vector<uint8_t> sample;
    std::vector<Voice*> voices, pending;
};

void AddReverbVoice(BenchEngine& e) {
    Param requests[1];
    requests[0].SetFloat(1.0f);
    Param largest[1];
    largest[0].SetFloat(30.0f);
    const PlugInConfig1 chain[3] = {{requests, SndPlayer1::GetPlugInDescRunTime(), 1},
                                    {largest, ReverbModel1::GetPlugInDescRunTime(), 2},
                                    {nullptr, Send::GetPlugInDescRunTime(), 2}};
    e.Add(chain, 3);
}

void ReverbSetup(Voice* v) {
    if (v->GetPlugIn(1)->mpPlugInDescRunTime == ReverbModel1::GetPlugInDescRunTime()) v->GetPlugIn(1)->SetAttribute(0, 2.0f);
}

void BM_StandardChain(benchmark::State& state) {
    const int players = int(state.range(0));
    BenchEngine e;
    Param requests[1];
    requests[0].SetFloat(1.0f);
    const PlugInConfig1 chain[8] = {
        {requests, SndPlayer1::GetPlugInDescRunTime(), 1}, {nullptr, Rechannel::GetPlugInDescRunTime(), 1},
        {nullptr, Resample::GetPlugInDescRunTime(), 1},    {nullptr, HighPassIir2::GetPlugInDescRunTime(), 1},
        {nullptr, LowPassIir2::GetPlugInDescRunTime(), 1}, {nullptr, Gain::GetPlugInDescRunTime(), 1},
        {nullptr, Pan2D1::GetPlugInDescRunTime(), 4},      {nullptr, Send::GetPlugInDescRunTime(), 4}};
    for (int i = 0; i < players; ++i) e.Add(chain, 8);
    AddReverbVoice(e);
    int index = 0;
    e.Start([&](Voice* v) {
        if (v->mNumPlugIns == 8) {
            v->GetPlugIn(3)->SetAttribute(0, 100.0f);
            v->GetPlugIn(4)->SetAttribute(0, 8000.0f);
            v->GetPlugIn(6)->SetAttribute(Pan2D1::kAngle, float(index++ * 37 % 360));  // spread round the ring
        }
        ReverbSetup(v);
    });
    for (auto _ : state) MixPass(e.system, e.mixer);
    const double passes = double(state.iterations());
    state.counters["output/wall"] = benchmark::Counter(passes * kPassSeconds, benchmark::Counter::kIsRate);
    state.counters["voice_ms/wall_ms"] = benchmark::Counter(passes * kPassSeconds * players, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StandardChain)->Arg(1)->Arg(16)->Arg(96)->Unit(benchmark::kMicrosecond);

void BM_ReverbVoice(benchmark::State& state) {
    BenchEngine e;
    AddReverbVoice(e);
    e.Start(&ReverbSetup);
    for (auto _ : state) MixPass(e.system, e.mixer);
    state.counters["output/wall"] = benchmark::Counter(double(state.iterations()) * kPassSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReverbVoice)->Unit(benchmark::kMicrosecond);

void BM_BoardSubmixChain(benchmark::State& state) {
    namespace ctl = zt::audio::controller;
    BenchEngine e;
    e.system->Lock();
    Vyk::Audio::VoiceBuilder::BoardSubmix_Patch::getPatchRegistry()->RegisterPlugins(e.system->GetPlugInRegistry());
    e.system->Unlock();
    std::ifstream in(std::string(CORVALO_DEMO_AUDIO) + "/VoiceBuilder/BoardSubmix.ptc.txt");
    const writer::Assembled built = writer::BuildPtc(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    corvalo::test::ConsoleHeap& heap = corvalo::test::ConsoleHeap::Get();
    uint8_t* image = heap.Copy(built.image);
    ctl::System patches;
    patches.Initialize(&heap);
    patches.RegisterController(ctl::DeRuvavEdidVoice::GetDescriptor());
    ctl::Patch* board = nullptr;
    if (!built.error.empty() || !image || patches.RegisterPatch(image, uint32_t(built.image.size())) != 0 ||
        patches.CreatePatch("BoardSubmix", &board) != 0) {
        state.SkipWithError("BoardSubmix.ptc was not registered");
        return;
    }
    ctl::ParameterHandle h{};
    const struct {
        const char* name;
        float value;
    } settings[] = {{"Frequency 69191FAE", 100.0f}, {"Frequency 0EB4DA9A", 8000.0f}, {"Frequency 69AFDC9B", 200.0f}};
    for (const auto& s : settings)
        if (board->GetParameterHandle(s.name, ctl::kTypeFloat, &h) == 0) board->SetFloat(h, s.value);
    board->Construct();
    board->Update();
    Param requests[1];
    requests[0].SetFloat(1.0f);
    const PlugInConfig1 player[2] = {{requests, SndPlayer1::GetPlugInDescRunTime(), 1}, {nullptr, Send::GetPlugInDescRunTime(), 1}};
    e.system->Lock();
    Voice* feeder = Voice::CreateInstanceBody(e.system, 0, 2, player);
    e.system->Unlock();
    MixPass(e.system, e.mixer);
    e.system->Lock();
    Param p[7];
    SndPlayer1::SetPlayParams(p, e.sample.data());
    feeder->GetPlugIn(0)->EventEvent(0, p);
    Param connect[1];
    connect[0].SetPString("BoardSubmix");
    feeder->GetPlugIn(1)->Event1(1, connect);
    e.system->Unlock();
    for (auto _ : state) MixPass(e.system, e.mixer);
    const double passes = double(state.iterations());
    state.counters["frame_us"] = benchmark::Counter(passes * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["of_8ms"] = benchmark::Counter(passes * kPassSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    e.system->Lock();
    feeder->Release();
    e.system->Unlock();
    board->Release();
    MixPass(e.system, e.mixer);
    patches.UnregisterPatch(image);
    heap.Free(image, built.image.size());
}
BENCHMARK(BM_BoardSubmixChain)->Unit(benchmark::kMicrosecond);

}  // namespace
