#include "code/script/module/ObjectivesModule.h"

#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUD2.h"
#include "code/script/module/ModuleSupport.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "luabinding/LuaBinding.h"
#include "vykobjectives/ObjectivesManager.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Challenge::cChallengeObjective;
using Vyk::Challenge::cChallengeObjectiveGroup;
using Vyk::Challenge::cChallengeObjectivesManager;

constexpr uint32_t kAllStatuses = 0xFFFFFFFFu;
constexpr int32_t kPersonalBestScore = 100;

cChallengeObjectivesManager* Objectives(lua_State* L) {
    if (auto* manager = BindUtil::GetManagerData<cChallengeObjectivesManager*>(L)) return manager;
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->ObjectivesManager : nullptr;
}

// The group at `index` when the manager holds it, else null.
cChallengeObjectiveGroup* GroupArg(lua_State* L, int index) {
    cChallengeObjectivesManager* manager = Objectives(L);
    void* group = lua_type(L, index) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, index) : nullptr;
    return manager && manager->IsObjectiveGroup(group) ? static_cast<cChallengeObjectiveGroup*>(group) : nullptr;
}

// An objective index of the group at 1, or -1 when not a number inside the group.
int32_t ObjectiveIndexArg(lua_State* L, const cChallengeObjectiveGroup& group, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return -1;
    const int32_t i = GetInt(L, index);
    return i >= 0 && uint32_t(i) < group.GetNumObjectives() ? i : -1;
}

int Nil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

const char* Text(const ptr32<const char>& p) {
    const char* s = p.get();
    return s ? s : "";
}

int GetTotalNumObjectives(lua_State* L) {
    const cChallengeObjectiveGroup* group = GroupArg(L, 1);
    if (!group) return Nil(L);
    PushInt(L, int32_t(group->GetNumObjectives()));
    return 1;
}

int GetObjectiveHighlightInfo(lua_State* L) {
    const cChallengeObjectiveGroup* group = GroupArg(L, 1);
    const int32_t i = group ? ObjectiveIndexArg(L, *group, 2) : -1;
    if (i < 0) return Nil(L);
    const Vyk::Challenge::tHighlightDefinition& h = group->GetObjectiveInfo(uint32_t(i))->HighlightDefinition();
    lua_newtable(L);
    PushString(L, Text(h.SceneName));
    lua_setfield(L, -2, "SceneName");
    PushString(L, Text(h.SceneNameKilled));
    lua_setfield(L, -2, "SceneNameKilled");
    PushFloat(L, 60.0f * float(h.RewindSeconds));
    lua_setfield(L, -2, "RewindDuration");
    return 1;
}

int GetCurrentNumCompletedObjectives(lua_State* L) {
    const cChallengeObjectiveGroup* group = GroupArg(L, 1);
    if (!group) return Nil(L);
    PushInt(L, int32_t(group->GetNumCompletedObjectives()));
    return 1;
}

int MakeObjectives(lua_State* L) {
    cChallengeObjectivesManager* manager = Objectives(L);
    ChallengeRuntime::cActivity* activity = GetCurrentActivity(L);
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!manager || !data) return Nil(L);
    be<int32_t> flow{Vyk::Challenge::eObjectiveFlow_AllAtStart};
    data->ObjectiveFlow(flow);
    be<uint32_t> statuses{kAllStatuses};
    data->ObjectiveStatusShownOnHUD(statuses);
    cChallengeObjectiveGroup* group = manager->AddObjectiveChallenge(
        activity, GetInt(L, 1, -1), Vyk::Challenge::eObjectiveFlow(int32_t(flow)), uint32_t(statuses));
    if (!group) return Nil(L);
    const uint32_t count = data->Num_Objectives();
    for (uint32_t i = 0; i < count; ++i) {
        Attrib::RefSpec entry;
        if (!data->Objectives(entry, i)) continue;
        const Attrib::Gen::challenge_objective objective(entry.GetCollectionKey(), 0);
        if (objective.ObjectiveGroupID() == 0) group->AddObjective(entry.GetCollectionKey());
    }
    // The fifth word of the challenge's layout: the points its objectives ask for.
    const uint32_t points = data->RequiredScore();
    if (points > 0) group->AddPointsObjective(points);
    PushData(L, group);
    return 1;
}

