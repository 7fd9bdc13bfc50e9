#include "code/wii/be/StatsBackEnd.h"

#include <cstdio>
#include <cstring>

#include "Localizer/LocalizerManager.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykovoint/OvoIntegration.h"
#include "ztmath/Scalar.h"

namespace Vyk::BE {

namespace {

using Qe::Localizer::LocalizerManager;

// The localised labels of the display texts.
constexpr char kLabelMetres[] = "BKP_RECORD_UNIT_METRES";  // "{0:s} m"
constexpr char kLabelFeet[] = "BKP_RECORD_UNIT_FEET";
constexpr char kLabelSeconds[] = "BKP_RECORD_SECONDS";
constexpr char kLabelNotSet[] = "BKP_RECORD_NOT_SET";
constexpr char kLabelPercent[] = "BKP_RECORD_PERCENT";     // "{0:d}%"
constexpr char kLabelBruises[] = "BKP_RECORD_BRUISES";     // "{0:d}"
constexpr char kLabelSprains[] = "BKP_RECORD_SPRAINS";
constexpr char kLabelBreaks[] = "BKP_RECORD_BREAKS";
constexpr char kLabelProgress[] = "BKP_RECORD_PROGRESS";   // "{0:d}%"

enum class eRule : uint8_t { kAdd, kKeepLarger, kReplace };
enum class eGate : uint8_t { kNone, kFreeSkateTime, kFreeSkateMilestones };

struct tStatRule {
    eStatistic mStatistic;
    eRule mRule;
    eGate mGate;
    int8_t mMilestones[4];  // -1 ends the list
};
// Statistics not listed add and feed no milestone.
constexpr tStatRule kStatRules[] = {
    {eStatistic_Cash_Highest_Bank_Balance, eRule::kKeepLarger, eGate::kNone, {-1, -1, -1, -1}},
    {eStatistic_Best_Sequence_Score, eRule::kKeepLarger, eGate::kNone, {-1, -1, -1, -1}},
    {eStatistic_Point_Line, eRule::kReplace, eGate::kNone, {-1, -1, -1, -1}},
    {eStatistic_Time_Played, eRule::kAdd, eGate::kFreeSkateTime, {11, -1, -1, -1}},
    {eStatistic_Total_Time_In_No_Dozoz_Zones, eRule::kAdd, eGate::kFreeSkateMilestones, {9, 10, -1, -1}},
    {eStatistic_Chase_Number_of_Chases_Caused, eRule::kAdd, eGate::kNone, {1, 2, 3, 4}},
    {eStatistic_Number_of_Escape_from_Chases, eRule::kAdd, eGate::kNone, {5, 6, 7, 8}},
    {eStatistic_Injury_Total_Bones_Broken, eRule::kAdd, eGate::kNone, {12, 13, -1, -1}},
    {eStatistic_Do_A_FlipTrick, eRule::kAdd, eGate::kNone, {17, -1, -1, -1}},
    {eStatistic_Challenge_Completed, eRule::kAdd, eGate::kNone, {0, -1, -1, -1}},
    {eStatistic_Challenge_Film_Completed, eRule::kAdd, eGate::kNone, {21, -1, -1, -1}},
    {eStatistic_Challenge_Photo_Completed, eRule::kAdd, eGate::kNone, {20, -1, -1, -1}},
    {eStatistic_Challenge_Pro_Completed, eRule::kAdd, eGate::kNone, {19, -1, -1, -1}},
    {eStatistic_Challenge_Race_Completed, eRule::kAdd, eGate::kNone, {25, -1, -1, -1}},
    {eStatistic_Challenge_Contest_Completed, eRule::kAdd, eGate::kNone, {24, -1, -1, -1}},
    {eStatistic_Challenge_Own_A_Spot, eRule::kAdd, eGate::kNone, {15, 16, -1, -1}},
    {eStatistic_Do_A_Trick, eRule::kAdd, eGate::kNone, {18, -1, -1, -1}},
    {eStatistic_Total_Air_Time, eRule::kAdd, eGate::kNone, {14, -1, -1, -1}},
    {eStatistic_Total_Grind_Distance, eRule::kAdd, eGate::kNone, {26, -1, -1, -1}},
    {eStatistic_Total_Distance_Travelled, eRule::kAdd, eGate::kNone, {22, 23, -1, -1}},
};

const tStatRule* RuleOf(eStatistic statistic) {
    for (const tStatRule& r : kStatRules)
        if (r.mStatistic == statistic) return &r;
    return nullptr;
}

// Milestone thresholds: a fixed figure, a count of challenges by type, or none.
constexpr int32_t kNoThreshold = -1;
constexpr int32_t kFixedThreshold[kNumMilestones] = {
    0, 1, 5, 25, 50, 1, 5, 25, 50, 3600, 10800, 43200, 100, kNoThreshold, 300, 1, 0, kNoThreshold, kNoThreshold, 0,
    0, 0, 10000, 100000, 0, 0, 1000,
};
// eChallengeTypes counted for the milestones that count challenges (-1 ends a list).
constexpr int32_t kOwnTheSpot = 23, kPro = 42, kPhoto = 20, kFilm = 21;
constexpr int32_t kBestTrick = 22, kJam = 29, kMegaRamp = 40, kStreetSkating = 41, kDeathRace = 33, kSpotRace = 34;
struct tCountedTypes {
    int32_t mMilestone;
    int32_t mTypes[4];
};
constexpr tCountedTypes kCountedTypes[] = {
    {16, {kOwnTheSpot, -1, -1, -1}},
    {19, {kPro, -1, -1, -1}},
    {20, {kPhoto, -1, -1, -1}},
    {21, {kFilm, -1, -1, -1}},
    {24, {kBestTrick, kJam, kMegaRamp, kStreetSkating}},
    {25, {kDeathRace, kSpotRace, -1, -1}},
};

// The whole part of a float as an unsigned count: negative and NaN 0, huge saturated.
uint32_t ToCount(float value) {
    const int32_t whole = zt::math::fpu::detail::TruncToInt32(value);
    return whole < 0 ? 0u : uint32_t(whole);
}

cProgressionManager* Progression(Challenge::VykChallengeSystem* challenges) {
    if (cProgressionManager* p = dizov::SingletonHolder<cProgressionManager>::Get()) return p;
    return challenges ? &challenges->GetProgressionManager() : nullptr;
}

HUD::CentralHUD* Central() {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? static_cast<HUD::CentralHUD*>(fe->GetHUDManager()->GetComponent("CentralHUD")) : nullptr;
}

const char* LabelText(const char* label) {
    const char* text = LocalizerManager::GetPackedString(LocalizerManager::StringHash(label), false);
    return text ? text : "";
}

// The title of a requirement: its text with its arguments, at most 127 characters.
void RequirementTitle(char (&out)[StatsBackEndCore::kTitleSize], const ptr32<const char>& text,
                      const ptr32<const char>& arguments) {
    FE::LanguageManager::FormatStringWithArguments(out, sizeof(out), text.get(), arguments.get());
}

}  // namespace

Challenge::VykChallengeSystem* StatsBackEnd::Challenges() const {
    return mChallenges ? mChallenges : Simulation::GetChallengeSystem();
}

int32_t StatsBackEnd::GetDistanceUnit() const {
    const ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>();
    return profile && int32_t(profile->mSettingsData.mUnits) == eUnitsType_Imperial ? eUnitsType_Imperial : eUnitsType_Metric;
}

bool StatsBackEnd::IsRecordingAllowed() const {
    const GameBackEnd* game = BackEndManager::Get<GameBackEnd>();
    return GameBackEnd::sGameInfo.gameMode == GM_Career && !mLoading && game && game->mGameState == eGameState_None;
}

bool StatsBackEnd::IsPersonalBestsRecordingAllowed() const {
    const Challenge::VykChallengeSystem* c = Challenges();
    return IsRecordingAllowed() && c && c->ActivityManager && c->ActivityManager->GetMainChallenge() != nullptr;
}

bool StatsBackEnd::IsOwnTheLotRecordingAllowed() const {
    const Challenge::VykChallengeSystem* c = Challenges();
    return c && c->OwnTheLotManager && c->OwnTheLotManager->IsRunning() && IsRecordingAllowed();
}

bool StatsBackEnd::IsHallOfMeatRecordingAllowed() const {
    const Challenge::VykChallengeSystem* c = Challenges();
    return c && c->HallOfMeatManager && c->HallOfMeatManager->IsRunning() && IsRecordingAllowed();
}

void StatsBackEnd::UpdateStats(eStatistic statistic, float value, bool force) {
    if (!ValidStatistic(statistic)) return;
    if (!force && !IsRecordingAllowed()) return;
    if (const HUD::CentralHUD* central = Central(); central && central->IsWipeoutAnimationComplete())
        mNBHOMMilestoneComplete = 0;
    tStatsInfo& s = mStatsInfo[statistic];
    const tStatRule* rule = RuleOf(statistic);
    const float stored = s.mStatisticValue;
    switch (rule ? rule->mRule : eRule::kAdd) {
    case eRule::kKeepLarger: s.mStatisticValue = value > stored ? value : stored; break;
    case eRule::kReplace: s.mStatisticValue = value; break;
    case eRule::kAdd: s.mStatisticValue = stored + value; break;
    }
    bool milestones = true;
    if (rule && rule->mGate != eGate::kNone) {
        Challenge::VykChallengeSystem* c = Challenges();
        const bool freeSkating = c && c->ActivityManager && c->ActivityManager->CanStartMainChallenge();
        if (rule->mGate == eGate::kFreeSkateTime && freeSkating)
            UpdateStats(eStatistic_Total_Time_In_FreeDozoz, value, false);
        if (rule->mGate == eGate::kFreeSkateMilestones) milestones = freeSkating;
    }
    if (rule && milestones)
        for (int8_t m : rule->mMilestones)
            if (m >= 0) UpdateMilestone(m, s.mStatisticValue);
    const bool accumulate = !(statistic == eStatistic_Cash_Highest_Bank_Balance || statistic == eStatistic_Point_Line ||
                              statistic == eStatistic_Best_Sequence_Score);
    UpdateOwnTheLotStats(statistic, value, accumulate);
}

int32_t StatsBackEnd::GetMilestoneThreshold(int32_t index) const {
    if (!ValidMilestone(index)) return kNoThreshold;
    cProgressionManager* progression = Progression(Challenges());
    if (index == 0) {
        if (!progression) return 0;
        std::vector<cProgressionManager::ChallengeInfo> career;
        progression->GetCareerChallenges(career, 21, 0x1000);
        return int32_t(career.size());
    }
    for (const tCountedTypes& counted : kCountedTypes) {
        if (counted.mMilestone != index) continue;
        int32_t total = 0;
        for (int32_t type : counted.mTypes)
            if (type >= 0 && progression) total += progression->GetChallengeCount(type);
        return total;
    }
    return kFixedThreshold[index];
}

void StatsBackEnd::UpdateMilestone(int32_t index, float value) {
    if (!IsRecordingAllowed() || !ValidMilestone(index)) return;
    tMilestoneInfo& m = mMilestoneInfo[index];
    const bool wasAchieved = m.mAchieved != 0;
    const int32_t threshold = GetMilestoneThreshold(index);
    if (threshold != kNoThreshold && value >= float(threshold)) m.mAchieved = 1;
    if (!wasAchieved && m.mAchieved != 0) {
        m.mRunningValue = value;
        UpdateStats(eStatistic_Milestone_Completed, 1.0f, false);
    }
}

void StatsBackEnd::UpdatePersonalBests(int32_t index, float value) {
    if (!IsRecordingAllowed() || !ValidBest(index)) return;
    tPersonalBestInfo& best = mPersonalBestsInfo[index];
    if (value > float(best.mStatisticValue) && value > float(best.mThreshold)) {
        best.mStatisticValue = value;
        best.mbBroken = 1;
        if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get())
            speech->PlayYolnPersonalBestSpeech(index);
        if (best.mHudDisplay != 0 && best.mbNotReadByHUD == 0) {
            best.mbNotReadByHUD = 1;
            NotifyPersonalBestsBroken();
        }
    }
}

