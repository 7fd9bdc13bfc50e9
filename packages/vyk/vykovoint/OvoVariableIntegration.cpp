#include "vykovoint/OvoVariableIntegration.h"

#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "scaffold/HashName.h"

namespace Vyk::FE {

namespace {

// The binding's debug channel, empty in the game.
void Report(const char*, ...) {}

// Copies at most 31 bytes of `value`, ending before a UTF-8 character that would be cut.
void CopyValue(char (&out)[OvoVariableIntegration::kValueSize], const char* value) {
    const char* v = value ? value : "";
    size_t n = std::strlen(v);
    if (n > OvoVariableIntegration::kValueSize - 1) {
        n = OvoVariableIntegration::kValueSize - 1;
        while (n > 0 && (uint8_t(v[n]) & 0xC0) == 0x80) --n;  // v[n] continues the character before it
    }
    std::memcpy(out, v, n);
    out[n] = '\0';
}

OvoVariableIntegration::tExternVar* Find(const char* name, OvoVariableIntegration::tExternVar* table, uint32_t count) {
    if (!table || !name) return nullptr;
    const uint32_t hash = GetHashValue32(name);
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].nameHash == hash) return &table[i];
    return nullptr;
}

}  // namespace

OvoVariableIntegration::~OvoVariableIntegration() {
    dizov::Free(mpExternVars);
    mpExternVars = nullptr;
    mNumExtern = 0;
}

bool OvoVariableIntegration::Initialize() {
    dizov::Free(mpExternVars);
    mNumExtern = 0;
    mpExternVars = new (dizov::kMemCategory_FE, "OvoExternalVariable", 0) tExternVar[kMaxExtern];
    if (!mpExternVars) return false;
    for (uint32_t i = 0; i < kMaxExtern; ++i) {
        mpExternVars[i].nameHash = kFreeHash;
        mpExternVars[i].value[0] = '\0';
    }
    return true;
}

void OvoVariableIntegration::ApplyCallbacks(OvoUserFunctions& table) {
    table.pfnCommand = [](const char* command, const char* argument) { Command(command, argument); };
    table.pfnLoadVariables = LoadVariables;
    table.pfnLoadVariablesNULL = LoadVariablesNULL;
    table.pfnSetExternVariable = SetExternVariable;
    table.pfnGetExternVariable = GetExternVariable;
    table.pfnSendVariables = SendVariables;
}

bool OvoVariableIntegration::RegisterExternVariable(const char* name, const char* value) {
    if (!mpExternVars || mNumExtern >= kMaxExtern || !name) return false;
    tExternVar& entry = mpExternVars[mNumExtern++];
    entry.nameHash = GetHashValue32(name);
    CopyValue(entry.value, value);
    return true;
}

bool OvoVariableIntegration::SetExternal(const char* name, const char* value) {
    tExternVar* entry = Find(name, mpExternVars, mNumExtern);
    if (!entry) return false;
    CopyValue(entry->value, value);
    return true;
}

void OvoVariableIntegration::SetExternVariable(const char* name, const char* value) {
    Report("%s?%s=%s", name, name, value);
    SetExternal(name, value);
}

bool OvoVariableIntegration::Command(const char* command, const char* argument) {
    Report("%s?%s=%s", command, command, argument);
    if (!command || !argument) return false;
    const bool dragging = std::strcmp(command, "draggingControllerId") == 0 ||
                          std::strcmp(command, "stopDraggingControllerId") == 0;
    const bool controller = argument[0] >= '0' && argument[0] <= '3' && argument[1] == '\0';
    return dragging && controller && SetExternal(command, argument);
}

const char* OvoVariableIntegration::GetValue(const char* name) {
    const tExternVar* entry = Find(name, mpExternVars, mNumExtern);
    return entry ? entry->value : kUnknownValue;
}

OvoValue* OvoVariableIntegration::GetExternVariable(const char* name) { return OvoValueFactory::CreateString(GetValue(name)); }

OvoValue* OvoVariableIntegration::LoadVariables(const char*) { return OvoValueFactory::CreateString(""); }

OvoValue* OvoVariableIntegration::LoadVariablesNULL() { return OvoValueFactory::CreateString(""); }

void OvoVariableIntegration::SendVariables(const char* url, const char* method, const char* target, const char* data, int) {
    Report("sendVariables : '%s' at target '%s ----%s ----%s '", url, target, method, data);
}

