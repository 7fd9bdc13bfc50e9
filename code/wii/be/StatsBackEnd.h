#pragma once
// The statistics back end (slot 10): the career records of the profile. The tricks, wipeout and
// unlockables modules, the challenge layer and the challenge system feed it; the log book, the
// records screens and the HUD read it. Recording runs only in career, after the first game load,
// and never while a profile loads. Completed requirements show on "CentralHUD"; a broken
// personal best plays the mentor's line and tells the trick display. Main thread.

#include <cstdint>

#include "vykbecore/StatsBackEndCore.h"

namespace Vyk::Challenge {
class VykChallengeSystem;
}

namespace Vyk::BE {

class StatsBackEnd : public StatsBackEndCore {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Stats;

    StatsBackEnd() : StatsBackEndCore(kSlot) {}
    void Init() override { CoreInit(); }
    void Purge() override {}
    void DefaultData() { Init(); }
    void Reset() { Init(); }

    const char* GetStatsValue(eStatistic statistic) override;
    void UpdateStats(eStatistic statistic, float value, bool force) override;
    const char* GetMilestoneName(int32_t index) override;
    const char* GetPersonalBestsValue(int32_t index) override;
    void UpdatePersonalBests(int32_t index, float value) override;
    void NotifyPersonalBestsBroken() override;  // UI script call 15
    bool IsRecordingAllowed() const override;
    bool IsPersonalBestsRecordingAllowed() const override;
    void UpdateMilestone(int32_t index, float value) override;
    int32_t GetDistanceUnit() const override;  // the profile's units

    bool IsOwnTheLotRecordingAllowed() const;
    bool IsHallOfMeatRecordingAllowed() const;
    // Accumulate adds; otherwise Max_Broken_Bones_In_Single_Crash keeps the larger value and
    // every other statistic takes the value. Then the level's hall-of-meat requirements.
    void UpdateHallOfMeatStats(int32_t index, float value, bool accumulate);
    void UpdateOwnTheLotStats(eStatistic statistic, float value, bool accumulate);
    void UpdateHallOfMeatChallengeStats(int32_t index, float value, bool accumulate);

    // Display texts, in the scratch buffer (UTF-8 where the front end asks for it).
    const char* GetMetricText(const char* label, float value);  // the label's text with the converted value
    const char* GetInjuryGroupTextValue(int32_t group, int32_t level);
    const char* GetOwnTheLotCompletionString(uint64_t challengeKey, int32_t level, int32_t requirement);
    const char* GetHallOfMeatCompletionString(uint64_t challengeKey, int32_t level, int32_t requirement);

    // Progress as a whole percentage: 100 when completed, else value x 100 / threshold in 64-bit
    // integers (a threshold of 0 or below reads 100), saturated.
    static int32_t ProgressPercent(uint32_t value, int32_t threshold, bool completed);

    // The threshold UpdateMilestone compares against; -1 for the milestones no rule achieves.
    int32_t GetMilestoneThreshold(int32_t index) const;

    // The game module reads and clears it when it closes the wipeout screen.
    static inline bool mHallOfMeatComplete = false;  // main thread

    // The challenge system the gates and requirements consult; the running simulation's unless
    // one is given (tests, and the challenge system's own steps before its simulation exists).
    void SetChallengeSystem(Challenge::VykChallengeSystem* challenges) { mChallenges = challenges; }

private:
    Challenge::VykChallengeSystem* Challenges() const;
    const char* Number(float value);
    const char* Distance(float metres);
    const char* Time(float seconds, bool withSecondsLabel);
    const char* Money(float amount);
    const char* Percentage(float numerator, float denominator);
    const char* RequirementText(uint64_t challengeKey, int32_t level, int32_t requirement, bool hallOfMeat);
    void ShowPendingMilestones();

    Challenge::VykChallengeSystem* mChallenges = nullptr;
};

}  // namespace Vyk::BE
