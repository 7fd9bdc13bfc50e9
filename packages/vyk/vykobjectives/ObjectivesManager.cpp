#include "vykobjectives/ObjectivesManager.h"

#include <iterator>

#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "skater/SkaterLibrary.h"

#include "trigger/TriggerVolumeManager.h"

namespace Vyk::Challenge {

namespace {
// Stands in when the world has no trigger volumes: it holds none.
cTriggerVolumeManager& NoTriggers() {
    static cTriggerVolumeManager none;
    return none;
}
}  // namespace

cChallengeObjectivesManager::cChallengeObjectivesManager(uint32_t, IActivityController& controller,
                                                         cChallengeEventBroadcaster& broadcaster,
                                                         cTriggerVolumeManager* triggers, ISkaterManager* skaters,
                                                         HUD::HUDManager2* hud)
    : IActivitySubController(controller),
      ObjectiveGroups(GroupAlloc(mGroupNodes)),
      TriggerManager(triggers ? *triggers : NoTriggers()),
      SkaterManager(skaters),
      HUDManager(hud),
      EventBroadcaster(broadcaster) {
    mLuaStateManager =
        new (dizov::kMemCategory_Challenge, "cChallengeSystem::LuaStateManager", 0) cLuaStateManager(kPoolSize, this);
    if (!mLuaStateManager) {
        OSReport("cChallengeObjectivesManager: no room for the objectives' Lua state; no objective is tested\n");
        return;
    }
    if (!mLuaStateManager->Init(this)) {
        OSReport("cChallengeObjectivesManager: the objectives' Lua state could not be built; no objective is tested\n");
        return;
    }
    mBoundPoolUsed = mLuaStateManager->GetMemPoolUsed();
    mLuaStateManager->TakeResetSnapshot();
    mLuaStateManager->AddNotifier(this);
}

cChallengeObjectivesManager::~cChallengeObjectivesManager() {
    // Groups left behind would detach from a closed state: they go first.
    for (auto& [activity, group] : ObjectiveGroups) DestroyGroup(group);
    ObjectiveGroups.clear();
    dizov::Delete(mLuaStateManager);
}

ISkaterManager* cChallengeObjectivesManager::Skaters() const {
    return SkaterManager ? SkaterManager : Skater::gpSkaterManager;
}

void cChallengeObjectivesManager::PerformLuaCBinding(lua_State* L, void** closureDataSlot) {
    BindObjectiveModules(L, closureDataSlot, this);
}

int cChallengeObjectivesManager::GetLuaAccessorBindingTable(tLuaAccessorBinding** table) {
    if (table) *table = nullptr;
    return 0;
}

void cChallengeObjectivesManager::Init(cLocationManager*, const zt::collision::AABBox&) {
    using M = cChallengeObjectivesManager;
    cChallengeEventBroadcaster& b = EventBroadcaster;
    TriggerEnterHandler.Set(b.AddHandler<cMsgTriggerEnterCollision, M, M>(this, &M::TriggerEnterMsg, 0));
    TriggerExitHandler.Set(b.AddHandler<cMsgTriggerExitCollision, M, M>(this, &M::TriggerExitMsg, 0));
    WipeoutHandler.Set(b.AddHandler<cMsgWipeout, M, M>(this, &M::WipeoutMsg, 0));
    WipeoutOverHandler.Set(b.AddHandler<cMsgWipeoutOver, M, M>(this, &M::WipeoutOverMsg, 0));
    SequenceBeginHandler.Set(b.AddHandler<cMsgSequenceBegin, M, M>(this, &M::SequenceBeginMsg, 0));
    SequenceCompleteHandler.Set(b.AddHandler<cMsgSequenceComplete, M, M>(this, &M::SequenceCompleteMsg, 0));
    PointsAwardedHandler.Set(b.AddHandler<cMsgPointsAwarded, M, M>(this, &M::PointsAwardedMsg, 0));
    GrindCompletedHandler.Set(b.AddHandler<cMsgGrindCompleted, M, M>(this, &M::GrindCompletedMsg, 0));
    ManualCompletedHandler.Set(b.AddHandler<cMsgManualCompleted, M, M>(this, &M::ManualCompletedMsg, 0));
    AirCompletedHandler.Set(b.AddHandler<cMsgAirCompleted, M, M>(this, &M::AirCompletedMsg, 0));
    PlayerResultHandler.Set(b.AddHandler<cMsgPlayerResult, M, M>(this, &M::PlayerResultMsg, 0));
    PlayerOverallResultHandler.Set(b.AddHandler<cMsgPlayerOverallResult, M, M>(this, &M::PlayerOverallResultMsg, 0));
    ChallengeCompleteHandler.Set(
        b.AddHandler<cMsgChallengeCompleteForObjectives, M, M>(this, &M::ChallengeCompleteMsg, 0));
    TrickGroupCompleteHandler.Set(b.AddHandler<cMsgTrickGroupComplete, M, M>(this, &M::TrickGroupCompleteMsg, 0));
    TrickPatternCompleteHandler.Set(b.AddHandler<cMsgTrickPatternComplete, M, M>(this, &M::TrickPatternCompleteMsg, 0));
    GrindingHandler.Set(b.AddHandler<cMsgGrinding, M, M>(this, &M::GrindingMsg, 0));
    DoingManualHandler.Set(b.AddHandler<cMsgDoingManual, M, M>(this, &M::DoingManualMsg, 0));
    IsMidAirHandler.Set(b.AddHandler<cMsgIsMidAir, M, M>(this, &M::IsMidAirMsg, 0));
}

void cChallengeObjectivesManager::Update(const cTriggerTester*) {
    if (mLuaStateManager && mLuaStateManager->GetNeedToResetHeap()) mLuaStateManager->ResetHeap();
}

void cChallengeObjectivesManager::NofityLuaStateFlushed() {
    for (auto& [activity, group] : ObjectiveGroups) group->NotifyCodeFlushed();
}

void cChallengeObjectivesManager::PostUpdate() {
    if (!mNewSequenceCompleteMsg) return;
    Route(mSequenceCompleteMsg, &cChallengeObjectiveGroup::OnSequenceComplete, false);
    mNewSequenceCompleteMsg = false;
}

// Objective scripts cannot reach the groups (they run in the objectives' state, the Objectives
// module lives in the challenge scripts' state), so no group comes or goes during a walk.
template <typename Msg>
void cChallengeObjectivesManager::Route(const Msg& m, void (cChallengeObjectiveGroup::*op)(const Msg&), bool all) {
    for (auto& [activity, group] : ObjectiveGroups)
        if (all || group->EvaluateObjectives) (group->*op)(m);
}

cChallengeObjectiveGroup* cChallengeObjectivesManager::AddObjectiveChallenge(cActivity* activity, int32_t player,
                                                                             eObjectiveFlow flow, uint32_t statuses) {
    auto [first, last] = ObjectiveGroups.equal_range(activity);
    for (auto it = first; it != last; ++it)
        if (it->second->PlayerIndex == player) return it->second;
    if (!mLuaStateManager) return nullptr;
    auto* group = new (dizov::kMemCategory_Challenge, "Challenge::cChallengeObjectiveGroup", 0)
        cChallengeObjectiveGroup(flow, statuses, player, *mLuaStateManager, EventBroadcaster, TriggerManager, Skaters(),
                                 activity);
    if (!group) return nullptr;
    ObjectiveGroups.insert(last, {activity, group});
    return group;
}

void cChallengeObjectivesManager::DestroyGroup(cChallengeObjectiveGroup* group) {
    if (HUDManager) {
        cChallengeObjective* objectives[64];
        uint32_t count = 0;
        for (uint32_t i = 0; i < group->GetNumObjectives() && count < std::size(objectives); ++i)
            objectives[count++] = group->GetObjectives(i);
        HUDManager->ForgetObjectiveGroup(group, objectives, count);
    }
    dizov::Delete(group);
}

void cChallengeObjectivesManager::DeleteObjectiveGroup(cChallengeObjectiveGroup* group) {
    for (auto it = ObjectiveGroups.begin(); it != ObjectiveGroups.end(); ++it) {
        if (it->second != group) continue;
        ObjectiveGroups.erase(it);
        DestroyGroup(group);
        return;
    }
}

bool cChallengeObjectivesManager::IsObjectiveGroup(const void* group) const {
    if (!group) return false;
    for (const auto& [activity, stored] : ObjectiveGroups)
        if (stored == group) return true;
    return false;
}

void cChallengeObjectivesManager::ShutdownActivity(cActivity* activity) {
    auto [first, last] = ObjectiveGroups.equal_range(activity);
    for (auto it = first; it != last; ++it) DestroyGroup(it->second);
    ObjectiveGroups.erase(first, last);
}

void cChallengeObjectivesManager::SuspendGlobalActivity(cActivity* activity) {
    auto [first, last] = ObjectiveGroups.equal_range(activity);
    for (auto it = first; it != last; ++it) it->second->EvaluateObjectives = false;
}

void cChallengeObjectivesManager::ResumeGlobalActivity(cActivity* activity) {
    auto [first, last] = ObjectiveGroups.equal_range(activity);
    for (auto it = first; it != last; ++it) it->second->EvaluateObjectives = true;
}

uint32_t cChallengeObjectivesManager::GetAccumulatedPoints(const cActivity& activity, int32_t player) const {
    auto [first, last] = ObjectiveGroups.equal_range(const_cast<cActivity*>(&activity));
    for (auto it = first; it != last; ++it)
        if (it->second->PlayerIndex == player) return it->second->GetAccumulatedPoints();
    return 0;
}

float cChallengeObjectivesManager::GetCurrentPointsScore(const cActivity& activity) const {
    float best = 0.0f;
    auto [first, last] = ObjectiveGroups.equal_range(const_cast<cActivity*>(&activity));
    for (auto it = first; it != last; ++it) {
        const float score = it->second->GetCurrentPointsScore();
        if (score > best) best = score;
    }
    return best;
}

void cChallengeObjectivesManager::SetObjectivesHighscore(const cActivity& activity, float score) {
    CallTrace("cChallengeObjectivesManager::SetObjectivesHighscore");
    auto [first, last] = ObjectiveGroups.equal_range(const_cast<cActivity*>(&activity));
    for (auto it = first; it != last; ++it) it->second->SetObjectivesHighscore(score);
}

// ---- Routing

void cChallengeObjectivesManager::TriggerEnterMsg(const cMsgTriggerEnterCollision& m) {
    Route(m, &cChallengeObjectiveGroup::TriggerEnterMsg, false);
}
void cChallengeObjectivesManager::TriggerExitMsg(const cMsgTriggerExitCollision& m) {
    Route(m, &cChallengeObjectiveGroup::TriggerExitMsg, false);
}
void cChallengeObjectivesManager::WipeoutMsg(const cMsgWipeout& m) { Route(m, &cChallengeObjectiveGroup::OnWipeout, false); }
void cChallengeObjectivesManager::WipeoutOverMsg(const cMsgWipeoutOver& m) {
    Route(m, &cChallengeObjectiveGroup::OnWipeoutOver, false);
}
void cChallengeObjectivesManager::SequenceBeginMsg(const cMsgSequenceBegin& m) {
    Route(m, &cChallengeObjectiveGroup::OnSequenceBegin, false);
}
// The first sequence end of a step is kept for PostUpdate; later ones in the step are dropped.
void cChallengeObjectivesManager::SequenceCompleteMsg(const cMsgSequenceComplete& m) {
    if (mNewSequenceCompleteMsg) return;
    mSequenceCompleteMsg = m;
    mNewSequenceCompleteMsg = true;
}
// Points reach the objectives through the sequence end.
void cChallengeObjectivesManager::PointsAwardedMsg(const cMsgPointsAwarded&) {}
void cChallengeObjectivesManager::GrindCompletedMsg(const cMsgGrindCompleted& m) {
    Route(m, &cChallengeObjectiveGroup::OnGrindCompleted, false);
}
void cChallengeObjectivesManager::ManualCompletedMsg(const cMsgManualCompleted& m) {
    Route(m, &cChallengeObjectiveGroup::OnManualCompleted, false);
}
void cChallengeObjectivesManager::AirCompletedMsg(const cMsgAirCompleted& m) {
    Route(m, &cChallengeObjectiveGroup::OnAirCompleted, false);
}
void cChallengeObjectivesManager::PlayerResultMsg(const cMsgPlayerResult& m) {
    Route(m, &cChallengeObjectiveGroup::OnPlayerResult, true);
}
void cChallengeObjectivesManager::PlayerOverallResultMsg(const cMsgPlayerOverallResult& m) {
    Route(m, &cChallengeObjectiveGroup::OnPlayerOverallResult, true);
}
void cChallengeObjectivesManager::ChallengeCompleteMsg(const cMsgChallengeCompleteForObjectives& m) {
    Route(m, &cChallengeObjectiveGroup::OnChallengeComplete, false);
}
void cChallengeObjectivesManager::TrickGroupCompleteMsg(const cMsgTrickGroupComplete& m) {
    Route(m, &cChallengeObjectiveGroup::OnTrickGroupComplete, false);
}
void cChallengeObjectivesManager::TrickPatternCompleteMsg(const cMsgTrickPatternComplete& m) {
    Route(m, &cChallengeObjectiveGroup::OnTrickPatternComplete, false);
}
void cChallengeObjectivesManager::GrindingMsg(const cMsgGrinding& m) { Route(m, &cChallengeObjectiveGroup::OnGrinding, false); }
void cChallengeObjectivesManager::DoingManualMsg(const cMsgDoingManual& m) {
    Route(m, &cChallengeObjectiveGroup::OnDoingManual, false);
}
void cChallengeObjectivesManager::IsMidAirMsg(const cMsgIsMidAir& m) { Route(m, &cChallengeObjectiveGroup::OnIsMidAir, false); }

}  // namespace Vyk::Challenge