int SetObjectiveGroup(lua_State* L) {
    cChallengeObjectiveGroup* group = GroupArg(L, 1);
    ChallengeRuntime::cActivity* activity = group ? group->ChallengeLinkedTo : nullptr;
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!data || lua_type(L, 2) != LUA_TNUMBER || GetInt(L, 2) < 0) return Nil(L);
    const int32_t n = GetInt(L, 2);
    Vyk::FE::FrontEndManager* fe = GetFrontEnd();
    Vyk::HUD::HUDGroup* hud = fe ? fe->GetHUDManager()->GetGroup(activity->GetName()) : nullptr;
    Vyk::HUD::ObjectiveHUDData* record = hud ? hud->GetHUDData<Vyk::HUD::ObjectiveHUDData>() : nullptr;
    if (record && (n == 1 || n == 2)) record->mNewObjectiveGroup = true;
    group->GroupID = n;
    bool later = false;
    uint32_t added = 0;
    const uint32_t count = data->Num_Objectives();
    for (uint32_t i = 0; i < count; ++i) {
        Attrib::RefSpec entry;
        if (!data->Objectives(entry, i)) continue;
        const int32_t id = Attrib::Gen::challenge_objective(entry.GetCollectionKey(), 0).ObjectiveGroupID();
        if (id == n) added += group->AddObjective(entry.GetCollectionKey()) != nullptr;
        else if (id > n) later = true;
    }
    if (added > 0 && record) {
        for (int32_t i = 0; i < Vyk::HUD::ObjectiveHUDData::kMaxObjectives; ++i) record->mObjectives[i] = group->GetObjectives(uint32_t(i));
        record->mNumObjectives = int32_t(added < 4 ? added : 4);
        record->MakeDirty();
        record->SetDirty();
    }
    if (!later || n == 2) return 0;
    PushInt(L, n);
    return 1;
}

int MakeOnlineBonusObjective(lua_State* L) {
    cChallengeObjectivesManager* manager = Objectives(L);
    ChallengeRuntime::cActivity* activity = GetCurrentActivity(L);
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!manager || !data) return Nil(L);
    cChallengeObjectiveGroup* group =
        manager->AddObjectiveChallenge(activity, GetInt(L, 1, -1), Vyk::Challenge::eObjectiveFlow_AllAtStart, kAllStatuses);
    if (!group) return Nil(L);
    const uint32_t count = data->Num_Objectives();
    const int32_t wanted = GetInt(L, 2, 0);
    const uint32_t i = wanted >= 0 && uint32_t(wanted) < count ? uint32_t(wanted) : 0;
    Attrib::RefSpec entry;
    if (count > 0 && data->Objectives(entry, i)) group->AddObjective(entry.GetCollectionKey());
    PushData(L, group);
    return 1;
}

int ResetObjectives(lua_State* L) {
    if (cChallengeObjectiveGroup* group = GroupArg(L, 1)) group->ResetObjectives(GetBool(L, 2, true), GetBool(L, 3, false));
    return 0;
}
int ResetObjectivesStatus(lua_State* L) {
    if (cChallengeObjectiveGroup* group = GroupArg(L, 1)) group->ResetObjectivesStatus();
    return 0;
}
int FailAllObjectiveStatus(lua_State* L) {
    if (cChallengeObjectiveGroup* group = GroupArg(L, 1)) group->FailAllObjectiveStatus();
    return 0;
}
int GetAccumulatedPoints(lua_State* L) {
    const cChallengeObjectiveGroup* group = GroupArg(L, 1);
    if (!group) return Nil(L);
    PushInt(L, int32_t(group->GetAccumulatedPoints()));
    return 1;
}
int GetPersonalBestScore(lua_State* L) {
    PushInt(L, kPersonalBestScore);
    return 1;
}
int SetPersonalBestScore(lua_State*) { return 0; }
int SetEvaluationStatus(lua_State* L) {
    if (cChallengeObjectiveGroup* group = GroupArg(L, 1)) group->EvaluateObjectives = GetBool(L, 2);
    return 0;
}

