#pragma once
// The statistics back end (slot 10): the sink of career records. Its records and saved block come
// with the statistics; so far it keeps what the last wipeout screen has to report.

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

// The statistics the game reports; the full table and its numbering come with the statistics.
enum eStatistic : int32_t {
    eStatistic_Time_Played = 0,
};

class StatsBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Stats;

    StatsBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    // Adds `value` to the statistic (or replaces it); so far only the play time is kept.
    void UpdateStats(eStatistic statistic, float value, bool replace) {
        if (statistic != eStatistic_Time_Played) return;
        mTimePlayed = replace ? value : mTimePlayed + value;
    }
    float GetTimePlayed() const { return mTimePlayed; }
    // A hall-of-meat statistic (an eHOMStatistic, 0-19) as a whole count; those records come with
    // the statistics, until then each reads what was last set, 0 at first.
    uint32_t GetHOMStatsData(int32_t index) const {
        return index >= 0 && index < kNumHOMStats ? uint32_t(mHOMStats[index]) : 0u;
    }
    void SetHOMStatsData(int32_t index, float value) {
        if (index >= 0 && index < kNumHOMStats) mHOMStats[index] = value;
    }
    static constexpr int32_t kNumHOMStats = 20;

    static inline bool mHallOfMeatComplete = false;  // main thread

private:
    float mTimePlayed = 0.0f;  // seconds of simulation steps
    float mHOMStats[kNumHOMStats] = {};
};

}  // namespace Vyk::BE
