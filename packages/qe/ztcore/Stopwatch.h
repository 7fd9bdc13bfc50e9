#pragma once
// Elapsed time on the console's time base (or in processor cycles), accumulated over any number
// of start/stop intervals and reported in a chosen unit.

#include <cstdint>

namespace zt::core::timer {

// Process-wide clock figures and conversion coefficients, set once at start-up.
extern uint64_t mStopwatchFrequency;  // time-base ticks per second
extern uint64_t mCPUFrequency;        // processor cycles per second
extern uint64_t mTimeBaseCoefficient; // processor cycles per time-base tick

extern float mStopwatchCyclesToNanosecondsCoefficient;
extern float mStopwatchCyclesToMicrosecondsCoefficient;
extern float mStopwatchCyclesToMillisecondsCoefficient;
extern float mStopwatchCyclesToSecondsCoefficient;
extern float mStopwatchCyclesToMinutesCoefficient;
extern float mNanosecondsToStopwatchCyclesCoefficient;
extern float mMicrosecondsToStopwatchCyclesCoefficient;
extern float mMillisecondsToStopwatchCyclesCoefficient;
extern float mSecondsToStopwatchCyclesCoefficient;
extern float mMinutesToStopwatchCyclesCoefficient;

extern float mCPUCyclesToNanosecondsCoefficient;
extern float mCPUCyclesToMicrosecondsCoefficient;
extern float mCPUCyclesToMillisecondsCoefficient;
extern float mCPUCyclesToSecondsCoefficient;
extern float mCPUCyclesToMinutesCoefficient;
extern float mNanosecondsToCPUCyclesCoefficient;
extern float mMicrosecondsToCPUCyclesCoefficient;
extern float mMillisecondsToCPUCyclesCoefficient;
extern float mSecondsToCPUCyclesCoefficient;
extern float mMinutesToCPUCyclesCoefficient;

extern uint64_t mStopwatchCycleReadingOverhead;  // least difference of two back-to-back readings
extern uint64_t mCPUCycleReadingOverhead;

// Computes the figures above when they are not set yet; runs during static initialisation.
void SetupStopwatchCoefficients();

struct AutoStopwatchSetup {
    AutoStopwatchSetup() { SetupStopwatchCoefficients(); }
};

class Stopwatch {
public:
    enum Units : int32_t {
        UnitsCycles = 0,     // time-base ticks
        UnitsCPUCycles = 1,  // processor cycles (a 32-bit count: wraps after about 5.9 s)
        UnitsNanoseconds = 2,
        UnitsMicroseconds = 3,
        UnitsMilliseconds = 4,
        UnitsSeconds = 5,
        UnitsMinutes = 6,
        UnitsUserDefined = 1000,  // raw clock units
    };

    explicit Stopwatch(int32_t units = UnitsCycles, bool bStartImmediately = false);
    virtual ~Stopwatch() = default;

    void SetUnits(int32_t units);  // an unknown unit keeps the previous coefficient
    void Start();
    void Stop();                   // adds the running interval to the total
    void Reset();                  // stopped, with nothing accumulated
    uint64_t GetElapsedTime() const;  // in the reporting unit, rounded to nearest
    float GetElapsedTimeFloat() const;

private:
    uint64_t ReadClock() const;
    uint64_t RunningInterval() const;

    int32_t mUnits;
    uint64_t mStartTime;         // clock reading at Start; 0 when stopped
    uint64_t mTotalElapsedTime;  // clock units of finished intervals
    float mStopwatchCyclesToUnitsCoefficient;
};

}  // namespace zt::core::timer