void StatsBackEnd::NotifyPersonalBestsBroken() {
    if (FE::OvoIntegration* ui = dizov::SingletonHolder<FE::OvoIntegration>::Get())
        ui->CallFunction(FE::eASCall_TrickDisplay_UpdatePersonalBests, false, 0, nullptr);
}

void StatsBackEnd::UpdateHallOfMeatStats(int32_t index, float value, bool accumulate) {
    if (!IsRecordingAllowed() || !ValidHOM(index)) return;
    tHallOfMeatStatsInfo& h = mHOMStatsInfo[index];
    const uint32_t v = ToCount(value);
    if (accumulate)
        h.mStatisticValue = uint32_t(h.mStatisticValue) + v;
    else if (index == eHOMStats_Max_Broken_Bones_In_Single_Crash)
        h.mStatisticValue = v > uint32_t(h.mStatisticValue) ? v : uint32_t(h.mStatisticValue);
    else
        h.mStatisticValue = v;
    UpdateHallOfMeatChallengeStats(index, value, accumulate);
}

void StatsBackEnd::ShowPendingMilestones() {
    HUD::CentralHUD* central = Central();
    if (mNBMilestoneComplete > 0) {
        std::snprintf(mNBMilestoneCompleteBuffer, sizeof(mNBMilestoneCompleteBuffer), "%d", mNBMilestoneComplete);
        if (central && mNBMilestoneComplete <= kMaxMilestoneTitles) {
            const char* titles[kMaxMilestoneTitles] = {mMilestoneTitle[0], mMilestoneTitle[1], mMilestoneTitle[2],
                                                       mMilestoneTitle[3]};
            central->ShowMilestoneCompleteMessage(mNBMilestoneComplete + 1, mNBMilestoneCompleteBuffer, titles);
        }
        mNBMilestoneComplete = 0;
        if (central) central->ShowMapOwnedMessage();
    }
}

