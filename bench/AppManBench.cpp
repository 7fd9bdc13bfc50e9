// The main loop's pace: a module that wants one update per timer tick, run through AppMan::Run
// with the console's execution manager. Under the real clock the figure is how closely the loop
// keeps to 60 Hz; under the virtual clock, how fast a tick goes on this machine, alone and with
// idle job worker threads beside the loop (which must not slow the clock down).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "jobs/JobScheduler.h"
#include "jobs/SchedulerBackend.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "scaffold/AppMan.h"
#include "scaffold/AppModule.h"
#include "scaffold/WiiExecutionMan.h"
#include "thread/AtomicInt.h"

namespace {

class PacedModule : public AppModule {
public:
    PacedModule(Qe::Thread::AtomicInt32& ticks, int wanted) : mTicks(ticks), mWanted(wanted) {}
    int32_t GetType() override { return AppModuleType::kGame; }
    void GainFocus() override { mLastTick = mTicks.GetValue(); }
    bool PreUpdate(bool appReady) override {
        int32_t tick = mTicks.GetValue();
        if (!appReady || tick == mLastTick) return false;
        mLastTick = tick;
        return true;
    }
    void Update() override {
        times.push_back(OSGetTime());
        if (int(times.size()) == mWanted) AppMan::sTheAppMan->mRequestExitGame.SetValue(1);
    }
    std::vector<OSTime> times;

private:
    Qe::Thread::AtomicInt32& mTicks;
    int mWanted;
    int32_t mLastTick = 0;
};

class PacedApp : public AppMan {
public:
    explicit PacedApp(int updates) : mUpdates(updates) {}
    PacedModule* module = nullptr;
    Qe::Thread::AtomicInt32 ticks{0};

    void SystemEvent() override {}
    bool CanExit() override { return true; }
    ExceptionCallback GetExceptionCallback() override { return nullptr; }
    Vyk::Input::InputManager* GetInputManager() override { return nullptr; }
    int32_t GetModuleUpdateTick() override { return mUpdateTick.GetValue(); }
    void ConstructGameBootDependencies() override {}
    void ConstructPreStubBootDependencies() override {}
    void InBootControllerDisconnection() override {}
    bool IsInFE() override { return false; }
    void Init(int, char**) override {
        module = new PacedModule(ticks, mUpdates);
        mLoadingModule = module;
    }
    void Purge() override {}
    void Flush() override {}
    bool PreUpdate() override { return mActiveModule != nullptr; }
    void PostPostUpdate() override {}
    void TimerCallback(int32_t) override { ticks.Increment(); }
    void PanicExit() override {}
    void PanicExitPrep() override {}

private:
    int mUpdates;
};

std::vector<OSTime> RunLoop(int updates) {
    PacedApp app(updates);
    WiiExecutionMan em;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    app.Run(&em, 1, argv);
    return app.module->times;
}

void BM_MainLoopTickIntervalRealClock(benchmark::State& state) {
    platform::os::SetClockMode(platform::os::ClockMode::Real);
    constexpr double kTickMs = 1000.0 / 60.0;
    std::vector<double> intervals;
    for (auto _ : state) {
        std::vector<OSTime> times = RunLoop(601);
        intervals.clear();
        for (size_t i = 1; i < times.size(); ++i)
            intervals.push_back(double(OSTicksToMicroseconds(times[i] - times[i - 1])) / 1000.0);
    }
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    double worst = 0.0;
    std::vector<double> deviations;
    for (double ms : intervals) {
        worst = std::max(worst, std::fabs(ms - kTickMs));
        deviations.push_back(std::fabs(ms - kTickMs));
    }
    std::sort(deviations.begin(), deviations.end());
    state.counters["ticks"] = double(intervals.size());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["worst_dev_ms"] = worst;
    state.counters["p99_dev_ms"] = deviations[deviations.size() * 99 / 100];
    state.counters["min_ms"] = sorted.front();
    state.counters["max_ms"] = sorted.back();
}
BENCHMARK(BM_MainLoopTickIntervalRealClock)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs 600 ticks per iteration; reports host seconds per tick and the clock steps per tick that
// had to wait out the prompt window for a running thread (0 unless some thread polls).
void RunVirtualTicks(benchmark::State& state) {
    const platform::os::ClockCounts before = platform::os::GetClockCounts();
    for (auto _ : state) benchmark::DoNotOptimize(RunLoop(600).size());
    const platform::os::ClockCounts after = platform::os::GetClockCounts();
    const double ticks = 600.0 * double(state.iterations());
    state.counters["host_s_per_tick"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps_per_tick"] = double(after.steps - before.steps) / ticks;
    state.counters["waited_out_per_tick"] = double(after.stepsWaitedOut - before.stepsWaitedOut) / ticks;
}

void BM_MainLoopVirtualClock600Ticks(benchmark::State& state) {
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    RunVirtualTicks(state);
}
BENCHMARK(BM_MainLoopVirtualClock600Ticks)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MainLoopVirtualClock600TicksWithJobWorkers(benchmark::State& state) {
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    Qe::Jobs::JobScheduler scheduler;
    scheduler.SetProfiling(false);
    if (!scheduler.Initialize(128)) {
        state.SkipWithError("no memory for the job queue");
        return;
    }
    for (int64_t i = 0; i < state.range(0); ++i) scheduler.GetBackend()->AddThread(Qe::Jobs::JobThreadParameters());
    RunVirtualTicks(state);
    scheduler.Destroy();
    state.counters["workers"] = double(state.range(0));
}
BENCHMARK(BM_MainLoopVirtualClock600TicksWithJobWorkers)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
