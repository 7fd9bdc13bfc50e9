// One challenge step as the simulation runs it: the challenge system's Update (the activity
// manager and every sub-controller, the timers among them) and PostUpdate (the "Challenge" port
// delivered to the running activities' Lua handlers), with 200 activities (all running, or none),
// 64 timers, 200 markers and 50 messages queued per step. Prints the microseconds per step and the
// fraction of a 60 Hz step they take.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "bench/BenchVault.h"
#include "challenge/StateGraph.h"
#include "code/script/LuaManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tools/vault/VaultFile.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

namespace vault = corvalo::tools::vault;

constexpr int kActivities = 200;
constexpr int kTimers = 64;
constexpr int kMessagesPerStep = 50;
constexpr char kBody[] = "vars.n = (vars.n or 0) + msg.PlayerID";

// kActivities challenges sharing one state with one wipeout handler; the first half marks a
// location each, the second half a trigger volume each.
bool LoadVault() {
    static const bool loaded = [] {
        vault::Schema schema;
        std::string error;
        if (!vault::ParseSchema(corvalo::bench::ReadText(CORVALO_ATTRIB_SCHEMA), schema, error)) return false;
        std::string text = "collection challenge_messagehandlers step_wipe\n  LuaBlob = lua \"step_wipe.lua\"\n"
                           "  MessageId = " + std::to_string(cMsgWipeout::kKind.Value) + "\nend\n"
                           "collection challenge_states step_initial\n  StateName = \"initial\"\n"
                           "  MessageHandlers = [ref challenge_messagehandlers step_wipe]\nend\n";
        for (int i = 0; i < kActivities; ++i) {
            const std::string name = "step_challenge" + std::to_string(i);
            const std::string marker = i < kActivities / 2 ? "visual location \"step_location" + std::to_string(i) + "\" 11"
                                                           : "visual trigger " + std::to_string(i) + " 4";
            text += "collection challenges " + name + "\n  ChallengeName = \"" + name +
                    "\"\n  StateNodes = [ref challenge_states step_initial]\n  VisualIndicators = [" + marker + "]\nend\n";
        }
        std::vector<vault::SourceCollection> sources;
        if (!vault::ParseSources(text, sources, error)) return false;
        sources[0].mValues[0].mItems[0] = vault::LuaItem("step_wipe.lua", kBody);
        vault::VaultFiles files;
        return vault::WriteVault(schema, sources, {}, files, error) &&
               corvalo::bench::LoadVaultFromMemory(files, "bench::challengestep");
    }();
    return loaded;
}

void BM_ChallengeStep(benchmark::State& state) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    if (!started || !LoadVault()) return state.SkipWithError("no event system or vault");
    Lua::Manager lua;
    Vyk::Challenge::VykChallengeSystem system;
    system.GameInit(nullptr, &lua, nullptr, nullptr, nullptr, nullptr);
    if (!system.IsInitialized()) return state.SkipWithError("the challenge system did not start");
    system.GameLoad();
    // Arg 1: every activity running, so each message reaches 200 handlers; 0: none running.
    const bool run = state.range(0) != 0;
    int built = 0;
    for (const auto& [key, activity] : system.ActivityManager->GetActivities()) {
        if (run) activity->GetStateGraph().Run();
        system.VisualIndicatorManager->AddChallengeIndicators(*activity);
        ++built;
    }
    if (built != kActivities) return state.SkipWithError("not every activity was built");
    for (int i = 0; i < kTimers; ++i)
        system.TimerManager->AddTimer(i % 2 ? Vyk::Challenge::eChallengeTimerType_CountUp
                                            : Vyk::Challenge::eChallengeTimerType_CountDown,
                                      1e6f, nullptr);
    const uint32_t markers = system.VisualIndicatorManager->GetLocationCount() + system.VisualIndicatorManager->GetTriggerCount();
    system.PostUpdate();
    cMsgWipeout message(1, false);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerStep; ++i) system.EventBroadcaster.Post(message);
        system.Update(1.0f / 60.0f);
        system.PostUpdate();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perStep = state.iterations() ? seconds / double(state.iterations()) : 0;
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["fraction_of_60Hz_step"] = perStep * 60.0;
    state.counters["markers"] = markers;
    state.counters["timers"] = system.TimerManager->GetTimerCount();
    system.GameUnload();
    system.GameDeInit();
    EventSys::ClearQueues(-1);
}
BENCHMARK(BM_ChallengeStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
