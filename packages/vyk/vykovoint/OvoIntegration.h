#pragma once
// The binding between the game and the UI runtime, as the front-end module uses it. Movies come
// with the front end; until then there is never a load to cancel, and cancelling is only counted.

#include <atomic>
#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk::FE {

// The UI scripts' functions the game calls by index.
enum eASCall : int32_t {
    eASCall_OpenInGameFEScreen = 2,      // "_global.openInGameFEScreen"
    eASCall_SetMoveableObjectActive = 3,  // "_global.setMoveableObjectActive"
    eASCall_SetMoveableObjectCursor = 4,  // "_global.setMoveableObjectCursor"
    eASCall_TrickDisplay_UpdatePersonalBests = 15,  // "_global.TrickDisplay_UpdatePersonalBests"
    eASCall_Scoreboard_SetNumPlayers = 23,        // "_global.Scoreboard_SetNumPlayers"
    eASCall_Scoreboard_SetEventType = 24,         // "_global.Scoreboard_SetEventType"
    eASCall_Scoreboard_SetPlayerResult = 25,      // "_global.Scoreboard_SetPlayerResult"
    eASCall_Scoreboard_SetChallengeInfo = 26,     // "_global.Scoreboard_SetChallengeInfo"
    eASCall_PlayerReady_SetReadyScreenRound = 27,   // "_global.PlayerReady_SetReadyScreenRound"
    eASCall_PlayerReady_SetReadyScreenPlayer = 28,  // "_global.PlayerReady_SetReadyScreenPlayer"
    eASCall_GatesHUD_SetMissedGatesData = 29,     // "_global.GatesHUD_SetMissedGatesData"
    eASCall_GatesHUD_ResetMissedGates = 31,       // "_global.GatesHUD_ResetMissedGates"
    eASCall_ScoreboardHUD_SetRoundInfo = 34,      // "_global.ScoreboardHUD_SetRoundInfo"
    eASCall_ScoreboardHUD_SetPlayerResult = 35,   // "_global.ScoreboardHUD_SetPlayerResult"
    eASCall_ScoreboardHUD_SetUpdateTimer = 36,    // "_global.ScoreboardHUD_SetUpdateTimer"
    eASCall_gblCharacterLoaded = 66,              // "_global.gblCharacterLoaded"
    eASCall_DisplaySaveIcon = 71,                 // "_global.displaySaveIcon"
    eASCall_MCScreen_UpdateMsg = 72,              // "_global.MCScreen_UpdateMsg"
    eASCall_HUDTutorial_PlayAnim = 73,            // "_global.HUDTutorial_PlayAnim"
    eASCall_HUDTutorial_ChangeScheme = 74,  // "_global.HUDTutorial_ChangeScheme"
};

class OvoIntegration {
public:
    static constexpr uint32_t kMaxArguments = 8;
    static constexpr uint32_t kKeptCalls = 8;
    static constexpr uint32_t kMaxArgumentText = 64;

    void CancelAllLoads();
    // Calls UI script function `index` with text arguments (at most kMaxArguments are kept; a
    // null argument is kept as "").
    void CallFunction(eASCall index, bool flag, uint32_t count, const char* const* arguments);
    uint32_t GetCallCount() const { return mCalls; }
    int32_t GetLastCallIndex() const { return mLastIndex; }
    uint32_t GetLastArgumentCount() const { return mLastCount; }
    const char* GetLastArgument(uint32_t i) const { return i < kMaxArguments ? mLastArguments[i] : ""; }
    // The indexes of the last calls, oldest first; -1 past them.
    int32_t GetKeptCallIndex(uint32_t i) const;
    bool IsAnimationLoading() const { return false; }
    // Whether the UI runtime can take calls; the save thread waits for it before a boot check.
    // The stand-in has no runtime to load, so it is ready unless a test says otherwise.
    bool IsReady() const { return mReady.load(); }
    void SetReady(bool ready) { mReady = ready; }
    uint32_t GetCancelCount() const { return mCancels; }
    // The root movie ("main" for the front end, "mainoverlay" in game): asked for by the front
    // end's LoadOvo, waited for by the modules' loads. The stand-in has no movie to load, so a
    // requested movie is ready at once unless a test holds it back.
    void LoadRootMovie(const char* name);
    bool IsRootMovieReady() const { return mRootMovieRequested.load() && !mRootMovieHeld.load(); }
    const char* GetRootMovieName() const { return mRootMovie; }
    void HoldRootMovie(bool held) { mRootMovieHeld = held; }  // tests

private:
    std::atomic<bool> mReady{true};  // read by the save thread
    std::atomic<bool> mRootMovieRequested{false};  // read by the load thread
    std::atomic<bool> mRootMovieHeld{false};
    char mRootMovie[16] = {};
    uint32_t mCancels = 0;
    uint32_t mCalls = 0;
    int32_t mLastIndex = -1;
    uint32_t mLastCount = 0;
    char mLastArguments[kMaxArguments][kMaxArgumentText] = {};
    int32_t mKeptCalls[kKeptCalls] = {};
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName;
