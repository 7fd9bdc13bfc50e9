// A frame's worth of HUD texts: 1,000 lookups of labels in the demo disc's English packs (three
// categories, binary search each), each formatted with an argument and unpacked to UCS-2 for
// drawing. Prints microseconds for the 1,000 and their share of a 16 ms frame.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "Localizer/LocalizerManager.h"
#include "tools/lang/LangTool.h"

namespace {

using Qe::Localizer::LocalizerManager;
namespace lang = corvalo::tools::lang;

constexpr const char* kHudLabels[] = {"POP_ROUND",     "CMN_METRIC_METERS", "CMN_METRIC_TIME_FLOAT", "MUL_PLAYER_NAME_2",
                                      "BKP_RECORD_PERCENT", "CMN_METRIC_FEET", "PARTY_PLAY_EVENT_FINISHED", "CMN_SCORE"};

bool LoadEnglish(lang::Pack& pack) {
    std::array<std::string, 3> lists;
    for (int i = 0; i < 3; ++i) {
        std::ifstream in(std::string(CORVALO_LANGUAGE_SOURCES) + "/english/" + lang::kCategories[i] + ".txt", std::ios::binary);
        if (!in) return false;
        lists[i].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string error;
    if (!lang::Build(lists, pack, error)) return false;
    LocalizerManager::Initialize(4);
    const long id = LocalizerManager::AddDatabase(0, -1);
    bool ok = id >= 0;
    for (auto& c : pack.categories) ok = ok && LocalizerManager::AddCategory(c.data(), uint32_t(c.size()), id);
    return ok && LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), id);
}

void BM_HudTexts(benchmark::State& state) {
    lang::Pack pack;
    if (!LoadEnglish(pack)) {
        state.SkipWithError("the English lists did not build or attach");
        return;
    }
    uint32_t hashes[std::size(kHudLabels)];
    for (size_t i = 0; i < std::size(kHudLabels); ++i) hashes[i] = LocalizerManager::StringHash(kHudLabels[i]);
    char text[256];
    uint16_t wide[256];
    double us = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            const uint32_t hash = hashes[i % std::size(kHudLabels)];
            if (i % 2) LocalizerManager::FormatString(text, sizeof text, hash, {i});
            else LocalizerManager::FormatString(text, sizeof text, hash, {static_cast<const char*>("Skater")});
            LocalizerManager::PackedToUCS2(wide, 256, text);
            benchmark::DoNotOptimize(wide[0]);
        }
        us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_1000"] = us;
    state.counters["share_of_16ms"] = us / 16000.0;
    LocalizerManager::Shutdown();
}
BENCHMARK(BM_HudTexts)->Unit(benchmark::kMillisecond);

}  // namespace