bool VykOvoVariableIntegration::Initialize() {
    if (!OvoVariableIntegration::Initialize()) return false;
    bool ok = RegisterExternVariable("Debug", "0");
    ok = RegisterExternVariable("PAL", kEuropeanBuild ? "1" : "0") && ok;
    ok = RegisterExternVariable("Overlay", mOverlay ? "1" : "0") && ok;
    ok = RegisterExternVariable("Widescreen", mWidescreen ? "1" : "0") && ok;
    ok = RegisterExternVariable("NumControllers", kNumControllers) && ok;
    ok = RegisterExternVariable("draggingControllerId", "0") && ok;
    ok = RegisterExternVariable("stopDraggingControllerId", "0") && ok;
    return ok;
}

const char* const VykOvoVariableIntegration::gActionScriptCalls[eASCall_Count] = {
    "_global.showPopup", "_global.hidePopup", "_global.openInGameFEScreen", "_global.closeInGameFEScreen",
    "_global.ScreenManager_OpenScreen", "_global.ScreenManager_CloseScreen",
    "_global.ScreenTransitionManager_TransitionToScreen", "_global.ScreenTransitionManager_MultiTransitionToScreen",
    "_global.ScreenManager_DestroyScreen", "_global.ScreenManager_SetScreenState", "_global.ScreenManager_UpdateInput",
    "_global.ScreenManager_ShowScreen", "_global.ScreenManager_SwapDepths", "_global.HUDHooks.ShowCentralMessage",
    "_global.ScreenManager_RegisterTemplate", "_global.TrickDisplay_UpdatePersonalBests",
    "_global.TrickDisplay_SetTrickDisplayMode", "_global.TrickDisplay_RefreshTrickDisplay",
    "_global.TrickDisplay_CloseTrickDisplay", "_global.TrickDisplay_ResetTrickDisplay",
    "_global.TrickDisplay_UpdateStance", "_global.TrickDisplay_ActivateTrickScoring",
    "_global.TrickDisplay_SetMultiplierActive", "_global.Scoreboard_SetNumPlayers", "_global.Scoreboard_SetEventType",
    "_global.Scoreboard_SetPlayerResult", "_global.Scoreboard_SetChallengeInfo", "_global.PlayerReady_SetReadyScreenRound",
    "_global.PlayerReady_SetReadyScreenPlayer", "_global.GatesHUD_SetMissedGatesData",
    "_global.GatesHUD_SetPassedGatesData", "_global.GatesHUD_ResetMissedGates",
    "_global.GatePassedHUD_DisplayCheckpointMsg", "_global.GatePassedHUD_DisplayGatePassedBonus",
    "_global.ScoreboardHUD_SetRoundInfo", "_global.ScoreboardHUD_SetPlayerResult", "_global.ScoreboardHUD_SetUpdateTimer",
    "_global.SubtitleHUD_ShowSubtitle", "_global.WipeoutHUD_PlayAnimation", "_global.OutOfBoundTimerHUD_SetOutOfBoundText",
    "_global.OutOfBoundTimerHUD_DisplayNewOOBTime", "_global.ObjectiveHUD_DisplayObjectiveHUD",
    "_global.AnywhereToggleHUD_DisplayPhotoToggle", "_global.AnywhereToggleHUD_DisplayFilmToggle",
    "_global.AnywhereToggleHUD_DisplayPhotoAndFilmToggle", "_global.CentralHUD_ShowMapOwnedMessage",
    "_global.CentralHUD_ShowUpMessage", "_global.CentralHUD_ShowRightMessage", "_global.CentralHUD_ShowCenteredMessage",
    "_global.CentralHUD_ShowKilledMessage", "_global.CentralHUD_ShowOwnedMessage", "_global.CentralHUD_ShowFailedMessage",
    "_global.CentralHUD_ShowBailedMessage", "_global.CentralHUD_ShowCompleteMessage", "_global.CentralHUD_ShowMilestone",
    "_global.CentralHUD_ShowHOMMilestone", "_global.CentralHUD_ShowNewSponsor", "_global.PartyPlayHUD_PlayCelebration",
    "_global.AnywhereBrowser_DisplayAnywhereBrowser", "_global.AnywhereBrowser_PlayDisabledArrowsAnimation",
    "_global.AnywhereBrowser_HideAnywhereBrowser", "_global.gblMCOpenDialog", "_global.gblMCCloseDialog",
    "_global.gblMCOPComplete", "_global.gblMCOPCancel", "_global.gblLoadGame", "_global.gblCharacterLoaded",
    "_global.gblCharacterUnloaded", "_global.setMoveableObjectActive", "_global.setMoveableObjectCursor",
    "_global.displayChyron", "_global.displaySaveIcon", "_global.MCScreen_UpdateMsg", "_global.HUDTutorial_PlayAnim",
    "_global.HUDTutorial_ChangeScheme",
};

const char* VykOvoVariableIntegration::GetActionScriptCall(int32_t index) {
    return index >= 0 && index < eASCall_Count ? gActionScriptCalls[index] : nullptr;
}


}  // namespace Vyk::FE