void StatsBackEnd::UpdateOwnTheLotStats(eStatistic statistic, float value, bool accumulate) {
    if (!IsOwnTheLotRecordingAllowed()) return;
    Challenge::VykChallengeSystem* c = Challenges();
    Challenge::cOwnTheLotManager* manager = c->OwnTheLotManager;
    const int32_t level = GameBackEnd::sGameInfo.gameLevel;
    if (!ValidLevel(level)) return;
    const Attrib::Gen::challenges data(manager->GetChallengeKey(), 0);
    const uint32_t n = data.Num_OwnTheLotRequirements();
    const uint32_t rows = n < uint32_t(kNumLevelRequirements) ? n : uint32_t(kNumLevelRequirements);
    tOwnTheLotStatsInfo* records = mOwnTheLotStatsInfo[level];
    for (uint32_t i = 0; i < rows; ++i) {
        tOwnTheLotRequirements req{};
        if (!data.OwnTheLotRequirements(req, i) || int32_t(req.mStat) != statistic) continue;
        tOwnTheLotStatsInfo& r = records[i];
        const uint32_t v = ToCount(value);
        r.mStatisticValue = accumulate ? uint32_t(r.mStatisticValue) + v : v;
        if (r.mCompleted == 0 && int64_t(uint32_t(r.mStatisticValue)) >= int64_t(int32_t(req.mThreshold))) {
            r.mCompleted = 1;
            if (mNBMilestoneComplete < kMaxMilestoneTitles)
                RequirementTitle(mMilestoneTitle[mNBMilestoneComplete], req.HALString, req.HALStringArguments);
            ++mNBMilestoneComplete;
        }
        break;
    }
    ShowPendingMilestones();
    if (!manager->IsCompleted(level) && rows > 0) {
        bool all = true;
        for (uint32_t i = 0; i < rows; ++i) all = all && records[i].mCompleted != 0;
        if (all) {
            manager->MarkOTLChallengeComplete();
            if (HUD::CentralHUD* central = Central()) central->ShowMapOwnedMessage();
        }
    }
}

