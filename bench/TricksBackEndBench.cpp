// The tricks back end's handler over a 600-step scripted sequence of HUD containers (pushes, an
// ollie into a kickflip with flips and spins, a grind, the sequence's end, a bail and its end),
// on the demo disc's tricks, with the statistics recording as in a career game. Reports
// nanoseconds per step and their share of the 16.7 ms step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "bench/BenchVault.h"
#include "code/audio/AudioSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "physout/TricksDataContainer.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykscore/TrickDatabase.h"

namespace {

using Vyk::Physics::TricksDataContainer;

constexpr int kSteps = 600;
constexpr int kLine = 120;  // steps of one scripted line

bool LoadDemoVault() {
    return corvalo::bench::LoadDemoScoringVault(CORVALO_ATTRIB_SCHEMA, CORVALO_DEMO_SOURCES, "bench::tricks");
}

// The containers of the sequence, one per step.
std::vector<TricksDataContainer> Script(int32_t ollie, int32_t kickflip) {
    std::vector<TricksDataContainer> steps(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        TricksDataContainer& c = steps[size_t(i)];
        const int t = i % kLine;
        c.distanceTravelledThisFrame = 0.12f;
        c.pushRegular = t % 30 == 0;
        c.LinetimePoints = t < 100 ? 50 : 0;
        c.LineScore = uint32_t(t * 10);
        c.MulSequenceScore = uint32_t(t * 12);
        c.SequenceScoreMultiplier = 1.5f;
        if (t == 10) {
            c.wasTrickStarted = c.wasNewSequenceStarted = true;
            c.trickStarted_Index = ollie;
        }
        if (t > 10 && t < 40) {
            c.isAerialTrickInProgress = true;
            c.trickCurrent_180Count_Set = c.trickCurrent_FlipCount_Set = true;
            c.trickCurrent_180Count = t / 10;
            c.trickCurrent_FlipCount = t / 15;
        }
        if (t == 20) {
            c.wasTrickStarted = true;
            c.trickStarted_Index = kickflip;
        }
        if (t == 40) {
            c.airFinished = c.wasTrickCompleted = true;
            c.trickCompleted_Airtime = 0.5f;
        }
        if (t > 40 && t < 70) c.GrindDistance = float(t - 40) * 0.1f;
        if (t == 80) {
            c.wasSequenceCompleted = true;
            c.FSequenceScore = 1500;
            c.sequenceCompletedTrickCount = 2;
            c.trickCompleted_GrindLength_Set = true;
            c.trickCompleted_GrindLength = 3.0f;
        }
        if (t == 100) c.wasTrickWipedOut = c.isWipedOut = true;
        if (t == 110) c.isWipeOutOver = c.isReadyToScore = true;
    }
    return steps;
}

void BM_TricksHandler600Steps(benchmark::State& state) {
    if (!LoadDemoVault()) {
        state.SkipWithError("the demo vault does not load");
        return;
    }
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Create(dizov::kMemCategory_BE);
    dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()->mGameState = Vyk::BE::eGameState_None;
    Vyk::BE::TricksBackEnd* tricks = Vyk::BE::BackEndManager::Get<Vyk::BE::TricksBackEnd>();
    const Vyk::Score::TrickDatabase* db = Vyk::Score::TrickScoringSettings::sTrickDatabase;
    const std::vector<TricksDataContainer> steps =
        Script(db->FindTrickIndexFromKey(Attrib::StringToKey("ollie")), db->FindTrickIndexFromKey(Attrib::StringToKey("kickflip")));
    double nsPerStep = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const TricksDataContainer& c : steps) {
            cMsgUpdateTricksBE message(&c);
            tricks->ReceiveTricksDataEventMsg(message);
        }
        const auto end = std::chrono::steady_clock::now();
        nsPerStep = double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / kSteps;
        benchmark::DoNotOptimize(tricks->GetScore());
    }
    state.counters["ns_per_step"] = nsPerStep;
    state.counters["share_of_16.7ms_step"] = nsPerStep / 16.7e6;
    state.counters["book_tricks"] = double(tricks->GetTrickBookSize());
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Destroy();
}
BENCHMARK(BM_TricksHandler600Steps)->Unit(benchmark::kMicrosecond);

}  // namespace
