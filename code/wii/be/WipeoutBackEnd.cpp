#include "code/wii/be/WipeoutBackEnd.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "physout/PhysOut.h"
#include "platform/os/OSReport.h"
#include "scaffold/GameModule.h"
#include "speechsystem/SpeechLibrary.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztmath/Random.h"

namespace Vyk::BE {

namespace {

using Score::HoM::EDamageLevel;

constexpr int32_t kHallOfMeatMP = 45, kBestTrickMP = 48, kBestLineMP = 49, kRaceTimeMP = 50, kContestVert = 12,
                  kContestStreet = 11;
constexpr int32_t kSpecialLineTypes[] = {kHallOfMeatMP, kBestLineMP, kBestTrickMP, kRaceTimeMP, kContestVert, kContestStreet};

// Per base skeleton group: the part booked in the injury log and the hall-of-meat statistics a
// broken group counts (0 ends the list).
struct tGroupBooking {
    int32_t mPart;
    int32_t mHOM[2];
};
constexpr tGroupBooking kGroupBookings[11] = {
    {1, {1, 0}},  {14, {2, 0}},  {23, {3, 0}},  {5, {4, 12}},  {9, {5, 12}},  {3, {6, 13}},
    {7, {7, 13}}, {18, {8, 14}}, {22, {9, 14}}, {17, {10, 15}}, {21, {11, 15}},
};

// The combined group that also takes a left or right group's damage; -1 for none.
int32_t CombinedGroup(int32_t group) {
    switch (group) {
    case eSkeletonGroup_UPPPERARM_LEFT:
    case eSkeletonGroup_UPPPERARM_RIGHT: return eSkeletonGroup_UPPPERARMS;
    case eSkeletonGroup_LOWERARM_LEFT:
    case eSkeletonGroup_LOWERARM_RIGHT: return eSkeletonGroup_LOWERARMS;
    case eSkeletonGroup_UPPERLEG_LEFT:
    case eSkeletonGroup_UPPERLEG_RIGHT: return eSkeletonGroup_UPPERLEGS;
    case eSkeletonGroup_LOWERLEG_LEFT:
    case eSkeletonGroup_LOWERLEG_RIGHT: return eSkeletonGroup_LOWERLEGS;
    default: return -1;
    }
}

bool Valid(EDamageLevel d) { return d >= Score::HoM::eDamageLevel_Scrape && d <= Score::HoM::eDamageLevel_BreakAll; }
bool Broken(EDamageLevel d) { return d >= Score::HoM::eDamageLevel_BreakPart; }

Audio::VykSpeechSystem* Speech() { return dizov::SingletonHolder<Audio::VykSpeechSystem>::Get(); }

}  // namespace

uint32_t WipeoutBackEnd::DefaultRandom() { return zt::math::Random(); }

WipeoutBackEnd::WipeoutBackEnd() : IBackEndModule(kSlot) {
    for (EDamageLevel& d : mBoneDamage) d = Score::HoM::eDamageLevel_Invalid;
    for (EDamageLevel& d : mSkeletonGroupDamage) d = Score::HoM::eDamageLevel_Invalid;
}

void WipeoutBackEnd::InitHandlers() { InitHandlers(Simulation::GetChallengeSystem()); }

void WipeoutBackEnd::InitHandlers(Challenge::VykChallengeSystem* challenges) {
    mChallenges = challenges;
    if (!challenges) return;
    Challenge::cChallengeEventBroadcaster& b = challenges->EventBroadcaster;
    using W = WipeoutBackEnd;
    WipeoutHandler.Set(b.AddHandler<cMsgWipeout, W, W>(this, &W::OnWipeout, 0));
    WipeoutOverHandler.Set(b.AddHandler<cMsgWipeoutOver, W, W>(this, &W::OnWipeoutOver, 0));
    EvaluateWipeoutNowHandler.Set(b.AddHandler<cMsgEvaluateWipeoutNow, W, W>(this, &W::OnEvaluateWipeoutNow, 0));
}

Challenge::VykChallengeSystem* WipeoutBackEnd::Challenges() const {
    return mChallenges ? mChallenges : Simulation::GetChallengeSystem();
}

const Physics::PhysOut* WipeoutBackEnd::Crash() const {
    if (mCrashSource) return mCrashSource;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const SkaterManager* skaters = sim ? sim->GetSkaterManager() : nullptr;
    const Actor* local = skaters ? skaters->GetLocal() : nullptr;
    return local ? local->GetPhysOut() : nullptr;
}

int32_t WipeoutBackEnd::SlamValue(eSlamValue which) const {
    using Speech = Attrib::Gen::aud_speech;
    using Field = bool (Speech::*)(be<int32_t>&) const;
    static constexpr Field kFields[] = {&Speech::SlamSpecialSpeechChance, &Speech::SlamHighThreshold, &Speech::SlamHighChance,
                                        &Speech::SlamMediumThreshold,     &Speech::SlamMediumChance,  &Speech::SlamLowThreshold,
                                        &Speech::SlamLowChance,           &Speech::SlamCounterLimit};
    static_assert(std::size(kFields) == kSlamCounterLimit + 1);
    if (uint32_t(which) >= std::size(kFields)) return 0;
    const Speech speech(Attrib::StringToKey("default"), 0);
    be<int32_t> value{0};
    return (speech.*kFields[which])(value) ? int32_t(value) : 0;  // a missing value reads as 0
}

int32_t WipeoutBackEnd::MainChallengeType() const {
    const Challenge::VykChallengeSystem* c = Challenges();
    const ChallengeRuntime::cActivity* main = c && c->ActivityManager ? c->ActivityManager->GetMainChallenge() : nullptr;
    return main ? main->GetChallengeType() : -1;
}

bool WipeoutBackEnd::IsSpecialLineType() const {
    const int32_t type = MainChallengeType();
    for (int32_t t : kSpecialLineTypes)
        if (type == t) return true;
    return false;
}

void WipeoutBackEnd::ChooseSpecialLine(bool lateChance) {
    ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>();
    tProgressionData* p = profile ? &profile->mProgressionData : nullptr;
    if (p && p->mbFirstBrokenBone) {
        p->mbFirstBrokenBone = 0;
        mSpecialHoMSpeech = true;
        mBrokenBoneOccurence = 1;
    } else if (p && p->mbSecondBrokenBone) {
        p->mbSecondBrokenBone = 0;
        mSpecialHoMSpeech = true;
        mBrokenBoneOccurence = 2;
    } else {
        const int64_t r = int64_t(mRandom() % 100u);
        const bool hit = r <= SlamValue(kSlamSpecialSpeechChance);
        if (lateChance && !hit) return;
        mSpecialHoMSpeech = true;
        mBrokenBoneOccurence = hit ? 3 : -1;
    }
}

void WipeoutBackEnd::OnWipeout(const cMsgWipeout&) {
    const Challenge::VykChallengeSystem* c = Challenges();
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres = c ? c->GetPresentationBroadcaster() : nullptr;
    if (!pres) return;
    cMsgWipeoutEffect effect;
    pres->Post(effect);
    cMsgMotionBlurEffect blur;
    pres->Post(blur);
}

void WipeoutBackEnd::OnEvaluateWipeoutNow(const cMsgEvaluateWipeoutNow&) {
    bool broken = false, head = false, groin = false;
    const Physics::PhysOut* crash = Crash();
    const Physics::PhysOut_Scoring2* scoring = crash ? crash->mScoring2 : nullptr;
    const bool groinContact = crash && crash->mCollision && crash->mCollision->mSkeletonCollisionInfo.mHasGroinContacted;
    if (scoring) {
        for (int32_t part = 1; part < kNumParts; ++part) {
            const EDamageLevel d = scoring->mHoM_IncrementingBoneData.mBones[part - 1].mDamageLevel;
            if (!Valid(d)) continue;
            broken = broken || Broken(d);
            const eSkeletonGroups g = StatsBackEndCore::GetSkeletonGroupFromPartIndex(part);
            if (g == eSkeletonGroup_HEAD) head = true;
            if (g == eSkeletonGroup_HIPS && groinContact) groin = true;
        }
    }
    mSpecialHoMSpeech = false;
    if (!IsSpecialLineType() && broken && GameBackEnd::sGameInfo.gameMode != GM_QuickPlay) ChooseSpecialLine(false);

    const uint32_t s = scoring ? scoring->mHoM_IncrementingScore : 0u;
    const int64_t r = int64_t(mRandom() % 100u);
    const auto above = [s](int32_t threshold) { return int64_t(s) > int64_t(threshold); };
    int32_t intensity = 0;
    if (broken || above(SlamValue(kSlamHighThreshold)))
        intensity = r < SlamValue(kSlamHighChance) || head || groin || broken ? kIntensityAny | kIntensityHigh : 0;
    else if (above(SlamValue(kSlamMediumThreshold)))
        intensity = r < SlamValue(kSlamMediumChance) || head || groin ? kIntensityAny | kIntensityMedium : 0;
    else if (above(SlamValue(kSlamLowThreshold)))
        intensity = r < SlamValue(kSlamLowChance) || head || groin ? kIntensityAny | kIntensityLow : 0;

    ++mWipeoutCounter;
    bool wrapped = false;
    if (mWipeoutCounter > SlamValue(kSlamCounterLimit)) {
        mWipeoutCounter = 0;
        wrapped = true;
    }
    if (Audio::VykSpeechSystem* speech = Speech()) speech->PlaySlamSpeech(broken, wrapped, intensity, head, groin);
}

void WipeoutBackEnd::OnWipeoutOver(const cMsgWipeoutOver& message) {
    StatsBackEnd* stats = BackEndManager::Get<StatsBackEnd>();
    if (stats) stats->UpdateHallOfMeatStats(eHOMStats_Number_of_Wipeout, 1.0f, true);
    InjuryReport();
    {
        // The bail's injuries as the wipeout screen shows them: each skeleton group's damage level
        // (-1 untouched).
        char levels[4 * kNumGroups + 1] = {};
        size_t at = 0;
        for (int32_t g = 0; g < kNumGroups && at + 4 < sizeof(levels); ++g)
            at += size_t(std::snprintf(levels + at, sizeof(levels) - at, " %d", int(mSkeletonGroupDamage[g])));
        OSReport("Wipeout: injuries by group%s; %s\n", levels, mAtLeastOneBoneBroke ? "a bone broken" : "no bone broken");
    }
    mLastWipeoutScore = message.fScore;

    const bool quickPlay = GameBackEnd::sGameInfo.gameMode == GM_QuickPlay;
    if (mAtLeastOneBoneBroke && !mSpecialHoMSpeech && !IsSpecialLineType() && !quickPlay && !mChallengeRequestedBlock)
        ChooseSpecialLine(true);

    if (mSpecialHoMSpeech && !mChallengeRequestedBlock) {
        Audio::VykSpeechSystem* speech = Speech();
        switch (mBrokenBoneOccurence) {
        case 1:
        case 2:
            if (speech) speech->StopAllSpeech();
            if (gSPCH_AddEvent)  // null until the speech library is set up
                gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, mBrokenBoneOccurence == 1 ? kSpeechFirstBrokenBone : kSpeechSecondBrokenBone),
                               0);
            break;
        case 3:
            if (speech) speech->PlayHoMSpeech();
            break;
        default: break;
        }
        mSpecialHoMSpeech = false;
    }

    const int32_t type = MainChallengeType();
    if ((mAtLeastOneBoneBroke || type == kHallOfMeatMP) && type != kBestTrickMP && type != kBestLineMP &&
        !mChallengeRequestedBlock) {
        if (GameModule* game = GameModule::sRunning) game->ActivateWipeoutScreen();
    } else if (StatsBackEnd::mHallOfMeatComplete) {
        Challenge::VykChallengeSystem* c = Challenges();
        if (c && c->HallOfMeatManager) c->HallOfMeatManager->MarkHOMChallengeComplete();
        StatsBackEnd::mHallOfMeatComplete = false;
    }

    if (Challenge::VykChallengeSystem* c = Challenges()) {
        cMsgHoMStatsUpdated updated;
        c->EventBroadcaster.Post(updated);
        if (::Events::Queues::ThreadSafeSinglePortBroadcaster* pres = c->GetPresentationBroadcaster()) {
            cMsgWipeoutEffectOver effect;
            pres->Post(effect);
            cMsgMotionBlurEffectOver blur;
            pres->Post(blur);
        }
    }
}