void StatsBackEnd::UpdateHallOfMeatChallengeStats(int32_t index, float value, bool accumulate) {
    if (!IsHallOfMeatRecordingAllowed()) return;
    Challenge::cHallOfMeatManager* manager = Challenges()->HallOfMeatManager;
    const int32_t level = GameBackEnd::sGameInfo.gameLevel;
    if (!ValidLevel(level)) return;
    const Attrib::Gen::challenges data(manager->GetChallengeKey(), 0);
    const uint32_t n = data.Num_HallOfMeatRequirements();
    const uint32_t rows = n < uint32_t(kNumLevelRequirements) ? n : uint32_t(kNumLevelRequirements);
    tHallOfMeatStatsInfo* records = mHOMChallengeStatsInfo[level];
    for (uint32_t i = 0; i < rows; ++i) {
        tHallOfMeatRequirements req{};
        if (!data.HallOfMeatRequirements(req, i) || int32_t(req.mStat) != index) continue;
        tHallOfMeatStatsInfo& r = records[i];
        const uint32_t v = ToCount(value), old = r.mStatisticValue;
        if (accumulate)
            r.mStatisticValue = old + v;
        else if (index == eHOMStats_Max_Broken_Bones_In_Single_Crash)
            r.mStatisticValue = v > old ? v : old;
        else
            r.mStatisticValue = v;
        if (r.mCompleted == 0 && int64_t(uint32_t(r.mStatisticValue)) >= int64_t(int32_t(req.mThreshold))) {
            r.mCompleted = 1;
            if (mNBHOMMilestoneComplete < kMaxHOMMilestoneTitles)
                RequirementTitle(mHOMMilestoneTitle[mNBHOMMilestoneComplete], req.HALString, req.HALStringArguments);
            ++mNBHOMMilestoneComplete;
            mNewMilestone = true;
        }
        break;
    }
    if (mNewMilestone && mNBHOMMilestoneComplete >= 1 && mNBHOMMilestoneComplete <= kMaxHOMMilestoneTitles) {
        if (HUD::CentralHUD* central = Central()) {
            std::snprintf(mNBMilestoneCompleteBuffer, sizeof(mNBMilestoneCompleteBuffer), "%d", mNBHOMMilestoneComplete);
            const char* titles[kMaxHOMMilestoneTitles] = {mHOMMilestoneTitle[0], mHOMMilestoneTitle[1]};
            central->ShowHOMMilestoneCompleteMessage(mNBHOMMilestoneComplete + 1, mNBMilestoneCompleteBuffer, titles);
        }
        mNewMilestone = false;
        mNBHOMMilestoneComplete = 0;
    }
    if (!manager->IsCompleted(level) && rows > 0) {
        bool all = true;
        for (uint32_t i = 0; i < rows; ++i) all = all && records[i].mCompleted != 0;
        mHallOfMeatComplete = all;
    }
}

