// One update of the in-game HUD: the front end's manager with its 24 components and the three
// standing groups made and loaded as in game, updated as the front end does once a frame.
// Microseconds of wall time per Update, and its share of a 60 Hz frame (16 ms).

#include <benchmark/benchmark.h>

#include <chrono>

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/tests/HUDTestSupport.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"

namespace {

void BM_HUDManagerUpdateOfTheStandingGroups(benchmark::State& state) {
    Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
    fe->mIsFEOverlay = true;
    fe->RegisterScreenTemplates();
    corvalo::test::LoadHUDScreens(*fe->GetHUDManager());
    Vyk::HUD::HUDManager2& huds = *fe->GetHUDManager();
    double seconds = 0.0;
    uint64_t updates = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        huds.Update(16);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++updates;
    }
    state.counters["groups"] = double(huds.GetActiveGroupCount());
    state.counters["us_per_update"] = updates ? seconds * 1e6 / double(updates) : 0.0;
    state.counters["share_of_16ms"] = updates ? seconds / double(updates) / 0.016 : 0.0;
    fe->Shutdown();
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
}
BENCHMARK(BM_HUDManagerUpdateOfTheStandingGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
