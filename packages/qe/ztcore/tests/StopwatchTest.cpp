#include <gtest/gtest.h>

#include <cmath>

#include "platform/os/Host.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/os/tests/ClockModes.h"
#include "ztcore/Stopwatch.h"

using namespace zt::core::timer;

namespace {

// Runs a stopwatch for `ticks` time-base ticks of the virtual clock: the interval it counts.
void RunFor(Stopwatch& sw, OSTime ticks) {
    sw.Start();
    platform::os::AdvanceClock(ticks);
    sw.Stop();
}

TEST(StopwatchSetup, FiguresFollowTheTimeBaseAndProcessorClocks) {
    EXPECT_EQ(mStopwatchFrequency, 60750000u);
    EXPECT_EQ(mCPUFrequency, 729000000u);
    EXPECT_EQ(mTimeBaseCoefficient, 12u);
    EXPECT_FLOAT_EQ(mStopwatchCyclesToMillisecondsCoefficient, 1000.0f / 60750000.0f);
    EXPECT_FLOAT_EQ(mStopwatchCyclesToMinutesCoefficient, 0.016666668f / 60750000.0f);
    EXPECT_FLOAT_EQ(mMillisecondsToStopwatchCyclesCoefficient, 60750.0f);
    EXPECT_FLOAT_EQ(mCPUCyclesToMicrosecondsCoefficient, 1000000.0f / 729000000.0f);
    EXPECT_FLOAT_EQ(mSecondsToCPUCyclesCoefficient, 729000000.0f);
    // Reading the virtual clock moves it not at all: nothing to take off.
    EXPECT_EQ(mStopwatchCycleReadingOverhead, 0u);
    EXPECT_EQ(mCPUCycleReadingOverhead, 0u);
}

TEST(Stopwatch, ConvertsTimeBaseTicksIntoItsUnits) {
    struct Row {
        int32_t units;
        OSTime ticks;
        uint64_t expected;
    } rows[] = {
        {Stopwatch::UnitsMilliseconds, 60750, 1},
        {Stopwatch::UnitsMilliseconds, 60750000, 1000},
        {Stopwatch::UnitsMicroseconds, 60750, 1000},
        {Stopwatch::UnitsNanoseconds, 60750, 1000000},
        {Stopwatch::UnitsSeconds, 60750000 * 3, 3},
        {Stopwatch::UnitsMinutes, int64_t(60750000) * 120, 2},
        {Stopwatch::UnitsCycles, 12345, 12345},
        {Stopwatch::UnitsUserDefined, 12345, 12345},
        {Stopwatch::UnitsCPUCycles, 60750, 729000},
    };
    for (const Row& r : rows) {
        Stopwatch sw(r.units);
        RunFor(sw, r.ticks);
        EXPECT_EQ(sw.GetElapsedTime(), r.expected) << "units " << r.units << ", " << r.ticks << " ticks";
        EXPECT_NEAR(sw.GetElapsedTimeFloat(), float(r.expected), float(r.expected) * 1e-5f) << "units " << r.units;
    }
}

TEST(Stopwatch, ProcessorCycleIntervalsSurviveTheCounterWrapping) {
    // Move the virtual clock to just before the 32-bit cycle count (ticks x 12) wraps.
    constexpr uint32_t kPeriod = 1u << 30;       // 12 t mod 2^32 = 4 (3 t mod 2^30)
    constexpr uint32_t kInverseOfThree = 0xAAAAAAABu & (kPeriod - 1);
    uint32_t now = OSGetTick() & (kPeriod - 1);
    uint32_t target = uint32_t((uint64_t(kPeriod - 2000) * kInverseOfThree) & (kPeriod - 1));
    platform::os::AdvanceClock(OSTime((target - now) & (kPeriod - 1)));
    Stopwatch sw(Stopwatch::UnitsCPUCycles);
    RunFor(sw, 60750);
    EXPECT_EQ(sw.GetElapsedTime(), 729000u);
}

TEST(Stopwatch, AccumulatesOverIntervalsAndIgnoresStopWhenStopped) {
    Stopwatch sw(Stopwatch::UnitsMilliseconds);
    sw.Stop();
    EXPECT_EQ(sw.GetElapsedTime(), 0u) << "never started";
    RunFor(sw, 60750 * 3);
    platform::os::AdvanceClock(60750 * 100);  // stopped: not counted
    RunFor(sw, 60750 * 4);
    sw.Stop();
    EXPECT_EQ(sw.GetElapsedTime(), 7u);
    sw.Reset();
    EXPECT_EQ(sw.GetElapsedTime(), 0u);
}

TEST(Stopwatch, AnIntervalWithinTheReadingOverheadCountsOneUnit) {
    Stopwatch sw(Stopwatch::UnitsCycles);
    sw.Start();
    sw.Stop();
    EXPECT_EQ(sw.GetElapsedTime(), 1u);
    sw.Start();
    sw.Stop();
    EXPECT_EQ(sw.GetElapsedTime(), 2u);
}

TEST(Stopwatch, ARunningStopwatchReportsTheIntervalSoFar) {
    Stopwatch sw(Stopwatch::UnitsMilliseconds, true);
    platform::os::AdvanceClock(60750 * 5);
    EXPECT_EQ(sw.GetElapsedTime(), 5u);
    platform::os::AdvanceClock(60750 * 5);
    EXPECT_EQ(sw.GetElapsedTime(), 10u);
}

TEST(Stopwatch, UnknownUnitsKeepThePreviousCoefficient) {
    Stopwatch sw(Stopwatch::UnitsMilliseconds);
    sw.SetUnits(7);
    RunFor(sw, 60750 * 2);
    EXPECT_EQ(sw.GetElapsedTime(), 2u) << "still milliseconds";
    sw.SetUnits(Stopwatch::UnitsUserDefined);
    EXPECT_EQ(sw.GetElapsedTime(), uint64_t(60750 * 2)) << "raw clock units";
}

TEST(Stopwatch, RoundsToNearest) {
    struct Row {
        OSTime ticks;
        uint64_t expected;
    } rows[] = {{60750 / 2 - 100, 0}, {60750 / 2 + 100, 1}, {60750 + 60750 / 2 + 100, 2}};
    for (const Row& r : rows) {
        Stopwatch sw(Stopwatch::UnitsMilliseconds);
        RunFor(sw, r.ticks);
        EXPECT_EQ(sw.GetElapsedTime(), r.expected) << r.ticks << " ticks";
    }
}

class StopwatchClocks : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(StopwatchClocks);

TEST_P(StopwatchClocks, MeasuresASleepOnEitherClock) {
    Stopwatch sw(Stopwatch::UnitsMilliseconds, true);
    OSSleepTicks(OSMillisecondsToTicks(20));
    sw.Stop();
    EXPECT_GE(sw.GetElapsedTime(), 20u);
    if (isVirtual()) {
        EXPECT_EQ(sw.GetElapsedTime(), 20u);
    }
}

}  // namespace
