#pragma once
// One objective of a challenge, made from a collection of class challenge_objective: its
// condition scripts (completion, owned-it, points, failures), its state, the live counter and
// result text the HUD shows, its title, and the gameplay facts the scripts read. Its group feeds
// it the gameplay messages and decides when it is tested. Simulation thread.
//
// The previous grind length, manual length, air time and spin that the live counters compare
// against are kept per objective, so two objectives tracking one kind do not disturb each other.

#include <cstdint>

#include "vykchallenge/InPlaceVector.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykobjectives/handlers/ChallengeObjectiveScriptHandler.h"

class cMsgSequenceBegin;
class cMsgSequenceComplete;
class cMsgWipeout;
class cMsgTriggerEnterCollision;
class cMsgTriggerExitCollision;
class cMsgGrindCompleted;
class cMsgManualCompleted;
class cMsgAirCompleted;
class cMsgPlayerResult;
class cMsgPlayerOverallResult;
class cMsgTrickGroupComplete;
class cMsgTrickPatternComplete;
class cMsgGrinding;
class cMsgDoingManual;
class cMsgIsMidAir;

namespace Vyk {
class Actor;
class ILuaStateHolder;
class cTriggerVolumeManager;
}

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;

enum eObjectiveStatus : uint32_t {
    eObjectiveStatus_Disabled = 1,
    eObjectiveStatus_Enabled = 2,
    eObjectiveStatus_Active = 4,
    eObjectiveStatus_Owned = 8,
    eObjectiveStatus_Complete = 16,
    eObjectiveStatus_Failed = 32,
};

enum eObjectiveFlow : int32_t {
    eObjectiveFlow_AllAtStart = 0,
    eObjectiveFlow_Sequenced = 1,
    eObjectiveFlow_AllTogether = 2,
};

enum eChallengeResult : int32_t {
    kChallengeKilled = 0,
    kChallengeOwned = 1,
    kChallengeIncomplete = 2,
    kChallengeFailed = 3,
};

// Results of a full test: complete, owned, nothing; 0 and above name the failure script.
inline constexpr int32_t kObjectiveTestComplete = -3;
inline constexpr int32_t kObjectiveTestOwned = -2;
inline constexpr int32_t kObjectiveTestNothing = -1;

struct AirObjectiveData {
    float mLastAirTime = 0, mTotalAirTime = 0, mLastAirHeight = 0, mTotalAirHeight = 0, mDegreesOfSpin = 0;
};
struct GrindObjectiveData {
    float mGrindLength = 0, mTotalGrindLength = 0, mMaxGrindLengthInSequence = 0, mTotalGrindLengthInSequence = 0;
};
struct ManualObjectiveData {
    float mManualLength = 0, mTotalManualLength = 0, mMaxManualLengthInSequence = 0, mTotalManualLengthInSequence = 0;
};
struct HOMObjectiveData {
    static constexpr uint32_t kBones = 23;
    static constexpr uint32_t kDamageLevels = 6;
    uint32_t mScore = 0;
    float mMaxAirTime = 0, mMaxAirDrop = 0, mWipeoutDurationInSeconds = 0, mWipeoutSpeed = 0;
    int32_t mBoneData[kBones] = {};
    uint32_t mDamageLevels[kDamageLevels] = {};
};

class cChallengeObjective {
public:
    using tClosure = ObjectiveUtils::tObjectiveClosureData;
    static constexpr uint32_t kTextSize = 128;
    static constexpr uint32_t kRounds = 5;
    static constexpr uint32_t kMaxCapturedVolumes = 128;

    cChallengeObjective(const Attrib::Gen::challenge_objective& info, ILuaStateHolder& holder,
                        cChallengeEventBroadcaster& broadcaster, cTriggerVolumeManager& triggers, uint64_t challengeKey);
    ~cChallengeObjective();
    cChallengeObjective(const cChallengeObjective&) = delete;
    cChallengeObjective& operator=(const cChallengeObjective&) = delete;