// Display texts.

const char* StatsBackEnd::Number(float value) {
    LocalizerManager::FormatNumber(mScratch, sizeof(mScratch), value, false, 0);
    return mScratch;
}

const char* StatsBackEnd::GetMetricText(const char* label, float value) {
    char number[24];
    LocalizerManager::FormatNumber(number, sizeof(number), ConvertUnits(value), false, 0);
    LocalizerManager::FormatString(mScratch, sizeof(mScratch), LocalizerManager::StringHash(label), {static_cast<const char*>(number)});
    return mScratch;
}

const char* StatsBackEnd::Distance(float metres) {
    return GetMetricText(GetDistanceUnit() == eUnitsType_Imperial ? kLabelFeet : kLabelMetres, metres);
}

const char* StatsBackEnd::Time(float seconds, bool withSecondsLabel) {
    const tFormattedTime t = secondsToFormattedTime(seconds);
    char time[32];
    LocalizerManager::FormatTime(time, sizeof(time), t.mHours, t.mMinutes, t.mSeconds, t.mHundredths, false, 0);
    if (withSecondsLabel)
        std::snprintf(mScratch, sizeof(mScratch), "%s %s", time, LabelText(kLabelSeconds));
    else
        std::snprintf(mScratch, sizeof(mScratch), "%s", time);
    return mScratch;
}

const char* StatsBackEnd::Money(float amount) {
    LocalizerManager::FormatCurrency(mScratch, sizeof(mScratch), amount, false);
    return mScratch;
}

const char* StatsBackEnd::Percentage(float numerator, float denominator) {
    const float percent = denominator > 0.0f ? 100.0f * numerator / denominator : 0.0f;
    LocalizerManager::FormatString(mScratch, sizeof(mScratch), LocalizerManager::StringHash(kLabelPercent),
                                   {zt::math::fpu::detail::TruncToInt32(percent)});
    return mScratch;
}

const char* StatsBackEnd::GetMilestoneName(int32_t index) {
    if (!ValidMilestone(index)) return Scratch("");
    if (index == 22) return Distance(10000.0f);
    if (index == 23) return Distance(100000.0f);
    if (index == 26) return Distance(1000.0f);
    return Scratch(mMilestoneInfo[index].mName);
}

const char* StatsBackEnd::GetPersonalBestsValue(int32_t index) {
    if (!ValidBest(index)) return Scratch("");
    const tPersonalBestInfo& best = mPersonalBestsInfo[index];
    const float value = best.mStatisticValue;
    if (value < float(best.mThreshold)) return Scratch(LabelText(kLabelNotSet));
    switch (index) {
    case 1:
    case 4:
    case 6: return Time(value, true);
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return Distance(value);
    default: return Number(value);
    }
}

