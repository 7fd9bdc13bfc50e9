#pragma once
// The input manager owns the controller side: the device manager, a pad cache per input group,
// each group's four pads, inputs and menu inputs, the compiled map of the 159 named actions, the
// rumble of each pad, the Balance Board's jump detector and the gesture recogniser. Once a step
// it runs the controller-unplugged popup, the Balance Board's calibration and popups and the
// control-scheme screen.
//
// Threads: the timer thread polls (PollHardwareForInput) and caches (CacheInput); everything
// else is the main thread's. They share only the device manager (its mutex), the caches (their
// atomic ring positions) and each motor's desired strength (an atomic in the device).

#include <atomic>
#include <cstdint>

#include "code/input/GestureRecognizer.h"
#include "code/input/JumpDetector.h"
#include "code/input/Vibration.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"
#include "scaffold/Accelerometer.h"
#include "scaffold/InputDevices.h"

namespace Vyk::Input {

using eInputGroup = eINPUT_GROUP;
inline constexpr int32_t kNUM_INPUT_GROUPS = kINPUT_NUM_GROUPS;

enum eControlScheme : int32_t {
    eControlScheme_BalanceBoard = 0,
    eControlScheme_WiiRemoteWithNunchuk = 1,
    eControlScheme_WiiRemote = 2,
    eControlScheme_Total = 3,
};

enum eControlSchemeCaption : int32_t {
    eControlSchemeCaption_BalanceBoardConnected = 0,
    eControlSchemeCaption_BalanceBoardDisconnectedNunchuk = 1,
    eControlSchemeCaption_BalanceBoardDisconnectedNoNunchuk = 2,
    eControlSchemeCaption_BalanceBoardBatteryLow = 3,
    eControlSchemeCaption_NunchukPlugged = 4,
    eControlSchemeCaption_NunchukUnplugged = 5,
    eControlSchemeCaption_WiiRemoteOnly = 6,
    eControlSchemeCaption_Total = 7,
};

enum eBalanceBoardPopup : int32_t {
    eBalanceBoardPopup_None = 0,
    eBalanceBoardPopup_ZeroPointCalibrating = 1,
    eBalanceBoardPopup_CentrePointCalibrationRequest = 2,
    eBalanceBoardPopup_CentrePointCalibrating = 3,
    eBalanceBoardPopup_PausedNoLoad = 4,
    eBalanceBoardPopup_Overload = 5,
    eBalanceBoardPopup_DoNotJump = 6,
    eBalanceBoardPopup_StanceSelection = 7,
};

class InputManager {
public:
    static constexpr int32_t kNumChannels = 4;
    static constexpr int32_t kNumPlayers = 4;
    static constexpr int32_t kBalanceBoardPlayer = 3;
    static constexpr uint32_t kNoBalanceBoardLoadDuration = 60;    // updates
    static constexpr uint32_t kBalanceBoardOverloadDuration = 15;  // updates
    static constexpr float kBalanceBoardMaxLoad = 150.0f;          // total of the four weights
    static constexpr uint32_t kPopupHoldDuration = 300;             // updates a jump or overload popup stays
    static constexpr uint32_t kCentrePointCalibrationDuration = 120;
    static constexpr uint32_t kUnpluggedStepsBeforePopup = 11;      // the popup opens on the step after
    static constexpr uint32_t kSchemeChangeSteps = 31;
    static constexpr const char* kInputMapPath = "config/input.cfg";
    static constexpr const char* kControllerSchemeScreen = "fe/main/G44_ControllerScheme";

    InputManager();
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void Init();  // the console's controllers
    // Init over the caller's devices (adopted, deleted by Purge) instead of the console's.
    void InitWithDevices(cPadDevice* const* devices, int count);
    void LoadInputMap(const char* path);  // a missing or broken file leaves every action 0
    void Purge();

    // ---- timer thread ----
    void PollHardwareForInput();     // not while the HOME-button menu is up
    // One row of every pad for the group, stamped with the video retrace count as the caller
    // sees it (the timer thread: as of the tick it answers).
    void CacheInput(int32_t group);
    // ---- main thread ----
    void FlushCache(int32_t group);
    bool NextInput(int32_t group);  // the next cached row into the group's pads; false when none
    bool LastInput(int32_t group);  // the newest row, skipping older ones; false when none
    // The retrace stamp of the row the group's pads read now: a step keyed on it meets the same
    // sample however late the host ran the main thread.
    uint32_t GetInputRetrace(int32_t group) const;

