// The demo input map: evaluations of its 159 actions on 4 pads, and one simulation step's worth
// (636 evaluations) as a share of the 16.7 ms step.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "input/InputStateNames.h"
#include "scaffold/InputMap.h"

namespace {

using namespace Vyk::Input;

// The demo map's files joined with line markers, as the pre-processor joins them.
std::string DemoText() {
    const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "data" / "config";
    std::string merged;
    for (const char* name : {"input_common.cfg", "input_skate.cfg", "input_board.cfg", "input_menu.cfg",
                             "input_camera.cfg", "input_movable.cfg", "input_debug.cfg"}) {
        std::ifstream in(folder / name, std::ios::binary);
        merged += std::string("# 1 \"config/") + name + "\"\n" +
                  std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return merged;
}

void BM_DemoMapEvaluations(benchmark::State& state) {
    const std::string text = DemoText();
    cInputMap map;
    map.Init(kInputStateCount);
    map.LoadMapFile(text.data(), text.size());
    for (int i = 0; i < kInputStateCount; ++i) map.CompileMap(i, kInputStateNames[i]);
    const int errors = map.Parser()->NumErrors();
    map.PurgeMapFile();
    if (errors) {
        state.SkipWithError("the demo map does not compile");
        return;
    }
    cInputPad pads[4];
    for (int p = 0; p < 4; ++p) {
        float values[62];
        for (int i = 0; i < 62; ++i) values[i] = float((i + p) % 4) * 0.3f;
        for (int u = 0; u < 4; ++u) pads[p].Update(values, 62, 1);
    }
    int64_t evaluations = 0;
    float sink = 0;
    for (auto _ : state) {
        for (const cInputPad& pad : pads)
            for (int i = 0; i < kInputStateCount; ++i) sink += map.GetValue(&pad, i, 0, 0, 0, 0);
        evaluations += 4 * kInputStateCount;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["evaluations_per_s"] = benchmark::Counter(double(evaluations), benchmark::Counter::kIsRate);
    // Seconds per step of 636 evaluations against the 1/60 s step, as a share.
    state.counters["step_share"] = benchmark::Counter(double(evaluations) / 636.0 / 60.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DemoMapEvaluations);

}  // namespace