const char* StatsBackEnd::GetStatsValue(eStatistic statistic) {
    if (!ValidStatistic(statistic)) return Scratch("");
    const auto v = [this](eStatistic s) { return float(mStatsInfo[s].mStatisticValue); };
    switch (statistic) {
    case eStatistic_Percentage_Successful_Late_Flip:
        return Percentage(v(eStatistic_Successful_Late_Flips), v(eStatistic_Attempted_Late_Flips));
    case eStatistic_Shopping_Percentage_of_content_purchased:
        return Percentage(v(eStatistic_Buy_An_Item), v(eStatistic_Total_Purchaseable_Items));
    case eStatistic_Chase_Perc_Chases_Escaped:
        return Percentage(v(eStatistic_Number_of_Escape_from_Chases), v(eStatistic_Chase_Number_of_Chases_Caused));
    case eStatistic_Total_Grind_Distance:
    case eStatistic_Total_Distance_Travelled: return Distance(v(statistic));
    case eStatistic_Shopping_At_ShopA_Money_Spent:
    case eStatistic_Shopping_At_ShopB_Money_Spent:
    case eStatistic_Shopping_At_ShopC_Money_Spent:
    case eStatistic_Cash_Total_Money_Earned:
    case eStatistic_Cash_Total_Money_Spent:
    case eStatistic_Cash_Highest_Bank_Balance: return Money(v(statistic));
    case eStatistic_Time_Played:
    case eStatistic_Total_Air_Grab_Time:
    case eStatistic_Total_Chase_Time:
    case eStatistic_Total_Time_In_No_Dozoz_Zones: return Time(v(statistic), false);
    default: return Number(v(statistic));
    }
}

const char* StatsBackEnd::GetInjuryGroupTextValue(int32_t group, int32_t level) {
    struct tGroupParts {
        int8_t mFirst, mLast;
    };
    constexpr tGroupParts kGroupParts[11] = {{1, 2},   {11, 14}, {23, 23}, {5, 6},   {9, 10}, {3, 4},
                                             {7, 8},   {18, 18}, {22, 22}, {15, 17}, {19, 21}};
    uint64_t sum = 0;
    if (group >= 0 && group < 11)
        for (int32_t p = kGroupParts[group].mFirst; p <= kGroupParts[group].mLast; ++p) sum += GetInjuryCount(p, level);
    const char* label = level == eDAMAGELEVEL_BRUISED ? kLabelBruises : level == eDAMAGELEVEL_SPRAINED ? kLabelSprains : kLabelBreaks;
    const int32_t shown = sum > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(sum);
    LocalizerManager::FormatString(mScratch, sizeof(mScratch), LocalizerManager::StringHash(label), {shown});
    return mScratch;
}

int32_t StatsBackEnd::ProgressPercent(uint32_t value, int32_t threshold, bool completed) {
    if (completed || threshold <= 0) return 100;
    const int64_t percent = int64_t(value) * 100 / int64_t(threshold);
    return percent > INT32_MAX ? INT32_MAX : int32_t(percent);
}

const char* StatsBackEnd::RequirementText(uint64_t challengeKey, int32_t level, int32_t requirement, bool hallOfMeat) {
    if (!ValidLevel(level) || !ValidRequirement(requirement)) return Scratch("");
    const Attrib::Gen::challenges data(challengeKey, 0);
    int32_t threshold = 0;
    char title[kTitleSize] = {};
    bool completed = false;
    uint32_t value = 0;
    if (hallOfMeat) {
        tHallOfMeatRequirements req{};
        data.HallOfMeatRequirements(req, uint32_t(requirement));
        threshold = req.mThreshold;
        RequirementTitle(title, req.HALString, req.HALStringArguments);
        completed = mHOMChallengeStatsInfo[level][requirement].mCompleted != 0;
        value = mHOMChallengeStatsInfo[level][requirement].mStatisticValue;
    } else {
        tOwnTheLotRequirements req{};
        data.OwnTheLotRequirements(req, uint32_t(requirement));
        threshold = req.mThreshold;
        RequirementTitle(title, req.HALString, req.HALStringArguments);
        completed = mOwnTheLotStatsInfo[level][requirement].mCompleted != 0;
        value = mOwnTheLotStatsInfo[level][requirement].mStatisticValue;
    }
    char percent[32];
    LocalizerManager::FormatString(percent, sizeof(percent), LocalizerManager::StringHash(kLabelProgress),
                                   {ProgressPercent(value, threshold, completed)});
    std::snprintf(mScratch, sizeof(mScratch), "%s %s", percent, title);
    return mScratch;
}

const char* StatsBackEnd::GetOwnTheLotCompletionString(uint64_t challengeKey, int32_t level, int32_t requirement) {
    return RequirementText(challengeKey, level, requirement, false);
}

const char* StatsBackEnd::GetHallOfMeatCompletionString(uint64_t challengeKey, int32_t level, int32_t requirement) {
    return RequirementText(challengeKey, level, requirement, true);
}

}  // namespace Vyk::BE