    bool IsActive() const;
    bool ActivateObjective();  // false for a complete or failed objective
    void DeactivateObjective();
    void ResetObjectiveStatus();
    void ResetObjectiveData(bool full);
    void ResetObjectiveTitle();
    void BuildAndSetResultString();
    void LocalizeObjectiveTitle();
    void SetObjectiveStatus(eObjectiveStatus state);

    int32_t DoFullCompletionTest(tClosure& closure);
    int32_t EvaluateCompletionObjective(tClosure& closure);
    int32_t EvaluateFailureObjectives(tClosure& closure);
    bool DoPointsValidTest(uint32_t points, bool unused, tClosure& closure);
    void CheckIfSequenceBegun(const Actor* actor);

    void SequenceBegin(const cMsgSequenceBegin& message);
    void UpdateSequenceCompleteData(const cMsgSequenceComplete& message);
    void SequenceCompletePostUpdate();
    void WipeoutStart(const cMsgWipeout& message);
    void WipeoutOverPostUpdate();
    void UpdateHOMData(const Actor* actor);
    void TriggerEnterMsg(const cMsgTriggerEnterCollision& message);
    void TriggerExitMsg(const cMsgTriggerExitCollision& message);
    void GrindCompletedMsg(const cMsgGrindCompleted& message);
    void ManualCompletedMsg(const cMsgManualCompleted& message);
    void AirCompletedMsg(const cMsgAirCompleted& message, const Actor* actor);
    void PlayerResultMsg(const cMsgPlayerResult& message);  // rounds outside 1-5 are ignored
    void PlayerOverallResultMsg(const cMsgPlayerOverallResult& message);
    void TrickGroupCompleteMsg(const cMsgTrickGroupComplete& message);
    void TrickPatternCompleteMsg(const cMsgTrickPatternComplete& message);
    void GrindingMsg(const cMsgGrinding& message, const Actor* actor);
    void DoingManualMsg(const cMsgDoingManual& message, const Actor* actor);
    void IsMidAirMsg(const cMsgIsMidAir& message, const Actor* actor);

    bool HasEnteredVolume(float id) const { return HasId(ObjectiveTriggers, id); }
    bool HasEnteredVolumeInCurrentSequence(float id) const { return HasId(SequenceTriggers, id); }
    bool DidManualInSpecificVolume(float id) const { return HasId(ManualTriggers, id); }
    bool DidGrindInSpecificVolume(float id) const { return HasId(GrindTriggers, id); }
    bool DidSpecificGrind(float id) const { return HasId(CompletedGrinds, id); }
    bool DidSpecificGrindInSequence(float id) const { return HasId(CompletedGrindsInSequence, id); }
    bool DidSpecificTrickGroup(const char* name) const;
    bool DidSpecificTrickGroupInSequence(const char* name) const;
    bool DidSpecificTrickPattern(const char* name) const;
    uint32_t GetNumSpecificTrickGroupInSequence(const char* name) const;

    void NotifyCodeFlushed();

    // The scripts' counter operations: the result text follows the counter.
    void SetObjectiveCounter(float value);
    void AddToObjectiveCounter(float value) { SetObjectiveCounter(mObjectiveCounter + value); }

    const Attrib::Gen::challenge_objective& GetInfo() const { return ObjectiveInfo; }
    int32_t GetTrackingType() const { return mTrackingType; }
    int32_t GetActivationMode() const { return mActivationMode; }
    const tObjectiveTriggers& GetObjectiveTriggers() const { return mTriggers; }
    uint64_t GetChallengeKey() const { return ChallengeKey; }
    cChallengeObjectiveScriptHandler& GetCompletionHandler() { return CompletionHandler; }
    uint32_t GetFailureHandlerCount() const { return FailureObjectiveHandlers.Size(); }
    cChallengeObjectiveScriptHandler* GetFailureHandler(uint32_t i) {
        return i < FailureObjectiveHandlers.Size() ? FailureObjectiveHandlers[i] : nullptr;
    }

