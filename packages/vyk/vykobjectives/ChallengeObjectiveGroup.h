#pragma once
// The objectives of one activity for one player (-1: any player). The group activates them by
// the challenge's objective flow, tests them on its trigger events (wipeout over, sequence end,
// challenge complete, volume entered, a sibling completed) and posts the results on the
// "Challenge" port. Simulation thread.

#include <cstdint>

#include "vykchallenge/InPlaceVector.h"
#include "vykobjectives/ChallengeObjective.h"

namespace ChallengeRuntime {
class cActivity;
}
class cMsgWipeoutOver;
class cMsgChallengeCompleteForObjectives;

namespace Vyk {
class ISkaterManager;
}

namespace Vyk::Challenge {

namespace ObjectiveUtils {
// True when any of the testing events is set in both.
bool EvaluateObjectiveTrigger(const tObjectiveTriggers& event, const tObjectiveTriggers& objective);
}

class cChallengeObjectiveGroup {
public:
    static constexpr uint32_t kInPlaceObjectives = 8;
    using tCompletedList = InPlaceVector<cChallengeObjective*, kInPlaceObjectives>;

    cChallengeObjectiveGroup(eObjectiveFlow flow, uint32_t displayedStatuses, int32_t player, ILuaStateHolder& holder,
                             cChallengeEventBroadcaster& broadcaster, cTriggerVolumeManager& triggers,
                             ISkaterManager* skaters, ChallengeRuntime::cActivity* activity);  // skaters may be null
    ~cChallengeObjectiveGroup();
    cChallengeObjectiveGroup(const cChallengeObjectiveGroup&) = delete;
    cChallengeObjectiveGroup& operator=(const cChallengeObjectiveGroup&) = delete;

    cChallengeObjective* AddObjective(uint64_t key);  // null when no room
    void AddPointsObjective(uint32_t points);
    void ActivateObjectives();
    cChallengeObjective* GetObjectives(uint32_t index) const { return index < Objectives.Size() ? Objectives[index] : nullptr; }
    uint32_t GetNumObjectives() const { return Objectives.Size(); }
    const Attrib::Gen::challenge_objective* GetObjectiveInfo(uint32_t index) const;  // null for a bad index
    uint32_t GetDisplayedObjectives(uint32_t n, const cChallengeObjective** out) const;
    uint32_t GetNumCompletedObjectives() const;
    uint32_t GetAccumulatedPoints(bool unused = false) const;
    float GetCurrentPointsScore() const;
    void SetObjectivesHighscore(float score);
    eChallengeResult GetChallengeResult() const;
    bool AreAllCompleteExceptPointsObjective() const;
    void ForceComplete(uint32_t index);  // nothing for a bad index
    void ResetObjectives(bool full, bool remove);
    void ResetObjectivesStatus();
    void FailAllObjectiveStatus();
    void NotifyCodeFlushed();

    void OnWipeout(const cMsgWipeout& m);
    void OnWipeoutOver(const cMsgWipeoutOver& m);
    void OnSequenceBegin(const cMsgSequenceBegin& m);
    void OnSequenceComplete(const cMsgSequenceComplete& m);
    void TriggerEnterMsg(const cMsgTriggerEnterCollision& m);
    void TriggerExitMsg(const cMsgTriggerExitCollision& m);
    void OnGrindCompleted(const cMsgGrindCompleted& m);
    void OnManualCompleted(const cMsgManualCompleted& m);
    void OnAirCompleted(const cMsgAirCompleted& m);
    void OnChallengeComplete(const cMsgChallengeCompleteForObjectives& m);
    void OnPlayerResult(const cMsgPlayerResult& m);
    void OnPlayerOverallResult(const cMsgPlayerOverallResult& m);
    void OnTrickGroupComplete(const cMsgTrickGroupComplete& m);
    void OnTrickPatternComplete(const cMsgTrickPatternComplete& m);
    void OnGrinding(const cMsgGrinding& m);
    void OnDoingManual(const cMsgDoingManual& m);
    void OnIsMidAir(const cMsgIsMidAir& m);

    // The test pass the trigger events run: E, then the sibling pass when something completed.
    void TestPass(const tObjectiveTriggers& event);
    void EvaluateCompletionObjetive(const tObjectiveTriggers& event, tCompletedList& completed);
    void OnObjectiveCompleted(const tObjectiveTriggers& event, const tCompletedList& completed);

    int32_t PlayerIndex;
    bool EvaluateObjectives = true;
    cChallengeObjective* PointsObjective = nullptr;
    uint32_t PointsRequirement = 0;
    uint64_t ChallengeKey = 0;
    ChallengeRuntime::cActivity* ChallengeLinkedTo;
    eObjectiveFlow ObjectiveFlow;
    uint32_t DisplayedStatuses;
    int32_t GroupID = 0;

private:
    bool Accepts(int32_t player) const { return PlayerIndex == -1 || PlayerIndex == player; }
    const Vyk::Actor* Actor(int32_t player) const;  // null without a skater of that index
    eObjectiveFlow ChallengeFlow() const;
    bool EndOnOwned() const;
    cChallengeObjective* MakeObjective(uint64_t key);
    void ClearObjectives();
    template <typename Msg> void Post(Msg& message);

    InPlaceVector<cChallengeObjective*, kInPlaceObjectives> Objectives{"cChallengeObjectiveGroup::Objectives"};
    cChallengeEventBroadcaster& EventBroadcaster;
    ISkaterManager* SkaterManager;  // null: no actors
    ILuaStateHolder& StateHolder;
    cTriggerVolumeManager& TriggerManager;
};

}  // namespace Vyk::Challenge
