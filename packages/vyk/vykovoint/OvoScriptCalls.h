#pragma once
// The UI scripts' global functions the game calls, by index into the table of 75 names the
// variable integration holds.

#include <cstdint>

namespace Vyk::FE {

// The UI scripts' functions the game calls by index (0 to 74).
enum eASCall : int32_t {
    eASCall_OpenInGameFEScreen = 2,                 // "_global.openInGameFEScreen"
    eASCall_TrickDisplay_UpdatePersonalBests = 15,  // "_global.TrickDisplay_UpdatePersonalBests"
    eASCall_Scoreboard_SetNumPlayers = 23,          // "_global.Scoreboard_SetNumPlayers"
    eASCall_Scoreboard_SetEventType = 24,           // "_global.Scoreboard_SetEventType"
    eASCall_Scoreboard_SetPlayerResult = 25,        // "_global.Scoreboard_SetPlayerResult"
    eASCall_Scoreboard_SetChallengeInfo = 26,       // "_global.Scoreboard_SetChallengeInfo"
    eASCall_PlayerReady_SetReadyScreenRound = 27,   // "_global.PlayerReady_SetReadyScreenRound"
    eASCall_PlayerReady_SetReadyScreenPlayer = 28,  // "_global.PlayerReady_SetReadyScreenPlayer"
    eASCall_GatesHUD_SetMissedGatesData = 29,       // "_global.GatesHUD_SetMissedGatesData"
    eASCall_GatesHUD_ResetMissedGates = 31,         // "_global.GatesHUD_ResetMissedGates"
    eASCall_ScoreboardHUD_SetRoundInfo = 34,        // "_global.ScoreboardHUD_SetRoundInfo"
    eASCall_ScoreboardHUD_SetPlayerResult = 35,     // "_global.ScoreboardHUD_SetPlayerResult"
    eASCall_ScoreboardHUD_SetUpdateTimer = 36,      // "_global.ScoreboardHUD_SetUpdateTimer"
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