    InputVYK* GetInputRecord(int32_t group, int32_t player);  // null out of range
    cMenuInput* GetMenuInput(int32_t group, int32_t player);
    const cInputPad* GetInputPad(int32_t group, int32_t player) const;
    const cInputMap* GetInputMap() const { return mInputMaps; }
    int32_t GetInputMapErrors() const { return mInputMapErrors; }  // diagnostics of the last load
    cInputDeviceMgr* GetInputDeviceMgr() { return mInputDeviceMgr; }
    uint32_t GetPollCount() const { return mPolls.load(); }
    uint32_t GetCachedCount(int32_t group) const;
    // Rows moved into the group's pads so far: a reader of the pads' devices knows they were filled.
    uint32_t GetPadUpdateCount(int32_t group) const;
    bool IsInitialised() const { return mInputDeviceMgr != nullptr; }

    // The player's device buffer (newest first) into `out`, at most its mSize; its used count.
    // 0 for a player out of range.
    uint32_t GetAccelerometerBuffer(int32_t player, AccelerometerBuffer* out) const;
    const KPADStatus* GetKPADStatusForPad(int32_t pad) const;  // null out of range
    // An input source of the host's own (as SetValues for the records): from now on the pad's
    // status is `status`, whatever its device reports.
    void SetKPADStatusForPad(int32_t pad, const KPADStatus& status);

    // ---- rumble ----
    void UpdateVibration();
    void ResetAllPhysicalVibrations();
    void ResetAllLogicalVibrations();
    Vibration* GetVibration(int32_t pad) { return pad >= 0 && pad < kNumChannels ? mVibration[pad] : nullptr; }
    void UpdateRumble() { UpdateVibration(); }
    void StopAllPhysicalRumble() { ResetAllPhysicalVibrations(); }
    void StopAllLogicalRumble() { ResetAllLogicalVibrations(); }

    // ---- the device manager's, for players 0..3 and channels -1..3 (outside: nothing) ----
    void LockControllerAndDeviceFilter(int32_t player, int32_t channel, uint32_t filter);
    void EnableUnplugMonitoring(bool on);
    void UnlockControllerForPlayer(int32_t player);
    int32_t GetUnpluggedControllerID();
    int32_t GetControllerChannelForPlayer(int32_t player);
    void ControllerStatusCallbackInternal(int32_t channel, int32_t result);
    bool IsBatteryLowForPlayer(int32_t player);
    void UnplugBalanceBoard();
    bool IsControllerUnpluggedForPlayer(int32_t player);
    uint32_t GetFilterMask() const { return mFilterMask; }  // the last filter locked

    // ---- tracing (the executable's --trace-input, tools) ----
    // `fn` hears one line for every named action of a simulation-group player whose value changed
    // when the group's pads took a row ("player 0 WiimoteTurn 0.5"), and one for every Balance
    // Board popup change ("popup DoNotJump"), and the recogniser's reports ("gesture Ollie"). Null
    // stops it. Main thread.
    using TraceFn = void (*)(void* ctx, const char* line);
    void SetTrace(TraceFn fn, void* ctx);
    static const char* BalanceBoardPopupName(eBalanceBoardPopup popup);

    // ---- once a step ----
    void UpdateFromInput();
    void UpdateBalanceBoard();
    eControlScheme GetActiveControlScheme(int32_t player) const;
    eControlSchemeCaption GetControlSchemeCaption();

    // ---- the Balance Board ----
    bool IsBalanceBoardZeroPointCalibrated() const;
    bool IsBalanceBoardCentrePointCalibrated() const { return !IsBalanceBoardCentrePointCalibrating() && mCalibrationWeight > 0.0f; }
    bool IsBalanceBoardCentrePointCalibrating() const { return mCentrePointCalibrationTimer > 0; }
    bool IsBalanceBoardUnderLoad() const { return mBalanceBoardUnderLoad; }
    float GetBalanceBoardDeadzoneX() const { return mBalanceBoardDeadzoneX; }  // negative: regular stance
    float GetBalanceBoardDeadzoneY() const { return mBalanceBoardDeadzoneY; }
    float GetBalanceBoardCalibrationWeight() const { return mCalibrationWeight; }
    // A calibration result as the centre-point calibration leaves it (weight 0 when not calibrated).
    void SetBalanceBoardCalibration(float deadzoneX, float deadzoneY, float weight, bool centreCalibrated);
    void SetBalanceBoardUnderLoad(bool loaded) { mBalanceBoardUnderLoad = loaded; }
    void ResetBalanceBoardCenterPointCalibration();
    void StartBalanceBoardCentrePointCalibration();
    void UpdateBalanceBoardCentrePointCalibration();
    void EndBalanceBoardCentrePointCalibration();
    void SetBalanceBoardPopup(eBalanceBoardPopup popup);
    void SetBalanceBoardPopupClosed() { mBalanceBoardPopup = eBalanceBoardPopup_None; }
    eBalanceBoardPopup GetBalanceBoardPopup() const { return mBalanceBoardPopup; }
    static void OnGoofyStanceSelected();
    static void OnRegularStanceSelected();
    uint32_t GetDoNotJumpPopupTimer() const { return mDoNotJumpPopupTimer; }
    const JumpDetector* GetJumpDetector() const { return mJumpDetector; }

