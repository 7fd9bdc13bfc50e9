#pragma once
// The wipeout back end (slot 11): the end of each crash of the local skater and its
// consequences: the injury report, the career injury and hall-of-meat statistics, the mentor's
// broken-bone lines, the slam line chosen while the skater tumbles, the wipeout screen and the
// medical-bill sound of the hall-of-meat scripts. It reacts to cMsgWipeout, cMsgWipeoutOver and
// cMsgEvaluateWipeoutNow on "Challenge"; the front end and the challenge scripts read and steer
// it. Main thread.

#include <cstdint>

#include "code/wii/be/IBackEndModule.h"
#include "eventsys/Postrel.h"
#include "vykbecore/StatsData.h"
#include "vykscore/ScoringRecords.h"

class cMsgWipeout;
class cMsgWipeoutOver;
class cMsgEvaluateWipeoutNow;

namespace Vyk::Physics {
class PhysOut;
}
namespace Vyk::Challenge {
class VykChallengeSystem;
}

namespace Vyk::BE {

class WipeoutBackEnd : public IBackEndModule {
public:
    using EDamageLevel = Score::HoM::EDamageLevel;
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Wipeout;
    static constexpr int32_t kNoScore = -1;
    static constexpr int32_t kHighJump = 1000;  // a rise of this much plays the high sound
    static constexpr int32_t kNumParts = kNumInjuryParts;
    static constexpr int32_t kNumGroups = eSkeletonGroup_Total;
    // The slam speech's integers, in the order of the configuration's array.
    enum eSlamValue : uint32_t {
        kSlamSpecialSpeechChance,
        kSlamHighThreshold,
        kSlamHighChance,
        kSlamMediumThreshold,
        kSlamMediumChance,
        kSlamLowThreshold,
        kSlamLowChance,
        kSlamCounterLimit,
        kNumSlamValues,
    };
    // Intensity bits of a slam line.
    static constexpr int32_t kIntensityLow = 1, kIntensityMedium = 2, kIntensityHigh = 4, kIntensityAny = 8;
    static constexpr int32_t kSpeechFirstBrokenBone = 38, kSpeechSecondBrokenBone = 39;

    // The draws; the maths library's by default.
    using RandomSource = uint32_t (*)();

    WipeoutBackEnd();
    void Init() override {}
    void Purge() override {}
    void InitHandlers() override;
    void InitHandlers(Challenge::VykChallengeSystem* challenges);

    void OnWipeout(const cMsgWipeout& message);
    void OnWipeoutOver(const cMsgWipeoutOver& message);
    void OnEvaluateWipeoutNow(const cMsgEvaluateWipeoutNow& message);

    void InjuryReport();  // of the crash just finished
    EDamageLevel GetSkeletonGroupInjuryLevel(int32_t group) const;  // -1 outside 0-14
    EDamageLevel GetBoneDamage(int32_t part) const;                 // -1 outside 0-23
    static eSkeletonDamageLevel ConvertDamageLevel(EDamageLevel level);
    // The level's label in mDamageString; any other level leaves the previous text.
    const char* GetDamageString(EDamageLevel level);
    // Nothing for kNoScore; otherwise the front end's "ui_medical_bill_high" when the score rose
    // by kHighJump or more, else "ui_medical_bill_low"; the score becomes the previous one.
    void PlayHoMSound(int32_t score);

    // The speech configuration's value; 0 when missing.
    int32_t SlamValue(eSlamValue which) const;

    // Test seams: the draws, and the crash readings (the local skater's physics output unless set).
    void SetRandomSource(RandomSource source) { mRandom = source ? source : kDefaultRandom; }
    void SetCrashSource(const Physics::PhysOut* physOut) { mCrashSource = physOut; }
    void SetChallengeSystem(Challenge::VykChallengeSystem* challenges) { mChallenges = challenges; }

    EDamageLevel mBoneDamage[kNumParts];
    EDamageLevel mSkeletonGroupDamage[kNumGroups];
    bool mHeadDamage = false;
    bool mGroinHit = false;
    bool mAtLeastOneBoneBroke = false;
    bool mChallengeRequestedBlock = false;  // the scripts': no special line, no wipeout screen
    Postrel::SmartHandle WipeoutHandler, WipeoutOverHandler, EvaluateWipeoutNowHandler;
    char mDamageString[32] = {};
    int32_t mWipeoutCounter = 0;
    int32_t mLastWipeoutScore = 0;
    bool mSpecialHoMSpeech = false;
    int32_t mBrokenBoneOccurence = -1;  // 1 first, 2 second, 3 a later broken bone; -1 none
    int32_t mPreviousWipeoutScore = 0;

private:
    static uint32_t DefaultRandom();
    static constexpr RandomSource kDefaultRandom = &DefaultRandom;
    Challenge::VykChallengeSystem* Challenges() const;
    const Physics::PhysOut* Crash() const;
    int32_t MainChallengeType() const;  // -1 without a main challenge
    bool IsSpecialLineType() const;
    // The special-line choice; `lateChance` is the end-of-crash form, which changes nothing when
    // the draw misses.
    void ChooseSpecialLine(bool lateChance);

    RandomSource mRandom = kDefaultRandom;
    const Physics::PhysOut* mCrashSource = nullptr;
    Challenge::VykChallengeSystem* mChallenges = nullptr;
};

}  // namespace Vyk::BE
