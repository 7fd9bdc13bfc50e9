#pragma once
// The UI scripts' global functions the game calls, by index into the table of 75 names the
// variable integration holds.

#include <cstdint>

namespace Vyk::FE {

// The UI scripts' functions the game calls by index (0 to 74).
enum eASCall : int32_t {
    eASCall_OpenInGameFEScreen = 2,                 // "_global.openInGameFEScreen"
    eASCall_TrickDisplay_UpdatePersonalBests = 15,  // "_global.TrickDisplay_UpdatePersonalBests"
    eASCall_TrickDisplay_RefreshTrickDisplay = 17,  // "_global.TrickDisplay_RefreshTrickDisplay"
    eASCall_TrickDisplay_ResetTrickDisplay = 19,    // "_global.TrickDisplay_ResetTrickDisplay"
    eASCall_TrickDisplay_UpdateStance = 20,         // "_global.TrickDisplay_UpdateStance"
    eASCall_TrickDisplay_ActivateTrickScoring = 21,  // "_global.TrickDisplay_ActivateTrickScoring"
    eASCall_TrickDisplay_SetMultiplierActive = 22,  // "_global.TrickDisplay_SetMultiplierActive"
    eASCall_Scoreboard_SetNumPlayers = 23,          // "_global.Scoreboard_SetNumPlayers"
    eASCall_Scoreboard_SetEventType = 24,           // "_global.Scoreboard_SetEventType"
    eASCall_Scoreboard_SetPlayerResult = 25,        // "_global.Scoreboard_SetPlayerResult"
    eASCall_Scoreboard_SetChallengeInfo = 26,       // "_global.Scoreboard_SetChallengeInfo"
    eASCall_PlayerReady_SetReadyScreenRound = 27,   // "_global.PlayerReady_SetReadyScreenRound"
    eASCall_PlayerReady_SetReadyScreenPlayer = 28,  // "_global.PlayerReady_SetReadyScreenPlayer"
    eASCall_GatesHUD_SetMissedGatesData = 29,       // "_global.GatesHUD_SetMissedGatesData"
    eASCall_GatesHUD_ResetMissedGates = 31,         // "_global.GatesHUD_ResetMissedGates"
    eASCall_GatePassedHUD_DisplayCheckpointMsg = 32,  // "_global.GatePassedHUD_DisplayCheckpointMsg"
    eASCall_GatePassedHUD_DisplayGatePassedBonus = 33,  // "_global.GatePassedHUD_DisplayGatePassedBonus"
    eASCall_ScoreboardHUD_SetRoundInfo = 34,        // "_global.ScoreboardHUD_SetRoundInfo"
    eASCall_ScoreboardHUD_SetPlayerResult = 35,     // "_global.ScoreboardHUD_SetPlayerResult"
    eASCall_ScoreboardHUD_SetUpdateTimer = 36,      // "_global.ScoreboardHUD_SetUpdateTimer"
    eASCall_ObjectiveHUD_DisplayObjectiveHUD = 41,  // "_global.ObjectiveHUD_DisplayObjectiveHUD"
    eASCall_CentralHUD_ShowMapOwnedMessage = 45,    // "_global.CentralHUD_ShowMapOwnedMessage"
    eASCall_CentralHUD_ShowRightMessage = 47,       // "_global.CentralHUD_ShowRightMessage"
    eASCall_CentralHUD_ShowCenteredMessage = 48,    // "_global.CentralHUD_ShowCenteredMessage"
    eASCall_CentralHUD_ShowKilledMessage = 49,      // "_global.CentralHUD_ShowKilledMessage"
    eASCall_CentralHUD_ShowOwnedMessage = 50,       // "_global.CentralHUD_ShowOwnedMessage"
    eASCall_CentralHUD_ShowFailedMessage = 51,      // "_global.CentralHUD_ShowFailedMessage"
    eASCall_CentralHUD_ShowBailedMessage = 52,      // "_global.CentralHUD_ShowBailedMessage"
    eASCall_CentralHUD_ShowCompleteMessage = 53,    // "_global.CentralHUD_ShowCompleteMessage"
    eASCall_CentralHUD_ShowMilestone = 54,          // "_global.CentralHUD_ShowMilestone"
    eASCall_CentralHUD_ShowHOMMilestone = 55,       // "_global.CentralHUD_ShowHOMMilestone"
    eASCall_CentralHUD_ShowNewSponsor = 56,         // "_global.CentralHUD_ShowNewSponsor"
    eASCall_PartyPlayHUD_PlayCelebration = 57,      // "_global.PartyPlayHUD_PlayCelebration"
    eASCall_gblMCOPComplete = 63,                   // "_global.gblMCOPComplete"
    eASCall_gblMCOPCancel = 64,                     // "_global.gblMCOPCancel"
    eASCall_gblCharacterLoaded = 66,                // "_global.gblCharacterLoaded"
    eASCall_gblCharacterUnloaded = 67,              // "_global.gblCharacterUnloaded"
    eASCall_SetMoveableObjectActive = 68,           // "_global.setMoveableObjectActive"
    eASCall_SetMoveableObjectCursor = 69,           // "_global.setMoveableObjectCursor"
    eASCall_DisplayChyron = 70,                     // "_global.displayChyron"
    eASCall_DisplaySaveIcon = 71,                   // "_global.displaySaveIcon"
    eASCall_MCScreen_UpdateMsg = 72,                // "_global.MCScreen_UpdateMsg"
    eASCall_HUDTutorial_PlayAnim = 73,              // "_global.HUDTutorial_PlayAnim"
    eASCall_HUDTutorial_ChangeScheme = 74,          // "_global.HUDTutorial_ChangeScheme"
    eASCall_Count = 75,
};

}  // namespace Vyk::FE
