#include "vykobjectives/ChallengeObjectiveGroup.h"

#include "activity/Activity.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/Actor.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "interfaces/SkaterInterfaces.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {

constexpr uint64_t kGlobalPointsObjective = Attrib::StringToKey("global_points_objective");
constexpr int32_t kLotFilm = 9;
constexpr int32_t kScoreTrackingType = 6;

tObjectiveTriggers EventOf(uint8_t tObjectiveTriggers::*flag) {
    tObjectiveTriggers event;
    event.*flag = 1;
    return event;
}

}  // namespace

bool ObjectiveUtils::EvaluateObjectiveTrigger(const tObjectiveTriggers& e, const tObjectiveTriggers& o) {
    return (e.WipedOut && o.WipedOut) || (e.SequenceComplete && o.SequenceComplete) ||
           (e.GroupObjectiveComplete && o.GroupObjectiveComplete) || (e.ChallengeComplete && o.ChallengeComplete) ||
           (e.TriggerEnter && o.TriggerEnter);
}

cChallengeObjectiveGroup::cChallengeObjectiveGroup(eObjectiveFlow flow, uint32_t displayedStatuses, int32_t player,
                                                   ILuaStateHolder& holder, cChallengeEventBroadcaster& broadcaster,
                                                   cTriggerVolumeManager& triggers, ISkaterManager* skaters,
                                                   ChallengeRuntime::cActivity* activity)
    : PlayerIndex(player),
      ChallengeKey(activity ? activity->GetUniqueID() : 0),
      ChallengeLinkedTo(activity),
      ObjectiveFlow(flow),
      DisplayedStatuses(displayedStatuses),
      EventBroadcaster(broadcaster),
      SkaterManager(skaters),
      StateHolder(holder),
      TriggerManager(triggers) {}

cChallengeObjectiveGroup::~cChallengeObjectiveGroup() { ClearObjectives(); }

const Vyk::Actor* cChallengeObjectiveGroup::Actor(int32_t player) const {
    return SkaterManager && player >= 0 ? SkaterManager->FindByIndex(player) : nullptr;
}

template <typename Msg> void cChallengeObjectiveGroup::Post(Msg& message) {
    EventBroadcaster.Post(message);  // locks the broadcaster's mutex around the enqueue
}

eObjectiveFlow cChallengeObjectiveGroup::ChallengeFlow() const {
    const Attrib::Gen::challenges* data = ChallengeLinkedTo ? ChallengeLinkedTo->GetChallengeData() : nullptr;
    return data ? eObjectiveFlow(int32_t(data->ObjectiveFlow())) : ObjectiveFlow;
}

bool cChallengeObjectiveGroup::EndOnOwned() const {
    const Attrib::Gen::challenges* data = ChallengeLinkedTo ? ChallengeLinkedTo->GetChallengeData() : nullptr;
    return data && data->EndOnOwned() != 0;
}

void cChallengeObjectiveGroup::ClearObjectives() {
    for (cChallengeObjective* objective : Objectives) dizov::Delete(objective);
    Objectives.Release();
    PointsObjective = nullptr;
}

cChallengeObjective* cChallengeObjectiveGroup::MakeObjective(uint64_t key) {
    const Attrib::Gen::challenge_objective info(key, 0);
    auto* objective = new (dizov::kMemCategory_Challenge, "Challenge::cChallengeObjective", 0)
        cChallengeObjective(info, StateHolder, EventBroadcaster, TriggerManager, ChallengeKey);
    if (!objective || !Objectives.PushBack(objective)) {
        dizov::Delete(objective);
        OSReport("cChallengeObjectiveGroup: no room for objective %016llX\n", static_cast<unsigned long long>(key));
        return nullptr;
    }
    return objective;
}

cChallengeObjective* cChallengeObjectiveGroup::AddObjective(uint64_t key) {
    // A group of any player (-1) has no one actor: it skips the sequence check.
    const Vyk::Actor* actor = Actor(PlayerIndex);
    cChallengeObjective* objective = MakeObjective(key);
    if (!objective) return nullptr;
    objective->mObjectiveFlow = ChallengeFlow();
    ActivateObjectives();
    if (actor) objective->CheckIfSequenceBegun(actor);
    return objective;
}

