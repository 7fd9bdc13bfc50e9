// "BalanceBoard" and "Pause", the small modules that reach the input manager (apart from the
// others: its rumble records clash with the skater manager's).
#include "code/script/module/SmallModules.h"

#include "code/input/InputManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "input/InputVYK.h"
#include "luabinding/LuaBinding.h"
#include "scaffold/InputDevices.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::BE::GameBackEnd;

// ---- "BalanceBoard"

constexpr int32_t kBalanceBoardPad = 3;

Vyk::Input::InputManager* Inputs() { return dizov::SingletonHolder<Vyk::Input::InputManager>::Get(); }

// No input for the board's pad means no board.
int IsBalanceBoardConnected(lua_State* L) {
    Vyk::Input::InputManager* inputs = Inputs();
    Vyk::Input::InputVYK* pad = inputs ? inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, kBalanceBoardPad) : nullptr;
    return ResultBool(L, pad && pad->IsActive());
}

int SetUseBalanceBoard(lua_State* L) {
    GameBackEnd::sGameInfo.usingBalanceBoard = GetBool(L, 1) ? 1 : 0;
    return 0;
}

int GetUseBalanceBoard(lua_State* L) {
    return ResultBool(L, GameBackEnd::sGameInfo.controlScheme == Vyk::BE::eControlScheme_BalanceBoard);
}

// The board's load and centre are not read: both are bound and do nothing, and the first hands
// back no value.
int NoBoardReading(lua_State*) { return 0; }

constexpr BIND kBalanceBoardModule[] = {
    {kBindFunction, "IsBalanceBoardConnected", IsBalanceBoardConnected, 0},
    {kBindFunction, "SetUseBalanceBoard", SetUseBalanceBoard, 0},
    {kBindFunction, "GetUseBalanceBoard", GetUseBalanceBoard, 0},
    {kBindFunction, "IsBalanceBoardUnderLoad", NoBoardReading, 0},
    {kBindFunction, "ResetBalanceBoardCenterCalibration", NoBoardReading, 0},
    {0, nullptr, nullptr, 0},
};

// ---- "Pause": the challenge's own pause state, with every rumble stopped when it starts.

int PauseSimulation(lua_State*) {
    Vyk::Challenge::cChallengePauseManager::PauseSimulation();
    return 0;
}

int UnpauseSimulation(lua_State*) {
    Vyk::Challenge::cChallengePauseManager::UnpauseSimulation();
    return 0;
}

constexpr BIND kPauseModule[] = {
    {kBindFunction, "PauseSimulation", PauseSimulation, 0},
    {kBindFunction, "UnpauseSimulation", UnpauseSimulation, 0},
    {0, nullptr, nullptr, 0},
};

}  // namespace

void BindModuleBalanceBoard(lua_State* L, void** slot, void* manager) {
    BindModule(L, "BalanceBoard", slot, manager, kBalanceBoardModule);
}
void BindModulePause(lua_State* L, void** slot, void* manager) { BindModule(L, "Pause", slot, manager, kPauseModule); }

}  // namespace Lua
