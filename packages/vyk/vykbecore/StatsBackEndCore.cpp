#include "vykbecore/StatsBackEndCore.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "scaffold/ByteStream.h"
#include "ztmath/Scalar.h"

namespace Vyk::BE {

namespace {

struct tBestDefault {
    const char* mName;
    float mThreshold;
    bool mHud;
    int32_t mSpeech;
};
constexpr tBestDefault kBests[kNumPersonalBests] = {
    {"BKP_RECORD_BESTS_01", 500, false, 929}, {"BKP_RECORD_BESTS_02", 9, false, 929},
    {"BKP_RECORD_BESTS_03", 6, false, 929},   {"BKP_RECORD_BESTS_05", 2000, true, 943},
    {"BKP_RECORD_BESTS_06", 35, false, 934},  {"BKP_RECORD_BESTS_07", 4, true, 943},
    {"BKP_RECORD_BESTS_10", 2, true, 943},    {"BKP_RECORD_BESTS_11", 4, false, 943},
    {"BKP_RECORD_BESTS_12", 15, true, 943},   {"BKP_RECORD_BESTS_13", 5, true, 933},
    {"BKP_RECORD_BESTS_14", 2, false, 932},   {"BKP_RECORD_BESTS_15", 2, false, 928},
    {"BKP_RECORD_BESTS_16", 2, false, 830},
};

constexpr const char* kMilestoneDigits[kNumMilestones] = {"01", "06", "07", "08", "09", "10", "11", "12", "13",
                                                          "15", "16", "19", "44", "45", "21", "22", "23", "24",
                                                          "25", "26", "42", "43", "33", "34", "35", "36", "37"};

struct tStatName {
    int16_t mIndex;
    const char* mDigits;
    bool mVisible;
};
constexpr tStatName kStatNames[] = {
    {252, "45", false}, {253, "08", true},  {254, "09", true},  {255, "10", true},  {256, "82", true},
    {257, "84", true},  {258, "14", true},  {259, "15", true},  {260, "83", true},  {261, "20", true},
    {262, "19", true},  {263, "17", true},  {264, "16", true},  {265, "18", true},  {266, "38", true},
    {267, "39", true},  {268, "85", true},  {269, "27", true},  {270, "32", true},  {271, "33", true},
    {272, "30", true},  {273, "31", true},  {274, "35", true},  {275, "86", true},  {276, "37", true},
    {277, "36", false}, {278, "49", false}, {279, "40", false}, {280, "41", false}, {282, "43", false},
    {283, "44", false}, {284, "76", false}, {285, "78", false}, {286, "80", false}, {287, "74", false},
    {307, "77", false}, {310, "79", false}, {311, "81", false}, {320, "05", true},  {321, "03", true},
    {323, "46", true},  {325, "50", true},  {328, "21", true},
};

constexpr const char* kPartNames[kNumInjuryParts] = {
    "ID_SKELETON_SKATEBOARD_ROOT",   "ID_SKELETON_PART_NECK1",        "ID_SKELETON_PART_NECK",
    "ID_SKELETON_PART_LEFTHAND",     "ID_SKELETON_PART_LEFTFOREARM",  "ID_SKELETON_PART_LEFTARM",
    "ID_SKELETON_PART_LEFTSHOULDER", "ID_SKELETON_PART_RIGHTHAND",    "ID_SKELETON_PART_RIGHTFOREARM",
    "ID_SKELETON_PART_RIGHTARM",     "ID_SKELETON_PART_RIGHTSHOULDER", "ID_SKELETON_PART_SPINE3",
    "ID_SKELETON_PART_SPINE2",       "ID_SKELETON_PART_SPINE1",       "ID_SKELETON_PART_SPINE",
    "ID_SKELETON_PART_LEFTTOEBASE",  "ID_SKELETON_PART_LEFTFOOT",     "ID_SKELETON_PART_LEFTLEG",
    "ID_SKELETON_PART_LEFTUPLEG",    "ID_SKELETON_PART_RIGHTTOEBASE", "ID_SKELETON_PART_RIGHTFOOT",
    "ID_SKELETON_PART_RIGHTLEG",     "ID_SKELETON_PART_RIGHTUPLEG",   "ID_SKELETON_PART_HIPS",
};

// Skeleton part to group; parts outside the table have none.
constexpr eSkeletonGroups kPartGroup[kNumInjuryParts] = {
    eSkeletonGroup_Undefined,      eSkeletonGroup_HEAD,           eSkeletonGroup_HEAD,
    eSkeletonGroup_LOWERARM_LEFT,  eSkeletonGroup_LOWERARM_LEFT,  eSkeletonGroup_UPPPERARM_LEFT,
    eSkeletonGroup_UPPPERARM_LEFT, eSkeletonGroup_LOWERARM_RIGHT, eSkeletonGroup_LOWERARM_RIGHT,
    eSkeletonGroup_UPPPERARM_RIGHT, eSkeletonGroup_UPPPERARM_RIGHT, eSkeletonGroup_RIBCAGE,
    eSkeletonGroup_RIBCAGE,        eSkeletonGroup_RIBCAGE,        eSkeletonGroup_RIBCAGE,
    eSkeletonGroup_LOWERLEG_LEFT,  eSkeletonGroup_LOWERLEG_LEFT,  eSkeletonGroup_LOWERLEG_LEFT,
    eSkeletonGroup_UPPERLEG_LEFT,  eSkeletonGroup_LOWERLEG_RIGHT, eSkeletonGroup_LOWERLEG_RIGHT,
    eSkeletonGroup_LOWERLEG_RIGHT, eSkeletonGroup_UPPERLEG_RIGHT, eSkeletonGroup_HIPS,
};

template <size_t N> void SetName(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N);  // every built-in name is shorter than the field
}

// Float to an unsigned count: whole part toward zero, negative and NaN 0, huge saturated.
uint32_t ToCount(float value) {
    const int32_t whole = zt::math::fpu::detail::TruncToInt32(value);
    return whole < 0 ? 0u : uint32_t(whole);
}

template <size_t N> void Terminate(char (&field)[N]) { field[N - 1] = '\0'; }

}  // namespace