void WipeoutBackEnd::InjuryReport() {
    mHeadDamage = mGroinHit = mAtLeastOneBoneBroke = false;
    for (EDamageLevel& d : mBoneDamage) d = Score::HoM::eDamageLevel_Invalid;
    for (EDamageLevel& d : mSkeletonGroupDamage) d = Score::HoM::eDamageLevel_Invalid;
    const Physics::PhysOut* crash = Crash();
    const Physics::PhysOut_Scoring2* scoring = crash ? crash->mScoring2 : nullptr;
    const bool groinContact = crash && crash->mCollision && crash->mCollision->mSkeletonCollisionInfo.mHasGroinContacted;
    if (scoring) {
        for (int32_t part = 1; part < kNumParts; ++part) {
            const EDamageLevel d = scoring->mHoM_BoneData.mBones[part - 1].mDamageLevel;
            mBoneDamage[part] = d;
            if (!Valid(d)) continue;
            const int32_t g = StatsBackEndCore::GetSkeletonGroupFromPartIndex(part);
            if (g < 0) continue;
            if (d > mSkeletonGroupDamage[g]) mSkeletonGroupDamage[g] = d;
            if (const int32_t combined = CombinedGroup(g); combined >= 0 && d > mSkeletonGroupDamage[combined])
                mSkeletonGroupDamage[combined] = d;
            if (Broken(d)) mAtLeastOneBoneBroke = true;
            if (g == eSkeletonGroup_HEAD) mHeadDamage = true;
            if (g == eSkeletonGroup_HIPS && groinContact) mGroinHit = true;
        }
    }
    StatsBackEnd* stats = BackEndManager::Get<StatsBackEnd>();
    int32_t count = 0;
    if (stats && mAtLeastOneBoneBroke && stats->IsRecordingAllowed()) {
        for (int32_t g = 0; g < 11; ++g) {
            if (mSkeletonGroupDamage[g] == Score::HoM::eDamageLevel_Invalid) continue;
            const eSkeletonDamageLevel level = ConvertDamageLevel(mSkeletonGroupDamage[g]);
            stats->UpdateInjury(kGroupBookings[g].mPart, level, 1.0f);
            if (level != eDAMAGELEVEL_BROKEN) continue;
            for (int32_t hom : kGroupBookings[g].mHOM)
                if (hom != 0) stats->UpdateHallOfMeatStats(hom, 1.0f, true);
            ++count;
        }
    }
    if (!stats) return;
    stats->UpdateStats(eStatistic_Injury_Total_Bones_Broken, float(count), false);
    stats->UpdateHallOfMeatStats(eHOMStats_Total_Broken_Bones, float(count), true);
    stats->UpdateHallOfMeatStats(eHOMStats_Max_Broken_Bones_In_Single_Crash, float(count), false);
    stats->UpdatePersonalBests(12, float(count));
}

