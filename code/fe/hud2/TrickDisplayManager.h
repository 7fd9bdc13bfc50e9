#pragma once
// The HUD's trick display: turns the tricks back end's live trick into the name the trick display
// shows (the trick's text, a cab suffix when riding fakie, the rotation in degrees, a flip
// suffix), decides when the name and the stance indicator are redrawn and tells the HUD's script.
// The front-end manager holds the one manager and updates it while the trick display shows; the
// tricks back end pushes the trick's start, landing, sequence and reset into it; the "Tricks"
// translator reads it. Main thread.

#include <cstdint>

namespace Vyk::BE {
enum eTrickStance : int32_t;  // the tricks back end's: Regular 0, Switch 1
}

namespace Vyk::FE {

enum eCurrentTrickUpdateStatus : int32_t {
    eTrickUpdate_None = 0,
    eTrickUpdate_Start = 1,
    eTrickUpdate_Active = 2,
    eTrickUpdate_Landed = 3,
    eTrickUpdate_RestartFromBail = 4,
};
enum eTrickDisplayMode : int32_t { eTrickDisplayMode_Default = 0, eTrickDisplayMode_Sequence = 1 };

class TrickDisplayManager {
public:
    static constexpr int32_t kNoLastTrick = 999;
    static constexpr int32_t kStanceLockUpdates = 140;
    static constexpr uint32_t kStanceRefreshRequests = 2;  // a stance refresh goes out past this many requests
    static constexpr int32_t kDegreesPerHalfTurn = 180;
    static constexpr uint32_t kNameSize = 128;
    static constexpr int32_t kUnnamedRotationGrab = 60;  // the grab whose rotations are not named

    // The tricks back end's calls.
    // Start or Landed; ignored after a bail until Reset or EndSequence.
    void SetState(eCurrentTrickUpdateStatus status) {
        if (mStatus != eTrickUpdate_RestartFromBail) mStatus = status;
    }
    void StartSequence() {}
    void AirFinished() {}
    void EndSequence();  // rotations cleared, None, the HUD's scoring activated
    void Reset();        // scoring is ready again: the bail forgotten, the back end's trick cleared

    void Update();  // once per front-end update while the trick display shows
    void WipeOut();
    void RefreshStance();
    void RefreshTrickDisplay();  // composes mCurrentTrickName and tells the HUD
    static bool IsNollieTrick(int32_t scorableID);

    // Read by the "Tricks" translator.
    const char* GetCurrentTrickName() const { return mCurrentTrickName; }  // packed text
    BE::eTrickStance GetCurrentStance() const { return mCurrentStance; }
    bool GetWipeout() const { return mbWipeout; }
    bool GetIsNewTrick() const { return mbIsNewTrick; }
    bool GetIsFakie() const { return mbIsFakie; }
    bool CanUpdateStance() const { return mbCanUpdateStance; }
    eCurrentTrickUpdateStatus GetStatus() const { return mStatus; }
    int32_t GetCurrentTrickIndex() const { return mCurrentTrickIndex; }

    eCurrentTrickUpdateStatus mStatus = eTrickUpdate_None;
    eTrickDisplayMode mDisplayMode = eTrickDisplayMode_Default;
    int32_t mCurrentTrickIndex = 0;
    int32_t mCurrentNumberSpins = 0;  // signed half turns; the sign is the direction
    int32_t mCurrentNumberFlips = 0;  // negative back, positive front
    BE::eTrickStance mCurrentStance{};  // Regular
    uint32_t mCurrentTrickScore = 0;
    char mCurrentTrickName[kNameSize] = {};
    bool mbWipeout = false;
    bool mbIsNewTrick = false;
    bool mbIsFakie = false;
    bool mbRefreshHUD = false;
    bool mbRefreshStance = false;
    int32_t mLastTrickIndex = kNoLastTrick;
    bool mbCanUpdateStance = true;
    bool mbSpecialNollieTrick = false;  // the last name was a nollie trick re-read as its fakie variant
    int32_t mCanUpdateStanceCounter = 0;
    bool mbRequestFakieCancel = false;
    uint32_t mRefreshCount = 0;

private:
    void ProcessSpins();
    void ProcessFlips();
    void ProcessStance();
};

// The front-end manager's trick display manager; null while there is no front-end manager.
TrickDisplayManager* GetTrickDisplayManager();

}  // namespace Vyk::FE
