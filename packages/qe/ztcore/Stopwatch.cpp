#include "ztcore/Stopwatch.h"

#include <cmath>

#include "platform/os/OSTime.h"

namespace zt::core::timer {

uint64_t mStopwatchFrequency = 0;
uint64_t mCPUFrequency = 0;
uint64_t mTimeBaseCoefficient = 0;

float mStopwatchCyclesToNanosecondsCoefficient = 0;
float mStopwatchCyclesToMicrosecondsCoefficient = 0;
float mStopwatchCyclesToMillisecondsCoefficient = 0;
float mStopwatchCyclesToSecondsCoefficient = 0;
float mStopwatchCyclesToMinutesCoefficient = 0;
float mNanosecondsToStopwatchCyclesCoefficient = 0;
float mMicrosecondsToStopwatchCyclesCoefficient = 0;
float mMillisecondsToStopwatchCyclesCoefficient = 0;
float mSecondsToStopwatchCyclesCoefficient = 0;
float mMinutesToStopwatchCyclesCoefficient = 0;

float mCPUCyclesToNanosecondsCoefficient = 0;
float mCPUCyclesToMicrosecondsCoefficient = 0;
float mCPUCyclesToMillisecondsCoefficient = 0;
float mCPUCyclesToSecondsCoefficient = 0;
float mCPUCyclesToMinutesCoefficient = 0;
float mNanosecondsToCPUCyclesCoefficient = 0;
float mMicrosecondsToCPUCyclesCoefficient = 0;
float mMillisecondsToCPUCyclesCoefficient = 0;
float mSecondsToCPUCyclesCoefficient = 0;
float mMinutesToCPUCyclesCoefficient = 0;

uint64_t mStopwatchCycleReadingOverhead = 0;
uint64_t mCPUCycleReadingOverhead = 0;

namespace {

constexpr uint64_t kTimeBaseFrequency = 60750000;  // the bus clock / 4
constexpr uint64_t kProcessorFrequency = 729000000;
constexpr float kOneMinute = 1.0f / 60.0f;         // 0.016666668
constexpr int kOverheadTries = 8;

uint64_t ReadTimeBase() { return uint64_t(OSGetTime()); }

// The processor's cycle counter is the 32-bit tick register scaled, so it wraps.
uint64_t ReadCPUCycles() { return uint32_t(OSGetTick() * uint32_t(mTimeBaseCoefficient)); }

template <typename Read>
uint64_t LeastReadingDifference(Read read) {
    uint64_t least = ~uint64_t(0);
    for (int i = 0; i < kOverheadTries; ++i) {
        uint64_t a = read();
        uint64_t b = read();
        if (b - a < least) least = b - a;
    }
    return least;
}

// A reporting unit's forward coefficient, or null for units that report raw clock units.
const float* CoefficientOf(int32_t units) {
    switch (units) {
        case Stopwatch::UnitsNanoseconds: return &mStopwatchCyclesToNanosecondsCoefficient;
        case Stopwatch::UnitsMicroseconds: return &mStopwatchCyclesToMicrosecondsCoefficient;
        case Stopwatch::UnitsMilliseconds: return &mStopwatchCyclesToMillisecondsCoefficient;
        case Stopwatch::UnitsSeconds: return &mStopwatchCyclesToSecondsCoefficient;
        case Stopwatch::UnitsMinutes: return &mStopwatchCyclesToMinutesCoefficient;
        default: return nullptr;
    }
}

AutoStopwatchSetup sQeTS;

}  // namespace

void SetupStopwatchCoefficients() {
    if (mStopwatchFrequency >= 2) return;
    mStopwatchFrequency = kTimeBaseFrequency;
    mCPUFrequency = kProcessorFrequency;
    mTimeBaseCoefficient = mCPUFrequency / mStopwatchFrequency;

    float tb = float(mStopwatchFrequency);
    mStopwatchCyclesToNanosecondsCoefficient = 1000000000.0f / tb;
    mStopwatchCyclesToMicrosecondsCoefficient = 1000000.0f / tb;
    mStopwatchCyclesToMillisecondsCoefficient = 1000.0f / tb;
    mStopwatchCyclesToSecondsCoefficient = 1.0f / tb;
    mStopwatchCyclesToMinutesCoefficient = kOneMinute / tb;
    mNanosecondsToStopwatchCyclesCoefficient = 1.0f / mStopwatchCyclesToNanosecondsCoefficient;
    mMicrosecondsToStopwatchCyclesCoefficient = 1.0f / mStopwatchCyclesToMicrosecondsCoefficient;
    mMillisecondsToStopwatchCyclesCoefficient = 1.0f / mStopwatchCyclesToMillisecondsCoefficient;
    mSecondsToStopwatchCyclesCoefficient = 1.0f / mStopwatchCyclesToSecondsCoefficient;
    mMinutesToStopwatchCyclesCoefficient = 1.0f / mStopwatchCyclesToMinutesCoefficient;

    float cpu = float(mCPUFrequency);
    mCPUCyclesToNanosecondsCoefficient = 1000000000.0f / cpu;
    mCPUCyclesToMicrosecondsCoefficient = 1000000.0f / cpu;
    mCPUCyclesToMillisecondsCoefficient = 1000.0f / cpu;
    mCPUCyclesToSecondsCoefficient = 1.0f / cpu;
    mCPUCyclesToMinutesCoefficient = kOneMinute / cpu;
    mNanosecondsToCPUCyclesCoefficient = 1.0f / mCPUCyclesToNanosecondsCoefficient;
    mMicrosecondsToCPUCyclesCoefficient = 1.0f / mCPUCyclesToMicrosecondsCoefficient;
    mMillisecondsToCPUCyclesCoefficient = 1.0f / mCPUCyclesToMillisecondsCoefficient;
    mSecondsToCPUCyclesCoefficient = 1.0f / mCPUCyclesToSecondsCoefficient;
    mMinutesToCPUCyclesCoefficient = 1.0f / mCPUCyclesToMinutesCoefficient;

    mStopwatchCycleReadingOverhead = LeastReadingDifference(ReadTimeBase);
    mCPUCycleReadingOverhead = LeastReadingDifference(ReadCPUCycles);
}

Stopwatch::Stopwatch(int32_t units, bool bStartImmediately)
    : mUnits(UnitsCycles), mStartTime(0), mTotalElapsedTime(0), mStopwatchCyclesToUnitsCoefficient(1.0f) {
    SetupStopwatchCoefficients();
    SetUnits(units);
    if (bStartImmediately) Start();
}

void Stopwatch::SetUnits(int32_t units) {
    mUnits = units;
    if (units == UnitsCycles || units == UnitsCPUCycles || units == UnitsUserDefined) {
        mStopwatchCyclesToUnitsCoefficient = 1.0f;
    } else if (const float* coefficient = CoefficientOf(units)) {
        mStopwatchCyclesToUnitsCoefficient = *coefficient;
    }
}

uint64_t Stopwatch::ReadClock() const { return mUnits == UnitsCPUCycles ? ReadCPUCycles() : ReadTimeBase(); }

void Stopwatch::Start() { mStartTime = ReadClock(); }

uint64_t Stopwatch::RunningInterval() const {
    uint64_t overhead = mUnits == UnitsCPUCycles ? mCPUCycleReadingOverhead : mStopwatchCycleReadingOverhead;
    uint64_t d = ReadClock() - mStartTime;
    // The cycle counter is 32 bits wide: an interval across its wrap is still measured right.
    if (mUnits == UnitsCPUCycles) d = uint32_t(d);
    return d > overhead ? d - overhead : 1;  // a running interval never counts as nothing
}

void Stopwatch::Stop() {
    if (mStartTime == 0) return;
    mTotalElapsedTime += RunningInterval();
    mStartTime = 0;
}

void Stopwatch::Reset() {
    mStartTime = 0;
    mTotalElapsedTime = 0;
}

float Stopwatch::GetElapsedTimeFloat() const {
    uint64_t c = mTotalElapsedTime + (mStartTime ? RunningInterval() : 0);
    return mStopwatchCyclesToUnitsCoefficient * float(int64_t(c));
}

uint64_t Stopwatch::GetElapsedTime() const {
    uint64_t c = mTotalElapsedTime + (mStartTime ? RunningInterval() : 0);
    // Rounded with one fused multiply-add, so the result does not depend on the compiler.
    return uint64_t(std::fmaf(mStopwatchCyclesToUnitsCoefficient, float(int64_t(c)), 0.49999f));
}

}  // namespace zt::core::timer