void cChallengeObjectiveGroup::AddPointsObjective(uint32_t points) {
    PointsRequirement = points;
    const Vyk::Actor* actor = Actor(PlayerIndex);
    if (PointsObjective) {
        ActivateObjectives();
        return;
    }
    PointsObjective = MakeObjective(kGlobalPointsObjective);
    if (!PointsObjective) return;
    ActivateObjectives();
    if (actor) PointsObjective->CheckIfSequenceBegun(actor);
}

void cChallengeObjectiveGroup::ActivateObjectives() {
    switch (ObjectiveFlow) {
    case eObjectiveFlow_Sequenced: {
        bool live = false;
        for (cChallengeObjective* objective : Objectives) {
            if (objective == PointsObjective) continue;
            if (live) objective->DeactivateObjective();
            else live = objective->ActivateObjective();
        }
        break;
    }
    case eObjectiveFlow_AllAtStart:
    case eObjectiveFlow_AllTogether:
        for (cChallengeObjective* objective : Objectives) objective->ActivateObjective();
        break;
    default:
        break;
    }
    if (PointsObjective) PointsObjective->ActivateObjective();
}

const Attrib::Gen::challenge_objective* cChallengeObjectiveGroup::GetObjectiveInfo(uint32_t index) const {
    return index < Objectives.Size() ? &Objectives[index]->GetInfo() : nullptr;
}

uint32_t cChallengeObjectiveGroup::GetDisplayedObjectives(uint32_t n, const cChallengeObjective** out) const {
    for (uint32_t i = 0; i < n; ++i) out[i] = nullptr;
    uint32_t written = 0;
    for (const cChallengeObjective* objective : Objectives) {
        if (written >= n) break;
        if (objective == PointsObjective || (uint32_t(objective->mState) & ~DisplayedStatuses) != 0) continue;
        out[written++] = objective;
    }
    return written;
}

uint32_t cChallengeObjectiveGroup::GetNumCompletedObjectives() const {
    uint32_t count = 0;
    for (const cChallengeObjective* objective : Objectives) count += objective->mState == eObjectiveStatus_Complete;
    return count;
}

uint32_t cChallengeObjectiveGroup::GetAccumulatedPoints(bool) const {
    uint32_t sum = 0;
    for (const cChallengeObjective* objective : Objectives) sum += objective->mTotalPoints;
    return sum;
}

float cChallengeObjectiveGroup::GetCurrentPointsScore() const {
    float best = 0.0f;
    for (const cChallengeObjective* objective : Objectives)
        if (objective->GetTrackingType() == kScoreTrackingType && objective->mObjectiveCounter > best)
            best = objective->mObjectiveCounter;
    return best;
}

void cChallengeObjectiveGroup::SetObjectivesHighscore(float score) {
    for (cChallengeObjective* objective : Objectives)
        if (objective->GetTrackingType() == kScoreTrackingType) objective->mObjectiveHighscore = score;
}

eChallengeResult cChallengeObjectiveGroup::GetChallengeResult() const {
    bool owned = false;
    for (const cChallengeObjective* objective : Objectives) {
        if (objective->mState == eObjectiveStatus_Owned) owned = true;
        else if (objective->mState != eObjectiveStatus_Complete) return kChallengeFailed;
    }
    return owned ? kChallengeOwned : kChallengeKilled;
}

bool cChallengeObjectiveGroup::AreAllCompleteExceptPointsObjective() const {
    for (const cChallengeObjective* objective : Objectives) {
        const bool complete = objective->mState == eObjectiveStatus_Complete;
        if (objective == PointsObjective ? complete : !complete) return false;
    }
    return true;
}

void cChallengeObjectiveGroup::ForceComplete(uint32_t index) {
    cChallengeObjective* objective = GetObjectives(index);
    if (!objective || objective->mState == eObjectiveStatus_Complete) return;
    objective->SetObjectiveStatus(eObjectiveStatus_Complete);
    cMsgObjectiveComplete done(ChallengeKey, GroupID, int32_t(index), false, false);
    Post(done);
    tCompletedList completed{"cChallengeObjectiveGroup::Completed"};
    completed.PushBack(objective);
    OnObjectiveCompleted(objective->GetObjectiveTriggers(), completed);
}

