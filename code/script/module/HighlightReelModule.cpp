#include "code/script/module/HighlightReelModule.h"

#include <cmath>
#include <vector>

#include "code/input/InputManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/sim/Simulation.h"
#include "dataman/DataMan.h"
#include "dizov/SingletonHolder.h"
#include "luabinding/LuaBinding.h"
#include "platform/os/OSReport.h"
#include "vykhighlightreel/HighlightReelManager.h"

extern "C" {
#include "lua.h"
}

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Challenge::cHighlightGroup;
using Vyk::Challenge::cHighlightReelManager;

cHighlightReelManager* Manager(lua_State* L) { return BindUtil::GetManagerData<cHighlightReelManager*>(L); }

// A group the manager made; anything else a script passes is nothing.
cHighlightGroup* GroupArg(lua_State* L, int index) {
    cHighlightReelManager* manager = Manager(L);
    if (!manager || lua_type(L, index) != LUA_TLIGHTUSERDATA) return nullptr;
    void* p = lua_touserdata(L, index);
    return manager->IsGroup(p) ? static_cast<cHighlightGroup*>(p) : nullptr;
}

// A recorded frame's number: scripts' numbers are floats, so NaN and negatives are frame 0 and
// values past the range the last frame.
uint32_t FrameArg(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(v);
}

int CreateHighlightGroup(lua_State* L) {
    cHighlightReelManager* manager = Manager(L);
    ChallengeRuntime::cActivity* activity = GetCurrentActivity(L);
    cHighlightGroup* group = manager && activity ? manager->CreatesHighlightGroup(activity) : nullptr;
    if (!group) {
        lua_pushnil(L);
        return 1;
    }
    PushData(L, group);
    return 1;
}

int DestroyHighlightGroup(lua_State* L) {
    if (cHighlightGroup* group = GroupArg(L, 1)) Manager(L)->ReleaseHighlightGroup(group);
    return 0;
}

int AddHighlight(lua_State* L) {
    cHighlightGroup* group = GroupArg(L, 1);
    if (!group) return ResultInt(L, -1);
    const char* scene = GetString(L, 2);
    const int32_t pin = group->AddHighlight(scene, FrameArg(L, 3), FrameArg(L, 4), GetInt(L, 5, 0), GetBool(L, 6, false));
    // Scripts run after the step's frame is stored: the store's newest frame is this step's. Said
    // so a replay of the stretch can be set beside the run's steps.
    Vyk::Simulation* sim = GetSimulation();
    DataSystem::DataMan* frames = sim ? sim->GetDataMan() : nullptr;
    if (pin >= 0 && frames) {
        const uint32_t first = frames->GetPinStartFrame(pin), last = frames->GetPinEndFrame(pin);
        OSReport("HighlightReel: \"%s\" pin %d holds frames %u to %u; the newest, frame %u, is step %u\n", scene ? scene : "",
                 int(pin), unsigned(first), unsigned(last), unsigned(frames->GetLastFrameNumberWritten()),
                 unsigned(sim->GetGameTick()));
    }
    return ResultInt(L, pin);
}

int RemoveHighlight(lua_State* L) {
    if (cHighlightGroup* group = GroupArg(L, 1)) group->RemoveHighlight(GetInt(L, 2));
    return 0;
}

int RemoveAllHighlights(lua_State* L) {
    if (cHighlightGroup* group = GroupArg(L, 1)) group->ReleaseAllHighlights();
    return 0;
}

int PlayHighlightReel(lua_State* L) {
    cHighlightGroup* group = GroupArg(L, 1);
    if (!group) return 0;
    if (auto* input = dizov::SingletonHolder<Vyk::Input::InputManager>::Get()) input->ResetAllLogicalVibrations();
    group->PlayHighlightGroup(GetBool(L, 2, true));
    return 0;
}

// At most n ids, in the table's traversal order; a table shorter than n gives what it has.
int PlayHighlightReelWithSpecifiedOrder(lua_State* L) {
    cHighlightGroup* group = GroupArg(L, 1);
    if (!group) return 0;
    const int32_t n = GetInt(L, 2);
    std::vector<int32_t> ids;
    if (n > 0 && lua_type(L, 3) == LUA_TTABLE) {
        int32_t taken = 0;
        lua_pushnil(L);
        while (taken < n && lua_next(L, 3) != 0) {
            if (lua_type(L, -1) == LUA_TNUMBER) ids.push_back(GetInt(L, -1));  // anything else names no pin
            lua_pop(L, 1);
            ++taken;
        }
        if (taken == n) lua_pop(L, 1);  // the key lua_next left
    }
    group->PlayHighlightGroupWithSpecifiedOrder(ids);
    return 0;
}

constexpr BIND kHighlightReelModule[] = {
    {kBindFunction, "CreateHighlightGroup", CreateHighlightGroup, 0},
    {kBindFunction, "DestroyHighlightGroup", DestroyHighlightGroup, 0},
    {kBindFunction, "AddHighlight", AddHighlight, 0},
    {kBindFunction, "RemoveHighlight", RemoveHighlight, 0},
    {kBindFunction, "RemoveAllHighlights", RemoveAllHighlights, 0},
    {kBindFunction, "PlayHighlightReel", PlayHighlightReel, 0},
    {kBindFunction, "PlayHighlightReelWithSpecifiedOrder", PlayHighlightReelWithSpecifiedOrder, 0},
    {0, nullptr, nullptr, 0},
};

}  // namespace

void BindModuleHighlightReel(lua_State* L, void** slot, void* manager) {
    BindModule(L, "HighlightReel", slot, manager, kHighlightReelModule);
}

}  // namespace Lua