void BuildInitialStatsData(tStatsData& data) {
    std::memset(&data, 0, sizeof(data));
    char name[kStatsNameSize];
    for (int32_t m = 0; m < kNumMilestones; ++m) {
        std::snprintf(name, sizeof(name), "ID_RECORD_MILESTONES_%s", kMilestoneDigits[m]);
        SetName(data.MilestoneInfoTable[m].mName, name);
    }
    for (int32_t b = 0; b < kNumPersonalBests; ++b) {
        tPersonalBestInfo& best = data.PersonalBestsInfoTable[b];
        SetName(best.mName, kBests[b].mName);
        best.mThreshold = kBests[b].mThreshold;
        best.mHudDisplay = kBests[b].mHud ? 1 : 0;
        best.mSpeechEventId = kBests[b].mSpeech;
    }
    for (int32_t s = 0; s < kNumPerTrickStats; ++s) SetName(data.StatsInfoTable[s].mNameHAL, "NULL");
    for (const tStatName& s : kStatNames) {
        std::snprintf(name, sizeof(name), "BKP_RECORD_STATS_%s", s.mDigits);
        SetName(data.StatsInfoTable[s.mIndex].mNameHAL, name);
        data.StatsInfoTable[s.mIndex].mVisible = s.mVisible ? 1 : 0;
    }
    for (int32_t p = 0; p < kNumInjuryParts; ++p) SetName(data.InjuryLogInfoTable[p].mNameHAL, kPartNames[p]);
    for (int32_t h = 0; h < kNumHOMStats; ++h) SetName(data.HallOfMeatInfoTable[h].mNameHAL, "NULL");
}

StatsBackEndCore::StatsBackEndCore(uint32_t slot) : IBackEndModule(slot) {
    BuildInitialStatsData(mCompletePackedStatsData);
    SetViews();
}

void StatsBackEndCore::SetViews() {
    tStatsData& d = mCompletePackedStatsData;
    mMilestoneInfo = d.MilestoneInfoTable;
    mNumMilestones = kNumMilestones;
    mStatsInfo = d.StatsInfoTable;
    mNumStats = kNumStats;
    mPersonalBestsInfo = d.PersonalBestsInfoTable;
    mNumPersonalBests = kNumPersonalBests;
    mInjuryLogInfo = d.InjuryLogInfoTable;
    mNumInjuries = kNumInjuryParts;
    mHOMStatsInfo = d.HallOfMeatInfoTable;
    mNumHOMStats = kNumHOMStats;
    for (int32_t level = 0; level < kNumStatsLevels; ++level) {
        mOwnTheLotStatsInfo[level] = d.OwnTheLotStatsInfoTable[level];
        mHOMChallengeStatsInfo[level] = d.PerLevelHallOfMeatInfoTable[level];
    }
}

void StatsBackEndCore::SetNameReferences() {
    for (int32_t level = 0; level < kNumStatsLevels; ++level)
        for (int32_t r = 0; r < kNumLevelRequirements; ++r) mOwnTheLotStatsInfo[level][r].mNameHAL = uint32_t(r);
}

