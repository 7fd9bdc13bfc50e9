// The demo gesture classifier over the held-out corpus (both made by the build), fed through
// lmUpdate as the game does: each 1/60 s step pushes its 200/60 reports. Reported: gestures
// classified per millisecond and the worst step's share of the 16.7 ms budget, for 1 and 4
// trackers (4 trackers each take the whole corpus).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "motionkit/lmInterface.h"
#include "tools/cli/HostFiles.h"
#include "tools/gesture/GestureTool.h"

namespace {

constexpr double kStepSeconds = 1.0 / 60.0;

void* HostAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void HostFree(void* block) { std::free(block); }

void BM_HeldOut(benchmark::State& state) {
    const int trackers = int(state.range(0));
    std::string lmc, script, labels;
    corvalo::tools::gesture::Corpus held;
    if (!corvalo::tools::ReadHostFile(std::string(CORVALO_DEMO_DISC) + "/data/Buttonless2.lmc", lmc) ||
        !corvalo::tools::ReadHostFile(std::string(CORVALO_GESTURES) + "/held.script", script) ||
        !corvalo::tools::ReadHostFile(std::string(CORVALO_GESTURES) + "/held.labels", labels) ||
        !corvalo::tools::gesture::ParseScript(script, held.samples) ||
        !corvalo::tools::gesture::ParseLabels(labels, held.labels)) {
        state.SkipWithError("build the demo disc first");
        return;
    }
    lmOpenMemoryCallback(HostAlloc, HostFree);
    lmClassifier* classifier = lmUnserializeClassifier(lmc.data(), int32_t(lmc.size()));
    lmSetDoIntermediateClassification(classifier, true);
    double worst = 0.0, total = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        std::vector<lmAcc*> accs;
        for (int t = 0; t < trackers; ++t) {
            accs.push_back(lmNewAcc(0));
            lmBeginClassify(accs.back(), classifier);
        }
        double reports = 0.0;
        for (size_t i = 0; i < held.samples.size();) {
            reports += 200.0 * kStepSeconds;
            const size_t end = std::min(held.samples.size(), size_t(reports));
            const auto t0 = std::chrono::steady_clock::now();
            for (; i < end; ++i)
                for (lmAcc* a : accs) lmUpdate(a, &held.samples[i]);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, seconds);
            total += seconds;
            ++steps;
        }
        for (lmAcc* a : accs) {
            lmEndClassify(a);
            lmDeleteAcc(a);
        }
    }
    const double gestures = double(held.labels.size()) * double(trackers) * double(state.iterations());
    state.counters["gestures_per_ms"] = gestures / (total * 1e3);
    state.counters["worst_step_percent"] = 100.0 * worst / kStepSeconds;
    lmDeleteClassifier(classifier);
    lmClose();
}

}  // namespace

BENCHMARK(BM_HeldOut)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