void cChallengeObjectiveGroup::ResetObjectives(bool full, bool remove) {
    for (cChallengeObjective* objective : Objectives) objective->ResetObjectiveData(full);
    if (remove) ClearObjectives();
    ActivateObjectives();
}

void cChallengeObjectiveGroup::ResetObjectivesStatus() {
    for (uint32_t i = 0; i < Objectives.Size(); ++i) {
        const eChallengeResult result = GetChallengeResult();
        if (result == kChallengeKilled || result == kChallengeOwned) continue;
        cChallengeObjective& objective = *Objectives[i];
        if (objective.mState != eObjectiveStatus_Disabled && objective.mState != eObjectiveStatus_Enabled)
            objective.SetObjectiveStatus(!objective.InScoringBoundary && objective.GetActivationMode() == 1
                                             ? eObjectiveStatus_Enabled
                                             : eObjectiveStatus_Active);
        objective.SetObjectiveCounter(0.0f);
        objective.ResetObjectiveTitle();
        cMsgHUDObjectiveFailed hud(GroupID, int32_t(i));
        Post(hud);
    }
}

void cChallengeObjectiveGroup::FailAllObjectiveStatus() {
    for (uint32_t i = 0; i < Objectives.Size(); ++i) {
        cChallengeObjective& objective = *Objectives[i];
        if (objective.mState == eObjectiveStatus_Owned) {
            cMsgHUDObjectiveOwned hud(GroupID, int32_t(i));
            Post(hud);
        } else if (objective.mState == eObjectiveStatus_Complete) {
            cMsgHUDObjectiveKilled hud(GroupID, int32_t(i));
            Post(hud);
        } else {
            objective.SetObjectiveStatus(eObjectiveStatus_Failed);
            cMsgHUDObjectiveFailed hud(GroupID, int32_t(i));
            Post(hud);
        }
    }
}

void cChallengeObjectiveGroup::NotifyCodeFlushed() {
    for (cChallengeObjective* objective : Objectives) objective->NotifyCodeFlushed();
}

// ---- Tests

void cChallengeObjectiveGroup::TestPass(const tObjectiveTriggers& event) {
    tCompletedList completed{"cChallengeObjectiveGroup::Completed"};
    EvaluateCompletionObjetive(event, completed);
    if (!completed.Empty()) EvaluateCompletionObjetive(EventOf(&tObjectiveTriggers::GroupObjectiveComplete), completed);
}