void StatsBackEndCore::CoreInit() {
    SetViews();
    for (int32_t level = 0; level < kNumStatsLevels; ++level) {
        for (int32_t r = 0; r < kNumLevelRequirements; ++r) {
            tOwnTheLotStatsInfo& otl = mOwnTheLotStatsInfo[level][r];
            otl.mStatisticValue = 0u;
            otl.mCompleted = 0;
            tHallOfMeatStatsInfo& hom = mHOMChallengeStatsInfo[level][r];
            std::memcpy(hom.mNameHAL, mHOMStatsInfo[r].mNameHAL, kStatsNameSize);
            hom.mStatisticValue = 0u;
            hom.mCompleted = 0;
        }
    }
    SetNameReferences();
    for (int32_t m = 0; m < kNumMilestones; ++m) {
        mMilestoneInfo[m].mRunningValue = 0.0f;
        mMilestoneInfo[m].mAchieved = 0;
    }
    for (int32_t s = 0; s < kNumStats; ++s) mStatsInfo[s].mStatisticValue = 0.0f;
    for (int32_t b = 0; b < kNumPersonalBests; ++b) {
        mPersonalBestsInfo[b].mStatisticValue = float(mPersonalBestsInfo[b].mThreshold);
        mPersonalBestsInfo[b].mbBroken = 0;
    }
    // A new profile starts without the previous one's hall-of-meat totals.
    for (int32_t h = 0; h < kNumHOMStats; ++h) mHOMStatsInfo[h].mStatisticValue = 0u;
    for (int32_t p = 0; p < kNumInjuryParts; ++p) {
        mInjuryLogInfo[p].mBruiseCount = 0u;
        mInjuryLogInfo[p].mSprainCount = 0u;
        mInjuryLogInfo[p].mBreakCount = 0u;
    }
}

bool StatsBackEndCore::LoadData(ByteStream& stream) {
    if (stream.GetRemaining() < sizeof(tStatsData)) {
        stream.Skip(sizeof(tStatsData));  // fails the stream as a short read would
        return false;
    }
    tStatsData& d = mCompletePackedStatsData;
    if (stream.ReadBytes(&d, sizeof(d)) == 0) return false;
    // The names come from the save now; each stays within its field.
    for (tMilestoneInfo& m : d.MilestoneInfoTable) Terminate(m.mName);
    for (tPersonalBestInfo& b : d.PersonalBestsInfoTable) Terminate(b.mName);
    for (tStatsInfo& s : d.StatsInfoTable) Terminate(s.mNameHAL);
    for (tInjuryLogInfo& p : d.InjuryLogInfoTable) Terminate(p.mNameHAL);
    for (tHallOfMeatStatsInfo& h : d.HallOfMeatInfoTable) Terminate(h.mNameHAL);
    for (auto& level : d.PerLevelHallOfMeatInfoTable)
        for (tHallOfMeatStatsInfo& h : level) Terminate(h.mNameHAL);
    SetViews();
    SetNameReferences();
    return true;
}

bool StatsBackEndCore::SaveData(ByteStream& stream) const {
    if (stream.GetRemaining() < sizeof(tStatsData)) {
        stream.Skip(sizeof(tStatsData));
        return false;
    }
    return stream.WriteBytes(&mCompletePackedStatsData, sizeof(tStatsData)) != 0;
}

float StatsBackEndCore::GetStatistic(eStatistic statistic) const {
    return ValidStatistic(statistic) ? float(mStatsInfo[statistic].mStatisticValue) : 0.0f;
}

int32_t StatsBackEndCore::GetStatsCount() const {
    int32_t visible = 0;
    for (int32_t s = 0; s < kNumStats; ++s) visible += mStatsInfo[s].mVisible != 0 ? 1 : 0;
    return visible;
}

const char* StatsBackEndCore::GetStatsName(eStatistic statistic) const {
    return ValidStatistic(statistic) ? mStatsInfo[statistic].mNameHAL : "";
}

uint32_t StatsBackEndCore::GetInjuryCount(int32_t part, int32_t level) const {
    if (!ValidPart(part)) return 0;
    const tInjuryLogInfo& p = mInjuryLogInfo[part];
    switch (level) {
    case eDAMAGELEVEL_BRUISED: return p.mBruiseCount;
    case eDAMAGELEVEL_SPRAINED: return p.mSprainCount;
    case eDAMAGELEVEL_BROKEN: return p.mBreakCount;
    default: return 0;
    }
}

uint32_t StatsBackEndCore::GetHOMStatsData(int32_t index) const {
    return ValidHOM(index) ? uint32_t(mHOMStatsInfo[index].mStatisticValue) : 0u;
}

bool StatsBackEndCore::IsMilestoneAchieved(int32_t index) const {
    return ValidMilestone(index) && mMilestoneInfo[index].mAchieved != 0;
}

float StatsBackEndCore::GetMilestoneRunningValue(int32_t index) const {
    return ValidMilestone(index) ? float(mMilestoneInfo[index].mRunningValue) : 0.0f;
}

const char* StatsBackEndCore::GetPersonalBestsName(int32_t index) {
    return Scratch(ValidBest(index) ? mPersonalBestsInfo[index].mName : "");
}

