// A sequence end testing 4 objective groups of 8 objectives each in the objectives' Lua state:
// every objective's completion script runs (a small comparison that stays false), its owned-it
// and failure scripts are absent. Figures: tests per millisecond, microseconds per step against
// the 16.7 ms of a step, and the cost of one heap reset followed by the step that compiles the 32
// scripts again.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "bench/BenchVault.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tools/vault/VaultFile.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykobjectives/ObjectivesManager.h"

namespace {

namespace vault = corvalo::tools::vault;
using namespace Vyk::Challenge;

constexpr int kGroups = 4;
constexpr int kObjectivesPerGroup = 8;
constexpr double kStepMicroseconds = 1e6 / 60.0;

bool LoadVault() {
    static const bool loaded = [] {
        vault::Schema schema;
        std::string error;
        if (!vault::ParseSchema(corvalo::bench::ReadText(CORVALO_ATTRIB_SCHEMA), schema, error)) return false;
        std::string text;
        for (int i = 0; i < kObjectivesPerGroup; ++i)
            text += "collection challenge_objective bench_objective" + std::to_string(i) +
                    "\n  TrackingType = 3\n  ObjectiveTriggers = bytes 00 01 00 00 00 00\n"
                    "  ObjectiveDefinition = objective \"T\" \"\" inline \"ObjectivePoints.AddToObjectiveCounter(1) "
                    "return ObjectivePoints.GetSequencePoints() > 1000000 and ObjectivePoints.GetObjectiveCounter() > " +
                    std::to_string(i) + "\"\nend\n";
        std::vector<vault::SourceCollection> sources;
        vault::VaultFiles files;
        return vault::ParseSources(text, sources, error) && vault::WriteVault(schema, sources, {}, files, error) &&
               corvalo::bench::LoadVaultFromMemory(files, "bench::objectives");
    }();
    return loaded;
}

class NoActivities : public IActivityController {
public:
    bool CanStartMainChallenge() override { return true; }
    bool StartMainChallenge(uint64_t) override { return false; }
    cActivity* GetMainChallenge() override { return nullptr; }
    const cActivity* GetMainChallenge() const override { return nullptr; }
    cActivity* GetChallenge(uint64_t) override { return nullptr; }
    bool IsChallengeRunning(uint64_t) override { return false; }
};

void BM_SequenceEndTestsGroups(benchmark::State& state) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    if (!started || !LoadVault()) return state.SkipWithError("no event system or vault");
    NoActivities controller;
    cChallengeEventBroadcaster broadcaster;
    cChallengeObjectivesManager manager(102400, controller, broadcaster, nullptr, nullptr, nullptr);
    if (!manager.GetLuaStateManager()->GetLuaState()) return state.SkipWithError("no objectives state");
    std::vector<cChallengeObjectiveGroup*> groups;
    for (int g = 0; g < kGroups; ++g) {
        cChallengeObjectiveGroup* group = manager.AddObjectiveChallenge(nullptr, g, eObjectiveFlow_AllAtStart, ~0u);
        for (int i = 0; i < kObjectivesPerGroup; ++i)
            group->AddObjective(Attrib::StringToKey(("bench_objective" + std::to_string(i)).c_str()));
        groups.push_back(group);
    }
    auto step = [&] {
        for (int g = 0; g < kGroups; ++g) {
            const cMsgSequenceComplete end(g, 250, 0, 0, 3, 3, false, 0);
            groups[size_t(g)]->OnSequenceComplete(end);
        }
    };
    step();  // compiles the scripts
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = double(state.iterations());
    const double stepMicroseconds = steps > 0 ? seconds * 1e6 / steps : 0;
    state.counters["tests_per_ms"] = stepMicroseconds > 0 ? kGroups * kObjectivesPerGroup / (stepMicroseconds / 1000.0) : 0;
    state.counters["us_per_step"] = stepMicroseconds;
    state.counters["step_budget_share_pct"] = 100.0 * stepMicroseconds / kStepMicroseconds;

    // One heap reset, then the step that wraps and compiles all 32 completion scripts again.
    const auto resetStart = std::chrono::steady_clock::now();
    manager.GetLuaStateManager()->ResetHeap();
    const auto reattachStart = std::chrono::steady_clock::now();
    step();
    const auto reattachEnd = std::chrono::steady_clock::now();
    state.counters["heap_reset_us"] = std::chrono::duration<double>(reattachStart - resetStart).count() * 1e6;
    state.counters["reattach_32_step_us"] = std::chrono::duration<double>(reattachEnd - reattachStart).count() * 1e6;
    state.counters["snapshot_compressed"] = manager.GetLuaStateManager()->IsSnapshotCompressed();
    state.counters["pool_bytes"] = manager.GetLuaStateManager()->GetMemPoolSize();
    state.counters["pool_bound_bytes"] = manager.GetBoundPoolUsed();
    state.counters["pool_used_bytes"] = manager.GetLuaStateManager()->GetMemPoolUsed();
    for (cChallengeObjectiveGroup* group : groups) manager.DeleteObjectiveGroup(group);
    EventSys::ClearQueues(-1);
}
BENCHMARK(BM_SequenceEndTestsGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
