// Host time of the presentation's two stages in the running game: the whole program as `corvalo
// --start-game --input tools/disc/rides/push_ollie.txt` runs it, on the virtual clock, the
// skater riding the demo level. Each stage is timed from its call to its end on the call trace,
// over 300 presentation frames once the level is drawn. Reports microseconds a stage, the worst,
// and each stage's share of the 33.3 ms of a 30 Hz presentation frame (the two together must fit
// in it, with the simulation's two steps and the rasteriser). Its own process: the boot mounts one
// disc per process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/DemoGameBoot.h"
#include "code/main/Boot.h"
#include "platform/os/OSTime.h"
#include "scaffold/CallTrace.h"

namespace {

constexpr size_t kFrames = 300;
constexpr double kFrameMicros = 1e6 / 30.0;

struct StageTimes {
    OSTick began[2] = {0, 0};
    bool inStage[2] = {false, false};
    std::vector<double> micros[2];
    std::atomic<bool> done{false};
};
StageTimes* sTimes = nullptr;

// The stages' names on the call trace and the names they end with.
constexpr const char* kBegin[2] = {"Presentation::Presentation_Stage1", "Presentation::Presentation_Stage2"};
constexpr const char* kEnd[2] = {"Presentation::Presentation_Stage1 drawn", "Presentation::Presentation_Stage2 drawn"};

void OnCall(const char* call) {
    StageTimes& t = *sTimes;
    for (int s = 0; s < 2; ++s) {
        if (std::strcmp(call, kBegin[s]) == 0) {
            t.began[s] = OSGetCostTick();
            t.inStage[s] = true;
        } else if (std::strcmp(call, kEnd[s]) == 0 && t.inStage[s]) {
            t.inStage[s] = false;
            t.micros[s].push_back(double(OSTicksToNanoseconds(OSTime(OSGetCostTick() - t.began[s]))) / 1000.0);
            if (t.micros[0].size() >= kFrames && t.micros[1].size() >= kFrames) t.done = true;
        }
    }
}

bool Done() { return sTimes->done.load(); }

void Report(benchmark::State& state, const char* name, const std::vector<double>& micros) {
    double sum = 0, worst = 0;
    for (double us : micros) {
        sum += us;
        worst = std::max(worst, us);
    }
    const double mean = micros.empty() ? 0.0 : sum / double(micros.size());
    state.counters[std::string(name) + "_us"] = mean;
    state.counters[std::string(name) + "_worst_us"] = worst;
    state.counters[std::string(name) + "_share_of_33.3ms"] = mean / kFrameMicros;
}

void BM_PresentationStagesOnTheDemoLevel(benchmark::State& state) {
    StageTimes times;
    sTimes = &times;
    const std::filesystem::path nand = std::filesystem::path(CORVALO_BENCH_TMP) / "presentation-nand";
    std::string error;
    if (!corvalo::bench::SetUpDemoGame(nand, CORVALO_DEMO_DISC, CORVALO_BENCH_RIDE, error)) {
        state.SkipWithError(("cannot set up: " + error).c_str());
        return;
    }
    Vyk::SetCallTrace(&OnCall);
    boot::SetStopCheck(&Done);
    for (auto _ : state) boot::Main(0, nullptr);
    boot::SetStopCheck(nullptr);
    Vyk::SetCallTrace(nullptr);
    sTimes = nullptr;
    std::filesystem::remove_all(nand);
    if (times.micros[0].size() < kFrames || times.micros[1].size() < kFrames) {
        state.SkipWithError("the game did not draw 300 frames");
        return;
    }
    Report(state, "stage1", times.micros[0]);
    Report(state, "stage2", times.micros[1]);
    double both = 0;
    for (size_t i = 0; i < kFrames; ++i) both += times.micros[0][i] + times.micros[1][i];
    state.counters["both_share_of_33.3ms"] = both / double(kFrames) / kFrameMicros;
}
BENCHMARK(BM_PresentationStagesOnTheDemoLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