float StatsBackEndCore::GetPersonalBestsRawValue(int32_t index) const {
    return ValidBest(index) ? float(mPersonalBestsInfo[index].mStatisticValue) : 0.0f;
}

float StatsBackEndCore::GetPersonalBestsValueToBreak(int32_t index) const {
    if (!ValidBest(index)) return 0.0f;
    const float value = mPersonalBestsInfo[index].mStatisticValue, threshold = mPersonalBestsInfo[index].mThreshold;
    return value > threshold ? value : threshold;
}

bool StatsBackEndCore::IsPersonalBestBroken(int32_t index) const {
    return ValidBest(index) && mPersonalBestsInfo[index].mbBroken != 0;
}

bool StatsBackEndCore::HasPersonalBestBeenTaggedForUI(int32_t index) const {
    return ValidBest(index) && mPersonalBestsInfo[index].mbNotReadByHUD != 0;
}

void StatsBackEndCore::ClearPersonalBestUITag(int32_t index) {
    if (ValidBest(index)) mPersonalBestsInfo[index].mbNotReadByHUD = 0;
}

bool StatsBackEndCore::IsOwnTheLotRequirementComplete(int32_t level, int32_t requirement) const {
    return ValidLevel(level) && ValidRequirement(requirement) && mOwnTheLotStatsInfo[level][requirement].mCompleted != 0;
}

bool StatsBackEndCore::IsHallOfMeatRequirementComplete(int32_t level, int32_t requirement) const {
    return ValidLevel(level) && ValidRequirement(requirement) && mHOMChallengeStatsInfo[level][requirement].mCompleted != 0;
}

uint32_t StatsBackEndCore::GetOwnTheLotRequirementValue(int32_t level, int32_t requirement) const {
    return ValidLevel(level) && ValidRequirement(requirement) ? uint32_t(mOwnTheLotStatsInfo[level][requirement].mStatisticValue) : 0u;
}

uint32_t StatsBackEndCore::GetHallOfMeatRequirementValue(int32_t level, int32_t requirement) const {
    return ValidLevel(level) && ValidRequirement(requirement) ? uint32_t(mHOMChallengeStatsInfo[level][requirement].mStatisticValue)
                                                              : 0u;
}

const char* StatsBackEndCore::GetMilestoneValue(int32_t index) {
    std::snprintf(mScratch, sizeof(mScratch), "%.2f", double(GetMilestoneRunningValue(index)));
    return mScratch;
}

eSkeletonGroups StatsBackEndCore::GetSkeletonGroupFromPartIndex(int32_t part) {
    return part >= 0 && part < kNumInjuryParts ? kPartGroup[part] : eSkeletonGroup_Undefined;
}

void StatsBackEndCore::UpdateInjury(int32_t part, eSkeletonDamageLevel level, float count) {
    if (!ValidPart(part)) return;
    tInjuryLogInfo& p = mInjuryLogInfo[part];
    const uint32_t n = ToCount(count);
    switch (level) {
    case eDAMAGELEVEL_BRUISED: p.mBruiseCount = p.mBruiseCount + n; break;
    case eDAMAGELEVEL_SPRAINED: p.mSprainCount = p.mSprainCount + n; break;
    case eDAMAGELEVEL_BROKEN: p.mBreakCount = p.mBreakCount + n; break;
    default: break;
    }
}

eUnitsType StatsBackEndCore::Units() const { return eUnitsType(GetDistanceUnit()); }

float StatsBackEndCore::ConvertUnits(float value) const { return Units() == eUnitsType_Imperial ? value * 3.0f : value; }
int32_t StatsBackEndCore::ConvertUnits(int32_t value) const { return Units() == eUnitsType_Imperial ? value * 3 : value; }

StatsBackEndCore::tFormattedTime StatsBackEndCore::secondsToFormattedTime(float s) {
    using zt::math::fpu::detail::TruncToInt32;
    if (!(s > 0.0f)) return {0, 0, 0, 0};
    // In double so that the parts of a large time stay exact; each part saturates on its own.
    const double t = double(s);
    const int32_t hours = TruncToInt32(float(t / 3600.0));
    const int32_t minutes = TruncToInt32(float(t / 60.0 - double(hours) * 60.0));
    const int32_t seconds = TruncToInt32(float(t - double(hours) * 3600.0 - double(minutes) * 60.0));
    const int32_t hundredths = TruncToInt32(float(100.0 * (t - std::floor(t))));
    return {hours, minutes, seconds, hundredths};
}

const char* StatsBackEndCore::Scratch(const char* text) {
    std::snprintf(mScratch, sizeof(mScratch), "%.*s", int(kStatsNameSize), text ? text : "");
    return mScratch;
}

}  // namespace Vyk::BE