void cChallengeObjectiveGroup::EvaluateCompletionObjetive(const tObjectiveTriggers& event, tCompletedList& completed) {
    completed.Clear();
    const eChallengeResult result = GetChallengeResult();
    const eObjectiveFlow flow = ChallengeFlow();
    const bool retest = flow == eObjectiveFlow_AllTogether && result != kChallengeKilled && result != kChallengeOwned;
    InPlaceVector<eObjectiveStatus, kInPlaceObjectives> saved{"cChallengeObjectiveGroup::Saved"};
    if (retest) {
        for (cChallengeObjective* objective : Objectives) {
            saved.PushBack(objective->mState);
            if (ObjectiveUtils::EvaluateObjectiveTrigger(event, objective->GetObjectiveTriggers()) &&
                objective->mState != eObjectiveStatus_Disabled && objective->mState != eObjectiveStatus_Enabled)
                objective->mState = eObjectiveStatus_Active;
        }
    }
    const bool lotFilm = ChallengeLinkedTo && ChallengeLinkedTo->GetChallengeType() == kLotFilm;
    const bool endOnOwned = EndOnOwned();
    bool changed = false;
    for (uint32_t i = 0; i < Objectives.Size(); ++i) {
        cChallengeObjective& objective = *Objectives[i];
        bool tested = objective.IsActive();
        if (!tested && objective.mState == eObjectiveStatus_Complete && objective.GetTrackingType() == kScoreTrackingType)
            tested = lotFilm || (result != kChallengeKilled && (result != kChallengeOwned || !endOnOwned));
        if (!tested || !ObjectiveUtils::EvaluateObjectiveTrigger(event, objective.GetObjectiveTriggers())) continue;
        ObjectiveUtils::tObjectiveClosureData closure{&objective, this, event.SequenceComplete != 0};
        const int32_t outcome = objective.DoFullCompletionTest(closure);
        if (outcome == kObjectiveTestComplete) {
            completed.PushBack(&objective);
            objective.ResetObjectiveTitle();
            cMsgObjectiveComplete done(ChallengeKey, GroupID, int32_t(i), objective.GetInfo().RequiresHighlight() != 0, true);
            Post(done);
            changed = true;
        } else if (outcome == kObjectiveTestOwned && objective.mState != eObjectiveStatus_Owned) {
            objective.SetObjectiveStatus(eObjectiveStatus_Owned);
            if (!endOnOwned) objective.ResetObjectiveTitle();
            cMsgObjectiveComplete owned(ChallengeKey, GroupID, int32_t(i), objective.GetInfo().RequiresHighlight() != 0, false);
            Post(owned);
            changed = true;
        } else if (outcome >= 0) {
            cMsgObjectiveFailed failed(ChallengeKey, GroupID, int32_t(i), outcome);
            Post(failed);
            changed = true;
        }
    }
    if (changed && flow == eObjectiveFlow_AllTogether) {
        for (uint32_t i = 0; i < Objectives.Size(); ++i) {
            cChallengeObjective& objective = *Objectives[i];
            if (objective.mState == eObjectiveStatus_Owned || objective.mState == eObjectiveStatus_Complete) continue;
            objective.SetObjectiveStatus(eObjectiveStatus_Failed);
            cMsgObjectiveFailed failed(ChallengeKey, GroupID, int32_t(i), 0);
            Post(failed);
        }
    } else if (!changed && retest) {
        for (uint32_t i = 0; i < Objectives.Size() && i < saved.Size(); ++i) Objectives[i]->mState = saved[i];
    }
    OnObjectiveCompleted(event, completed);
}

void cChallengeObjectiveGroup::OnObjectiveCompleted(const tObjectiveTriggers& event, const tCompletedList& completed) {
    const eChallengeResult result = GetChallengeResult();
    if (ChallengeFlow() == eObjectiveFlow_AllTogether)
        for (cChallengeObjective* objective : Objectives) objective->mChallengeResult = result;
    if (result == kChallengeKilled || result == kChallengeOwned) {
        cMsgAllObjectiveComplete all(ChallengeKey, result == kChallengeKilled);
        Post(all);
    } else if (AreAllCompleteExceptPointsObjective() && event.GroupObjectiveComplete && completed.Empty()) {
        cMsgDidNotGetEnoughPoints short_(ChallengeKey, PlayerIndex);
        Post(short_);
    }
    if (!completed.Empty()) ActivateObjectives();
}

// ---- Messages

void cChallengeObjectiveGroup::OnWipeout(const cMsgWipeout& m) {
    if (!Accepts(m.fPlayerID)) return;
    for (cChallengeObjective* objective : Objectives) objective->WipeoutStart(m);
}

void cChallengeObjectiveGroup::OnWipeoutOver(const cMsgWipeoutOver& m) {
    if (!Accepts(m.fPlayerID)) return;
    const Vyk::Actor* actor = Actor(m.fPlayerID);
    for (cChallengeObjective* objective : Objectives) objective->UpdateHOMData(actor);
    TestPass(EventOf(&tObjectiveTriggers::WipedOut));
    for (cChallengeObjective* objective : Objectives) objective->WipeoutOverPostUpdate();
}

void cChallengeObjectiveGroup::OnSequenceBegin(const cMsgSequenceBegin& m) {
    if (!Accepts(m.fPlayerID)) return;
    for (cChallengeObjective* objective : Objectives) objective->SequenceBegin(m);
}

void cChallengeObjectiveGroup::OnSequenceComplete(const cMsgSequenceComplete& m) {
    if (!Accepts(m.fPlayerID)) return;
    if (!m.fWipedout) {
        for (cChallengeObjective* objective : Objectives) objective->UpdateSequenceCompleteData(m);
        for (cChallengeObjective* objective : Objectives) {
            ObjectiveUtils::tObjectiveClosureData closure{objective, this, true};
            objective->DoPointsValidTest(uint32_t(m.fSequenceScore), false, closure);
        }
        TestPass(EventOf(&tObjectiveTriggers::SequenceComplete));
    }
    for (cChallengeObjective* objective : Objectives) objective->SequenceCompletePostUpdate();
}