int GetObjectiveHALText(lua_State* L) {
    const cChallengeObjectiveGroup* group = GroupArg(L, 1);
    const int32_t i = group ? ObjectiveIndexArg(L, *group, 2) : -1;
    if (i < 0) return Nil(L);
    PushString(L, Text(group->GetObjectiveInfo(uint32_t(i))->ObjectiveDefinition().Title));
    return 1;
}

int GetObjectiveFailureHALText(lua_State* L) {
    const cChallengeObjectiveGroup* group = GroupArg(L, 1);
    const int32_t i = group ? ObjectiveIndexArg(L, *group, 2) : -1;
    if (i < 0 || lua_type(L, 3) != LUA_TNUMBER) return Nil(L);
    const Attrib::Gen::challenge_objective& info = *group->GetObjectiveInfo(uint32_t(i));
    const int32_t f = GetInt(L, 3);
    if (f < 0 || uint32_t(f) >= info.Num_FailureObjectives()) return Nil(L);
    Vyk::Challenge::tObjectiveDefinition failure{};
    if (!info.FailureObjectives(failure, uint32_t(f))) return Nil(L);
    PushString(L, Text(failure.Title));
    return 1;
}

int DeleteObjectiveGroup(lua_State* L) {
    cChallengeObjectiveGroup* group = GroupArg(L, 1);
    if (group) Objectives(L)->DeleteObjectiveGroup(group);
    return 0;
}

int ForceObjectiveComplete(lua_State* L) {
    cChallengeObjectiveGroup* group = GroupArg(L, 1);
    const int32_t i = group ? ObjectiveIndexArg(L, *group, 2) : -1;
    if (i < 0) return Nil(L);
    group->ForceComplete(uint32_t(i));
    return 0;
}

int AddPointsObjective(lua_State* L) {
    cChallengeObjectiveGroup* group = GroupArg(L, 1);
    const int32_t points = GetInt(L, 2);
    if (!group || points < 0) return Nil(L);
    group->AddPointsObjective(uint32_t(points));
    return 0;
}

constexpr BIND kObjectivesModule[] = {
    {kBindFunction, "GetTotalNumObjectives", GetTotalNumObjectives, 0},
    {kBindFunction, "GetObjectiveHighlightInfo", GetObjectiveHighlightInfo, 0},
    {kBindFunction, "GetCurrentNumCompletedObjectives", GetCurrentNumCompletedObjectives, 0},
    {kBindFunction, "MakeObjectives", MakeObjectives, 0},
    {kBindFunction, "SetObjectiveGroup", SetObjectiveGroup, 0},
    {kBindFunction, "MakeOnlineBonusObjective", MakeOnlineBonusObjective, 0},
    {kBindFunction, "ResetObjectives", ResetObjectives, 0},
    {kBindFunction, "ResetObjectivesStatus", ResetObjectivesStatus, 0},
    {kBindFunction, "FailAllObjectiveStatus", FailAllObjectiveStatus, 0},
    {kBindFunction, "GetAccumulatedPoints", GetAccumulatedPoints, 0},
    {kBindFunction, "GetPersonalBestScore", GetPersonalBestScore, 0},
    {kBindFunction, "SetPersonalBestScore", SetPersonalBestScore, 0},
    {kBindFunction, "SetEvaluationStatus", SetEvaluationStatus, 0},
    {kBindFunction, "GetObjectiveHALText", GetObjectiveHALText, 0},
    {kBindFunction, "GetObjectiveFailureHALText", GetObjectiveFailureHALText, 0},
    {kBindFunction, "DeleteObjectiveGroup", DeleteObjectiveGroup, 0},
    {kBindFunction, "ForceObjectiveComplete", ForceObjectiveComplete, 0},
    {kBindFunction, "AddPointsObjective", AddPointsObjective, 0},
    {0, nullptr, nullptr, 0},
};

}  // namespace

void BindModuleObjectives(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "Objectives", closureDataSlot, manager, kObjectivesModule);
}

}  // namespace Lua
