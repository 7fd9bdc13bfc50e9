#pragma once
// The challenge sub-system that tracks objectives. It owns a second Lua state (its own pooled
// heap, the sandboxed libraries, the eight objective modules) in which every objective condition
// runs, keeps the objective groups of the running activities (one per activity and player),
// hands them the gameplay messages of the "Challenge" port, evaluates the step's first sequence
// end after the whole queue was delivered (PostUpdate), and answers the point queries of the HUD
// and of the challenge scripts. Simulation thread.

#include <cstdint>
#include <map>

#include "activitymanager/ActivityController.h"
#include "eventsys/Postrel.h"
#include "luaState/LuaStateManager.h"
#include "vykchallenge/InPlaceNodes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykobjectives/ChallengeObjectiveGroup.h"

namespace Vyk::HUD {
class HUDManager2;
}

namespace Vyk::Challenge {

class cChallengeObjectivesManager : public IActivitySubController,
                                    public ILuaStateUtility,
                                    public IFlushedStateNotifier {
public:
    static constexpr uint32_t kConsolePoolSize = 0x12400;  // 74,752 bytes with 4-byte pointers
    static constexpr uint32_t kPoolSize = kObjectivesLuaPoolSize;
    static constexpr uint32_t kInPlaceGroups = 32;

    // `size` is not used. Triggers, skaters and HUD may be null (no volumes; the skater library's
    // manager; no HUD record to fill).
    cChallengeObjectivesManager(uint32_t size, IActivityController& controller, cChallengeEventBroadcaster& broadcaster,
                                cTriggerVolumeManager* triggers, ISkaterManager* skaters, HUD::HUDManager2* hud);
    ~cChallengeObjectivesManager() override;

    void Init(cLocationManager* locations, const zt::collision::AABBox& box) override;  // subscribes 18 handlers
    void Update(const cTriggerTester* tester) override;  // resets the Lua heap when it ran low
    void PostUpdate();                                   // the kept sequence end, once
    void ShutdownActivity(cActivity* activity) override;
    void SuspendGlobalActivity(cActivity* activity) override;
    void ResumeGlobalActivity(cActivity* activity) override;

    cChallengeObjectiveGroup* AddObjectiveChallenge(cActivity* activity, int32_t player, eObjectiveFlow flow,
                                                    uint32_t statuses);  // null when no room
    void DeleteObjectiveGroup(cChallengeObjectiveGroup* group);  // nothing for a group not stored
    // Whether `group` is a stored group: scripts hand groups back as light userdata.
    bool IsObjectiveGroup(const void* group) const;
    uint32_t GetGroupCount() const { return uint32_t(ObjectiveGroups.size()); }
    uint32_t GetAccumulatedPoints(const cActivity& activity, int32_t player) const;
    float GetCurrentPointsScore(const cActivity& activity) const;
    void SetObjectivesHighscore(const cActivity& activity, float score);

    void PerformLuaCBinding(lua_State* L, void** closureDataSlot) override;
    void PerformLuaGlobalBinding(lua_State*) override {}
    void PerformChallengeBinding(lua_State*) override {}
    int GetLuaAccessorBindingTable(tLuaAccessorBinding** table) override;
    void NofityLuaStateFlushed() override;

    cLuaStateManager* GetLuaStateManager() { return mLuaStateManager; }
    HUD::HUDManager2* GetHUDManager() { return HUDManager; }
    void SetSkaterManager(ISkaterManager* skaters) { SkaterManager = skaters; }
    // The pool's bytes in use right after the bindings (what every heap reset returns to).
    uint32_t GetBoundPoolUsed() const { return mBoundPoolUsed; }

    void TriggerEnterMsg(const cMsgTriggerEnterCollision& m);
    void TriggerExitMsg(const cMsgTriggerExitCollision& m);
    void WipeoutMsg(const cMsgWipeout& m);
    void WipeoutOverMsg(const cMsgWipeoutOver& m);
    void SequenceBeginMsg(const cMsgSequenceBegin& m);
    void SequenceCompleteMsg(const cMsgSequenceComplete& m);
    void PointsAwardedMsg(const cMsgPointsAwarded& m);
    void GrindCompletedMsg(const cMsgGrindCompleted& m);
    void ManualCompletedMsg(const cMsgManualCompleted& m);
    void AirCompletedMsg(const cMsgAirCompleted& m);
    void PlayerResultMsg(const cMsgPlayerResult& m);
    void PlayerOverallResultMsg(const cMsgPlayerOverallResult& m);
    void ChallengeCompleteMsg(const cMsgChallengeCompleteForObjectives& m);
    void TrickGroupCompleteMsg(const cMsgTrickGroupComplete& m);
    void TrickPatternCompleteMsg(const cMsgTrickPatternComplete& m);
    void GrindingMsg(const cMsgGrinding& m);
    void DoingManualMsg(const cMsgDoingManual& m);
    void IsMidAirMsg(const cMsgIsMidAir& m);

private:
    using GroupValue = std::pair<cActivity* const, cChallengeObjectiveGroup*>;
    using GroupArena = InPlaceNodeArena<kInPlaceGroups, kMapNodeBytes<GroupValue>>;
    using GroupAlloc = InPlaceNodeAllocator<GroupValue, GroupArena>;
    // Equal keys keep their insertion order.
    using GroupMap = std::multimap<cActivity*, cChallengeObjectiveGroup*, std::less<cActivity*>, GroupAlloc>;

    template <typename Msg> void Route(const Msg& m, void (cChallengeObjectiveGroup::*op)(const Msg&), bool all);
    ISkaterManager* Skaters() const;
    void DestroyGroup(cChallengeObjectiveGroup* group);  // and out of every HUD record

    cLuaStateManager* mLuaStateManager = nullptr;
    GroupArena mGroupNodes;
    GroupMap ObjectiveGroups;
    cTriggerVolumeManager& TriggerManager;
    ISkaterManager* SkaterManager;
    HUD::HUDManager2* HUDManager;
    cMsgSequenceComplete mSequenceCompleteMsg{0, 0, 0, 0, 0, 0, false, 0};
    bool mNewSequenceCompleteMsg = false;
    cChallengeEventBroadcaster& EventBroadcaster;
    uint32_t mBoundPoolUsed = 0;
    Postrel::SmartHandle TriggerEnterHandler, TriggerExitHandler, WipeoutHandler, WipeoutOverHandler,
        SequenceBeginHandler, SequenceCompleteHandler, PointsAwardedHandler, GrindCompletedHandler,
        ManualCompletedHandler, AirCompletedHandler, PlayerResultHandler, PlayerOverallResultHandler,
        ChallengeCompleteHandler, TrickGroupCompleteHandler, TrickPatternCompleteHandler, SetMarkerHandler,
        GrindingHandler, DoingManualHandler, IsMidAirHandler;
};

// Binds the eight modules of the objectives' state (ObjectivePoints ... ObjectiveHOM), each
// function with the closure-data slot and the manager as upvalues.
void BindObjectiveModules(lua_State* L, void** closureDataSlot, cChallengeObjectivesManager* manager);

}  // namespace Vyk::Challenge
