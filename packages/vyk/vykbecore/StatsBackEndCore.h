#pragma once
// The statistics back end's base: the saved block with its views and counts, the pending
// completion titles, the readers that need nothing but the block, and the operations the game's
// module implements (feeding, the recording gates, the display texts). Main thread; the save
// thread streams the block while the game waits for it.
//
// Indices that reach the module unchecked elsewhere are checked here: statistic 0-329, milestone
// 0-26, best 0-12, hall-of-meat 0-19, part 0-23, level 0-20, requirement 0-9. A bad one is
// refused (nothing written, reported once) and a reader answers the reset value.

#include <cstdint>

#include "code/wii/be/IBackEndModule.h"
#include "vykbecore/StatsData.h"

namespace Vyk {
class ByteStream;
}

namespace Vyk::BE {

enum eUnitsType : int32_t;

class StatsBackEndCore : public IBackEndModule {
public:
    static constexpr int32_t kMaxMilestoneTitles = 4;
    static constexpr int32_t kMaxHOMMilestoneTitles = 2;
    static constexpr uint32_t kTitleSize = 128;
    static constexpr uint32_t kScratchSize = 64;

    explicit StatsBackEndCore(uint32_t slot);

    // The operations the game's module implements, in this order.
    virtual const char* GetStatsValue(eStatistic statistic) = 0;
    virtual void UpdateStats(eStatistic statistic, float value, bool force) = 0;
    virtual const char* GetMilestoneName(int32_t index) = 0;
    virtual const char* GetPersonalBestsValue(int32_t index) = 0;
    virtual void UpdatePersonalBests(int32_t index, float value) = 0;
    virtual void NotifyPersonalBestsBroken() = 0;
    virtual bool IsRecordingAllowed() const = 0;
    virtual bool IsPersonalBestsRecordingAllowed() const = 0;
    virtual void UpdateMilestone(int32_t index, float value) = 0;
    virtual int32_t GetDistanceUnit() const = 0;

    // Points the views at the block, resets the running values and re-establishes the own-the-lot
    // name references; names, thresholds and visibility stay.
    void CoreInit();

    // The block as the profile file stores it: whole or nothing. A load re-establishes the name
    // references and terminates every text of the block within its field.
    bool LoadData(ByteStream& stream);
    bool SaveData(ByteStream& stream) const;

    // Readers.
    float GetStatistic(eStatistic statistic) const;  // the raw value; 0 for a bad statistic
    int32_t GetStatsCount() const;                   // visible statistics
    const char* GetStatsName(eStatistic statistic) const;  // "" for a bad one
    uint32_t GetInjuryCount(int32_t part, int32_t level) const;  // 0 for other levels
    uint32_t GetHOMStatsData(int32_t index) const;
    bool IsMilestoneAchieved(int32_t index) const;
    float GetMilestoneRunningValue(int32_t index) const;
    const char* GetPersonalBestsName(int32_t index);  // in the scratch buffer
    float GetPersonalBestsRawValue(int32_t index) const;
    float GetPersonalBestsValueToBreak(int32_t index) const;  // the larger of value and threshold
    bool IsPersonalBestBroken(int32_t index) const;
    bool HasPersonalBestBeenTaggedForUI(int32_t index) const;
    void ClearPersonalBestUITag(int32_t index);
    bool IsOwnTheLotRequirementComplete(int32_t level, int32_t requirement) const;
    bool IsHallOfMeatRequirementComplete(int32_t level, int32_t requirement) const;
    uint32_t GetOwnTheLotRequirementValue(int32_t level, int32_t requirement) const;
    uint32_t GetHallOfMeatRequirementValue(int32_t level, int32_t requirement) const;
    const char* GetMilestoneValue(int32_t index);  // "%.2f" of the running value
    static eSkeletonGroups GetSkeletonGroupFromPartIndex(int32_t part);

    // Adds the count (as an unsigned whole number; a negative count adds 0) to the part's bruise,
    // sprain or break count for levels 1-3; other levels change nothing.
    void UpdateInjury(int32_t part, eSkeletonDamageLevel level, float count);

    // Units: a distance in metres becomes feet (x3) when the units are imperial.
    float ConvertUnits(float value) const;
    int32_t ConvertUnits(int32_t value) const;

    struct tFormattedTime {
        int32_t mHours, mMinutes, mSeconds, mHundredths;
    };
    // Whole hours, minutes, seconds and hundredths, each toward zero. Negative and NaN seconds
    // read as 0; huge ones saturate.
    static tFormattedTime secondsToFormattedTime(float seconds);

    const tStatsData& GetBlock() const { return mCompletePackedStatsData; }
    tStatsData& GetBlockForTest() { return mCompletePackedStatsData; }

    bool mLoading = false;  // recording is refused while set
    // Views into the block.
    tMilestoneInfo* mMilestoneInfo = nullptr;
    int32_t mNumMilestones = 0;
    tStatsInfo* mStatsInfo = nullptr;
    int32_t mNumStats = 0;
    tPersonalBestInfo* mPersonalBestsInfo = nullptr;
    int32_t mNumPersonalBests = 0;
    tInjuryLogInfo* mInjuryLogInfo = nullptr;
    int32_t mNumInjuries = 0;
    tHallOfMeatStatsInfo* mHOMStatsInfo = nullptr;
    int32_t mNumHOMStats = 0;
    tOwnTheLotStatsInfo* mOwnTheLotStatsInfo[kNumStatsLevels] = {};
    tHallOfMeatStatsInfo* mHOMChallengeStatsInfo[kNumStatsLevels] = {};

protected:
    bool ValidStatistic(int32_t s) const { return CheckIndex(s, 0, kNumStats - 1, "statistic"); }
    bool ValidMilestone(int32_t m) const { return CheckIndex(m, 0, kNumMilestones - 1, "milestone"); }
    bool ValidBest(int32_t b) const { return CheckIndex(b, 0, kNumPersonalBests - 1, "personal best"); }
    bool ValidHOM(int32_t h) const { return CheckIndex(h, 0, kNumHOMStats - 1, "hall-of-meat statistic"); }
    bool ValidPart(int32_t p) const { return CheckIndex(p, 0, kNumInjuryParts - 1, "skeleton part"); }
    bool ValidLevel(int32_t l) const { return CheckIndex(l, 0, kNumStatsLevels - 1, "level"); }
    bool ValidRequirement(int32_t r) const { return CheckIndex(r, 0, kNumLevelRequirements - 1, "requirement"); }
    void SetViews();
    void SetNameReferences();  // the own-the-lot rows name statistics 0-9
    const char* Scratch(const char* text);  // copies into the scratch buffer
    eUnitsType Units() const;

    tStatsData mCompletePackedStatsData{};
    char mScratch[kScratchSize] = {};  // the last returned text

public:
    char mMilestoneTitle[kMaxMilestoneTitles][kTitleSize] = {};
    char mHOMMilestoneTitle[kMaxHOMMilestoneTitles][kTitleSize] = {};
    char mNBMilestoneCompleteBuffer[kTitleSize] = {};
    int32_t mNBMilestoneComplete = 0;     // titles met; only the first four are kept
    int32_t mNBHOMMilestoneComplete = 0;  // likewise, two
    bool mNewMilestone = false;
    bool mCheatMilestone = false;
    bool mCheatHoM = false;
};

}  // namespace Vyk::BE