WipeoutBackEnd::EDamageLevel WipeoutBackEnd::GetSkeletonGroupInjuryLevel(int32_t group) const {
    return group >= 0 && group < kNumGroups ? mSkeletonGroupDamage[group] : Score::HoM::eDamageLevel_Invalid;
}

WipeoutBackEnd::EDamageLevel WipeoutBackEnd::GetBoneDamage(int32_t part) const {
    return part >= 0 && part < kNumParts ? mBoneDamage[part] : Score::HoM::eDamageLevel_Invalid;
}

eSkeletonDamageLevel WipeoutBackEnd::ConvertDamageLevel(EDamageLevel level) {
    switch (level) {
    case Score::HoM::eDamageLevel_Scrape:
    case Score::HoM::eDamageLevel_Bruise: return eDAMAGELEVEL_BRUISED;
    case Score::HoM::eDamageLevel_Sprain:
    case Score::HoM::eDamageLevel_Dislocate: return eDAMAGELEVEL_SPRAINED;
    case Score::HoM::eDamageLevel_BreakPart:
    case Score::HoM::eDamageLevel_BreakAll: return eDAMAGELEVEL_BROKEN;
    default: return eDAMAGELEVEL_FINE;
    }
}

const char* WipeoutBackEnd::GetDamageString(EDamageLevel level) {
    constexpr const char* kLabels[] = {"FINE",
                                       "BRUISED (scraped)",
                                       "BRUISED (bruised)",
                                       "SPRAINED (sprained)",
                                       "SPRAINED (dislocated)",
                                       "BROKEN (brokepart)",
                                       "BROKEN (brokeall)"};
    const int32_t i = int32_t(level) + 1;
    if (i >= 0 && i < int32_t(std::size(kLabels))) {
        std::strncpy(mDamageString, kLabels[i], sizeof(mDamageString) - 1);
        mDamageString[sizeof(mDamageString) - 1] = '\0';
    }
    return mDamageString;
}

void WipeoutBackEnd::PlayHoMSound(int32_t score) {
    if (score == kNoScore) return;
    const bool high = int64_t(score) - int64_t(mPreviousWipeoutScore) >= kHighJump;
    if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get())
        audio->GetFESingleSoundMap()->play(high ? "ui_medical_bill_high" : "ui_medical_bill_low");
    mPreviousWipeoutScore = score;
}

}  // namespace Vyk::BE
