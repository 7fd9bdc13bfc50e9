// The game module's pace on the real clock: 600 game updates with the timer caching controller
// samples at 60 Hz and the video interface retracing at its own rate. Reports simulation steps
// and presentation frames per second and the worst gap between two updates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/main/VykAppMan.h"
#include "code/pres/Presentation.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/Simulation.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/Host.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "scaffold/GameModule.h"

namespace {

using dizov::SingletonHolder;

void OnTick(OSAlarm*, OSContext*) {
    if (Vyk::VYKApp) Vyk::VYKApp->TimerCallback(0);
}

void BM_GameModule600TicksRealClock(benchmark::State& state) {
    constexpr int kTicks = 600;
    Vyk::VykAppMan app;
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    app.InitBoot();
    delete app.mLoadingModule;
    app.mLoadingModule = nullptr;
    SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
    SingletonHolder<Vyk::Audio::AudioSystem>::Create(dizov::kMemCategory_System);
    VIInit();

    OSAlarm timer;
    OSCreateAlarm(&timer);
    OSSetPeriodicAlarm(&timer, OSGetTime(), OSSecondsToTicks(1) / 60, &OnTick);

    double stepsPerSecond = 0, framesPerSecond = 0, worstGapMs = 0;
    for (auto _ : state) {
        Vyk::GameModule game;
        game.Load();
        Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
        Vyk::Presentation* pres = SingletonHolder<Vyk::Presentation>::Get();
        game.Update();  // the first update only starts the game's timer
        std::vector<OSTime> times;
        times.reserve(kTicks + 1);
        times.push_back(OSGetTime());
        for (int i = 0; i < kTicks; ++i) {
            game.Update();
            times.push_back(OSGetTime());
        }
        const double seconds = double(times.back() - times.front()) / double(kOSTimerClock);
        stepsPerSecond = sim ? double(sim->GetGameTick()) / seconds : 0.0;
        framesPerSecond = pres ? double(pres->GetStage2Count()) / seconds : 0.0;
        worstGapMs = 0;
        for (size_t i = 1; i < times.size(); ++i)
            worstGapMs = std::max(worstGapMs, double(OSTicksToMicroseconds(times[i] - times[i - 1])) / 1000.0);
        game.LoseFocus();
        game.Purge();
    }
    OSCancelAlarm(&timer);
    state.counters["steps_per_s"] = stepsPerSecond;
    state.counters["pres_frames_per_s"] = framesPerSecond;
    state.counters["worst_gap_ms"] = worstGapMs;
    app.PurgeApp();
    app.PurgeBoot();
}
BENCHMARK(BM_GameModule600TicksRealClock)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