void cChallengeObjectiveGroup::TriggerEnterMsg(const cMsgTriggerEnterCollision& m) {
    // Another player's volume is not recorded here, but it still runs the test pass.
    if (Accepts(m.fPlayerID))
        for (cChallengeObjective* objective : Objectives) objective->TriggerEnterMsg(m);
    TestPass(EventOf(&tObjectiveTriggers::TriggerEnter));
}

void cChallengeObjectiveGroup::TriggerExitMsg(const cMsgTriggerExitCollision& m) {
    if (!Accepts(m.fPlayerID)) return;
    for (cChallengeObjective* objective : Objectives) objective->TriggerExitMsg(m);
}

void cChallengeObjectiveGroup::OnGrindCompleted(const cMsgGrindCompleted& m) {
    if (!Accepts(m.fPlayerID)) return;
    for (cChallengeObjective* objective : Objectives) objective->GrindCompletedMsg(m);
}

void cChallengeObjectiveGroup::OnManualCompleted(const cMsgManualCompleted& m) {
    if (!Accepts(m.fPlayerID)) return;
    for (cChallengeObjective* objective : Objectives) objective->ManualCompletedMsg(m);
}

void cChallengeObjectiveGroup::OnAirCompleted(const cMsgAirCompleted& m) {
    if (!Accepts(m.fPlayerID)) return;
    const Vyk::Actor* actor = Actor(m.fPlayerID);
    if (!actor) return;
    for (cChallengeObjective* objective : Objectives)
        if (objective->IsActive()) objective->AirCompletedMsg(m, actor);
}

void cChallengeObjectiveGroup::OnChallengeComplete(const cMsgChallengeCompleteForObjectives&) {
    TestPass(EventOf(&tObjectiveTriggers::ChallengeComplete));
}

void cChallengeObjectiveGroup::OnPlayerResult(const cMsgPlayerResult& m) {
    if (PlayerIndex != m.fPlayerID) return;
    for (cChallengeObjective* objective : Objectives) objective->PlayerResultMsg(m);
}

void cChallengeObjectiveGroup::OnPlayerOverallResult(const cMsgPlayerOverallResult& m) {
    if (PlayerIndex != m.fPlayerID) return;
    for (cChallengeObjective* objective : Objectives) objective->PlayerOverallResultMsg(m);
}

void cChallengeObjectiveGroup::OnTrickGroupComplete(const cMsgTrickGroupComplete& m) {
    if (PlayerIndex != m.fPlayerID) return;
    for (cChallengeObjective* objective : Objectives) objective->TrickGroupCompleteMsg(m);
}

void cChallengeObjectiveGroup::OnTrickPatternComplete(const cMsgTrickPatternComplete& m) {
    if (PlayerIndex != m.fPlayerID) return;
    for (cChallengeObjective* objective : Objectives) objective->TrickPatternCompleteMsg(m);
}

void cChallengeObjectiveGroup::OnGrinding(const cMsgGrinding& m) {
    if (PlayerIndex != m.fPlayerID) return;
    const Vyk::Actor* actor = Actor(m.fPlayerID);
    for (cChallengeObjective* objective : Objectives) objective->GrindingMsg(m, actor);
}

void cChallengeObjectiveGroup::OnDoingManual(const cMsgDoingManual& m) {
    if (PlayerIndex != m.fPlayerID) return;
    const Vyk::Actor* actor = Actor(m.fPlayerID);
    for (cChallengeObjective* objective : Objectives) objective->DoingManualMsg(m, actor);
}

void cChallengeObjectiveGroup::OnIsMidAir(const cMsgIsMidAir& m) {
    if (PlayerIndex != m.fPlayerID) return;
    const Vyk::Actor* actor = Actor(m.fPlayerID);
    for (cChallengeObjective* objective : Objectives) objective->IsMidAirMsg(m, actor);
}

}  // namespace Vyk::Challenge
