// The board's two grain players (a slot's Load and NoLoad recordings) on one 8 s recording, as
// the game runs them: their timer every engine pass, into a sub-mix, the intensity moving with the
// speed (BM_TwoGrainPlayers). "output/wall" is seconds of output one wall second mixes; "of_8ms"
// is a pass's time over its 8 ms.

#include <benchmark/benchmark.h>

#include "AudioBenchSupport.h"

#include <chrono>
#include <vector>

#include "GrainPlayer/AudBoard.h"
#include "TwMalloc/ICoreAllocator.h"
#include "tools/audio/GrainWriter.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"

namespace {

using namespace zt::audio::core;
using corvalo::bench::audio::kPassSeconds;
using corvalo::bench::audio::MixPass;

void BM_TwoGrainPlayers(benchmark::State& state) {
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 256 * 1024);
    system->SetSampleRate(32000.0f);
    system->mTimerManager.mTimerPeriod = float(kPassSeconds);
    Mixer* mixer = new Mixer();
    system->Lock();
    system->RegisterStandardRunTime();
    system->GetDecoderRegistry()->RegisterAllDecoders();
    Param name[1];
    name[0].SetPString("Master");
    const PlugInConfig1 bus[1] = {{name, SubMix::GetPlugInDescRunTime(), 2}};
    Voice* master = Voice::CreateInstanceBody(system, 2, 1, bus);
    system->Unlock();
    const std::vector<uint8_t> data =
        corvalo::tools::audio::WriteGrainData(corvalo::tools::audio::SweptNoise(400, 2000, 8.0, 0.5, 16000, 13), 2048);
    std::vector<Vyk::Audio::AudBoard*> players;
    for (int i = 0; i < 2; ++i) {
        auto* p = new Vyk::Audio::AudBoard(system);
        if (p->Initialize(master ? master->GetPlugIn(0) : nullptr, data.data(), uint32_t(data.size())) !=
            Vyk::Audio::AudBoard::eGrainData::kOk) {
            state.SkipWithError("the grain data was refused");
            return;
        }
        p->Start();
        players.push_back(p);
    }
    uint64_t passes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        Vyk::Audio::AudBoard::UpdateParams params;
        params.Intensity = float(passes % 1000) / 1000.0f;
        for (auto* p : players) p->Update(params);
        const auto start = std::chrono::steady_clock::now();
        MixPass(system, mixer);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++passes;
    }
    state.counters["output/wall"] = benchmark::Counter(double(state.iterations()) * kPassSeconds, benchmark::Counter::kIsRate);
    state.counters["of_8ms"] = passes ? seconds / double(passes) / kPassSeconds : 0.0;
    for (auto* p : players) delete p;
    system->Lock();
    if (master) master->Release();
    system->Unlock();
    MixPass(system, mixer);
    delete mixer;
    system->Release();
}
BENCHMARK(BM_TwoGrainPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
