// Host time of one simulation step of the running game, with one skater on the demo level: the
// whole program as `corvalo --start-game --input tools/disc/rides/push_ollie.txt` runs it (boot,
// front end, the start request, the level's load), on the virtual clock. Each step is timed from
// the simulation task's call of the step to the skater trace's line that follows it, for 600
// steps that move (the boot's game plays from frame 420). Reports microseconds per step, the
// worst step and the share of the 16.7 ms a 60 Hz step may take; and the same for the frame
// store's record of the skater (the skater provider's SubmitNow: the tree's hand streams, the
// bones quantised), over the steps whose record carried hand streams (pushing, the ollie). Its
// own process: the boot mounts one disc per process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/DemoGameBoot.h"
#include "code/main/Boot.h"
#include "code/sim/SkaterTrace.h"
#include "platform/os/OSTime.h"
#include "scaffold/CallTrace.h"

namespace {

constexpr size_t kSteps = 600;

struct StepTimes {
    OSTick stepBegan = 0;
    bool inStep = false;
    std::vector<double> micros;
    OSTick submitBegan = 0;
    bool inSubmit = false;
    double pendingSubmit = -1.0;  // the step's record, until its line shows whether it had hands
    std::vector<double> submitMicros;  // records with hand streams
    std::atomic<bool> done{false};
};
StepTimes* sTimes = nullptr;

void OnCall(const char* call) {
    StepTimes& t = *sTimes;
    if (std::strcmp(call, "SkaterProvideable::SubmitNow") == 0) {
        t.submitBegan = OSGetCostTick();
        t.inSubmit = true;
    } else if (std::strcmp(call, "SkaterProvideable::SubmitNow recorded") == 0 && t.inSubmit) {
        t.inSubmit = false;
        t.pendingSubmit = double(OSTicksToNanoseconds(OSTime(OSGetCostTick() - t.submitBegan))) / 1000.0;
    }
    if (std::strcmp(call, "Simulation::Simulate") != 0) return;
    t.stepBegan = OSGetCostTick();
    t.inStep = true;
}

void OnLine(void*, const char* line) {
    StepTimes& t = *sTimes;
    // One skater: one line a step that moved.
    if (!t.inStep || std::strncmp(line, "step ", 5) != 0) return;
    t.inStep = false;
    t.micros.push_back(double(OSTicksToNanoseconds(OSTime(OSGetCostTick() - t.stepBegan))) / 1000.0);
    const char* hands = std::strstr(line, " hands ");
    if (hands && t.pendingSubmit >= 0.0 && std::strncmp(hands, " hands 0 0 ", 11) != 0)
        t.submitMicros.push_back(t.pendingSubmit);
    t.pendingSubmit = -1.0;
    if (t.micros.size() >= kSteps) t.done = true;
}

bool Done() { return sTimes->done.load(); }

void BM_GameStepOneSkaterOnTheDemoLevel(benchmark::State& state) {
    StepTimes times;
    times.micros.reserve(kSteps);
    sTimes = &times;
    const std::filesystem::path nand = std::filesystem::path(CORVALO_BENCH_TMP) / "gamemodule-step-nand";
    std::string error;
    if (!corvalo::bench::SetUpDemoGame(nand, CORVALO_DEMO_DISC, CORVALO_BENCH_RIDE, error)) {
        state.SkipWithError(("cannot set up: " + error).c_str());
        return;
    }
    Vyk::SkaterTrace::SetSink(&OnLine, nullptr);
    Vyk::SetCallTrace(&OnCall);
    boot::SetStopCheck(&Done);
    for (auto _ : state) boot::Main(0, nullptr);
    boot::SetStopCheck(nullptr);
    Vyk::SetCallTrace(nullptr);
    Vyk::SkaterTrace::SetSink(nullptr, nullptr);
    sTimes = nullptr;
    std::filesystem::remove_all(nand);
    if (times.micros.size() < kSteps) {
        state.SkipWithError("the game did not run 600 steps");
        return;
    }
    double sum = 0, worst = 0;
    for (double us : times.micros) {
        sum += us;
        worst = std::max(worst, us);
    }
    const double mean = sum / double(times.micros.size());
    state.counters["us_per_step"] = mean;
    state.counters["worst_step_us"] = worst;
    state.counters["share_of_16.7ms"] = mean / (1e6 / 60.0);
    double submit = 0;
    for (double us : times.submitMicros) submit += us;
    const double submitMean = times.submitMicros.empty() ? 0.0 : submit / double(times.submitMicros.size());
    state.counters["records_with_hands"] = double(times.submitMicros.size());
    state.counters["record_us"] = submitMean;
    state.counters["record_share_of_16.7ms"] = submitMean / (1e6 / 60.0);
}
BENCHMARK(BM_GameStepOneSkaterOnTheDemoLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