    // Read by the HUD, the group and the script modules.
    uint32_t mLastSequencePoints = 0;
    uint32_t mTotalPoints = 0;
    float mObjectiveCounter = 0;
    float mTempObjectiveCounter = 0;
    float mObjectiveHighscore = 0;
    AirObjectiveData mAirData;
    GrindObjectiveData mGrindData;
    ManualObjectiveData mManualData;
    HOMObjectiveData mHOMData;
    int32_t mRoundScore[kRounds] = {};
    int32_t mRoundRank[kRounds] = {};
    int32_t mOverallRank = 0;
    eObjectiveStatus mState = eObjectiveStatus_Disabled;
    uint8_t mObjectiveResultStyle = 1;
    eObjectiveFlow mObjectiveFlow = eObjectiveFlow_AllAtStart;
    eChallengeResult mChallengeResult = kChallengeIncomplete;
    char mTitle[kTextSize] = {};
    char mTitleLocalized[kTextSize + 1] = {};
    char mTitleArgs[kTextSize] = {};
    char mResult[kTextSize] = {};
    bool InScoringBoundary = false;
    bool mDisableObjectiveOnSequenceComplete = false;
    bool mIsInSequence = false;
    bool mDirty = false;

private:
    using tIds = InPlaceVector<uint64_t, 32>;
    template <typename V> static bool HasId(const V& ids, float id) {
        for (uint64_t stored : ids)
            if (float(stored) == id) return true;
        return false;
    }
    bool IsOutsideBoundary() const { return !InScoringBoundary; }
    void CaptureVolumes(int32_t player);
    void ResetBoundaryCollision();
    template <typename V> void AddTouchedVolumes(V& list, int32_t player);
    bool RunScript(cChallengeObjectiveScriptHandler& handler, tClosure& closure);
    void SetLiveCounter(float value, float& previous);

    cChallengeObjectiveScriptHandler CompletionHandler;
    cChallengeObjectiveScriptHandler CompletionHandlerOwnedIt;
    cChallengeObjectiveScriptHandler PointsValidHandler;
    InPlaceVector<cChallengeObjectiveScriptHandler*, 32> FailureObjectiveHandlers{"FailureObjective"};
    Attrib::Gen::challenge_objective ObjectiveInfo;
    uint64_t ChallengeKey;
    ILuaStateHolder& StateHolder;
    cChallengeEventBroadcaster& EventBroadcaster;
    cTriggerVolumeManager& TriggerVolumeManager;
    tIds ObjectiveTriggers{"cChallengeObjective::ObjectiveTriggers"};
    tIds SequenceTriggers{"cChallengeObjective::SequenceTriggers"};
    tIds ManualTriggers{"cChallengeObjective::ManualTriggers"};
    tIds GrindTriggers{"cChallengeObjective::GrindTriggers"};
    InPlaceVector<uint64_t, 16> CompletedGrinds{"cChallengeObjective::CompletedGrinds"};
    InPlaceVector<uint64_t, 16> CompletedGrindsInSequence{"cChallengeObjective::CompletedGrindsInSequence"};
    InPlaceVector<uint64_t, 64> CompletedTrickGroups{"cChallengeObjective::CompletedTrickGroups"};
    InPlaceVector<uint64_t, 64> CompletedTrickGroupsSequence{"cChallengeObjective::CompletedTrickGroupsSequence"};
    InPlaceVector<uint64_t, 64> CompletedTrickPatterns{"cChallengeObjective::CompletedTrickPatterns"};

    // Read once from the attribute data.
    int32_t mTrackingType = 0;
    int32_t mActivationMode = 0;
    tObjectiveTriggers mTriggers;
    uint64_t mBoundaryID = 0;
    // Per objective (see the file comment).
    float mPreviousGrindLength = 0, mPreviousManualLength = 0, mPreviousAirTime = 0, mPreviousSpin = 0;
};

}  // namespace Vyk::Challenge