    // Stored for the input listener's display.
    void SetTrickSetName(const char* name) { mTrickSetName = name; }
    const char* GetTrickSetName() const { return mTrickSetName; }
    void SetBalanceBoardX(float x) { mBalanceBoardX = x; }
    void SetBalanceBoardXConditioned(float x) { mBalanceBoardXConditioned = x; }
    void SetBalanceBoardY(float y) { mBalanceBoardY = y; }
    float GetBalanceBoardX() const { return mBalanceBoardX; }
    float GetBalanceBoardXConditioned() const { return mBalanceBoardXConditioned; }
    float GetBalanceBoardY() const { return mBalanceBoardY; }

    GestureRecognizer* GetGestureRecognizer() { return &mGestureRecognizer; }
    bool AreControlsTaken() const { return mControlsTaken; }  // the movable-objects input has them
    void SetControlsTaken(bool taken) { mControlsTaken = taken; }
    uint32_t GetFramesSinceDisconnection() const { return mFramesSinceDisconnection; }
    uint32_t GetFramesSinceControlSchemeChanged() const { return mFramesSinceControlSchemeChanged; }

    uint8_t mIsControlerUnpluggedPopupAllowed = 1;  // the front end's script writes it
    static inline uint8_t mUserHasSelectedStance = 0;
    static inline uint8_t mUserStanceIsGoofy = 0;

private:
    void InitRest();
    static bool ValidGroup(int32_t group) { return group >= 0 && group < kNUM_INPUT_GROUPS; }
    static bool ValidPlayer(int32_t player) { return player >= 0 && player < kNumPlayers; }
    void UpdatePads(int32_t group);
    void TraceActions();
    float BoardWeight(const InputVYK& board) const;
    void UpdateUnplugPopup();
    void RequestControlSchemeScreen();

    Vibration* mVibration[kNumChannels] = {};
    KPADStatus mHostKPADStatus[kNumChannels] = {};
    bool mHostKPAD[kNumChannels] = {};
    JumpDetector* mJumpDetector = nullptr;
    cInputDeviceMgr* mInputDeviceMgr = nullptr;
    cInputMap* mInputMaps = nullptr;
    int32_t mInputMapErrors = 0;
    cPadCache* mPadCache[kNUM_INPUT_GROUPS] = {};
    cInputPad mInputPads[kNUM_INPUT_GROUPS][kNumPlayers];
    InputVYK mInputs[kNUM_INPUT_GROUPS][kNumPlayers];
    cMenuInputVyk* mMenuInputs[kNUM_INPUT_GROUPS][kNumPlayers] = {};
    GestureRecognizer mGestureRecognizer;

    eBalanceBoardPopup mBalanceBoardPopup = eBalanceBoardPopup_None;
    float mBalanceBoardDeadzoneX = 0.0f, mBalanceBoardDeadzoneY = 0.0f;
    float mCalibrationX = 0.0f, mCalibrationY = 0.0f, mCalibrationWeight = 0.0f;
    float mBalanceBoardX = 0.0f, mBalanceBoardXConditioned = 0.0f, mBalanceBoardY = 0.0f;
    uint32_t mCentrePointCalibrationTimer = 0, mDoNotJumpPopupTimer = 0, mBalanceBoardOverloadPopupTimer = 0;
    uint32_t mNoBalanceBoardLoadTimer = 0, mBalanceBoardOverloadTimer = 0;
    const char* mTrickSetName = nullptr;
    uint8_t mBalanceBoardUnderLoad = 0, mBalanceBoardAttached = 0;
    uint32_t mFramesSinceDisconnection = 0, mFramesSinceControlSchemeChanged = 0;
    uint32_t mFilterMask = 0;
    bool mControlsTaken = false;
    TraceFn mTrace = nullptr;
    void* mTraceCtx = nullptr;
    float mTracedValues[kNumPlayers][kInputStateCount] = {};
    std::atomic<uint32_t> mPolls{0};                         // timer thread writes
    std::atomic<uint32_t> mCached[kNUM_INPUT_GROUPS] = {};   // timer thread writes
    std::atomic<uint32_t> mPadUpdates[kNUM_INPUT_GROUPS] = {};  // the group's own thread writes
};

// The board's popups' first button: gives the board up for this session.
void DisableBalanceBoard();

}  // namespace Vyk::Input

template <> const char* dizov::SingletonHolder<Vyk::Input::InputManager>::sName;
