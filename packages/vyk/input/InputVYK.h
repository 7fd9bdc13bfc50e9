#pragma once
// One player's input as game code reads it: the named actions of the input map evaluated on the
// player's pad, through accessors named after the actions (getGrabState, getGrabValue). An input
// source of the host's own (a test's, a tool's) can instead hand the record a step's values with
// SetValues; the accessors then answer from those.

#include <cstdint>

#include "input/InputStateNames.h"
#include "scaffold/InputMap.h"

namespace Vyk::Input {

// The values of one step, by action, for an input source of the host's own.
struct tInputValues {
    float mAccelX = 0.0f, mAccelY = 0.0f, mAccelZ = 0.0f;  // the Remote's acceleration, in g
    bool mFeetHeld = false, mFeetPressed = false;
    float mManual = 0.0f;
    float mGrab = 0.0f;
    bool mGrabState = false;
    float mDPadBrake = 0.0f;
    float mWiimoteTurn = 0.0f;
    float mNunchuckTurn = 0.0f, mNunchuckManual = 0.0f;
    float mMenuUp = 0.0f, mMenuDown = 0.0f, mMenuLeft = 0.0f, mMenuRight = 0.0f;
    bool mGestureUp = false, mGestureLeft = false, mGestureRight = false;
    float mBalanceBoardTurn = 0.0f, mBalanceBoardManual = 0.0f;
    float mWeightRearRight = 0.0f, mWeightFrontRight = 0.0f, mWeightFrontLeft = 0.0f, mWeightRearLeft = 0.0f;
    bool mInGamePauseMenu = false, mInGameMap = false;
    // The movable-object mode's pointer (valid from 1) and actions.
    float mMovableObjectDPDValid = 0.0f, mMovableObjectDPDX = 0.0f, mMovableObjectDPDY = 0.0f;
    bool mMovableObjectOpen = false, mMovableObjectClose = false, mMovableObjectReset = false;
    bool mMovableObjectDragObject = false, mMovableObjectRotateObject = false, mMovableObjectToggleHUD = false;
    bool mStartSignupChallenge = false;
    bool mOpenCellmo = false;  // the phone button
    bool mSessionMarkerSet = false, mSessionMarkerUse = false, mSessionMarkerClose = false;
    // The anywhere challenges' toggle and browser.
    bool mAnywhereHUDOpen = false, mAnywhereHUDClose = false, mAnywhereHUDSignUp = false;
    bool mAnywhereHUDBrowseLeft = false, mAnywhereHUDBrowseRight = false, mAnywhereHUDButton1 = false;
    // The debug replay's frame steps.
    bool mDebugReplayNextFrame = false, mDebugReplayPreviousFrame = false;
    bool mDebugReplayNextFrameStep = false, mDebugReplayPreviousFrameStep = false;

    float Value(eInputStates action) const;  // 0 for an action the record does not hold
    bool State(eInputStates action) const;
};

// The actions game code reads as a state and as a value.
#define CORVALO_INPUT_STATE_ACCESSORS(X)                                                                       \
    X(DebugCameraTeleportSkater) X(DebugCameraTranslation) X(MovableObjectToggleHUD) X(StartSignupChallenge) \
    X(GestureRight) X(GestureLeft) X(GestureUp) X(Grab) X(FeetPressed) X(FeetHeld) X(InGameMap)              \
    X(InGamePauseMenu) X(MovieSkip)
#define CORVALO_INPUT_VALUE_ACCESSORS(X)                                                                       \
    X(DebugCameraDown) X(DebugCameraUp) X(DebugCameraLeft) X(DebugCameraRight) X(MovableObjectNunchuckPanY)  \
    X(MovableObjectNunchuckPanX) X(MovableObjectDPDY) X(MovableObjectDPDX) X(MovableObjectDPDValid)          \
    X(MenuRight) X(MenuLeft) X(MenuDown) X(MenuUp) X(MenuKey) X(MenuLeftShift) X(MenuRightShift)             \
    X(WiimoteTurn) X(NunchuckTurn) X(DPadBrake) X(Grab) X(Manual) X(NunchuckManual) X(BalanceBoardManual)     \
    X(BalanceBoardTurn) X(BalanceBoardWeightRearRight) X(BalanceBoardWeightFrontRight)                       \
    X(BalanceBoardWeightFrontLeft) X(BalanceBoardWeightRearLeft) X(RemoteAccelerometerZ)                     \
    X(RemoteAccelerometerY) X(RemoteAccelerometerX) X(OvoNextReleased) X(OvoNext) X(OvoRemoteY) X(OvoRemoteX) \
    X(OvoRoll) X(OvoRemoteValid)

class InputVYK : public cInput {
public:
    InputVYK(const cInputPad* pad = nullptr, const cInputMap* map = nullptr) : cInput(pad, map) {}

    bool State(eInputStates action) const;
    float Value(eInputStates action) const;

#define CORVALO_INPUT_STATE_GETTER(name) \
    bool get##name##State() const { return State(kIS_##name); }
#define CORVALO_INPUT_VALUE_GETTER(name) \
    float get##name##Value() const { return Value(kIS_##name); }
    CORVALO_INPUT_STATE_ACCESSORS(CORVALO_INPUT_STATE_GETTER)
    CORVALO_INPUT_VALUE_ACCESSORS(CORVALO_INPUT_VALUE_GETTER)
#undef CORVALO_INPUT_STATE_GETTER
#undef CORVALO_INPUT_VALUE_GETTER

    void SetPad(const cInputPad* pad) { Bind(pad, GetMap()); }
    // From now on the accessors answer from `values` instead of the map.
    void SetValues(const tInputValues& values) {
        mValues = values;
        mUseValues = true;
    }
    const tInputValues& GetValues() const { return mValues; }
    void GetSyncLog() const {}  // adds nothing to the sync log

    float mGlobalArgs[4] = {};  // the four global arguments of every query

private:
    tInputValues mValues;
    bool mUseValues = false;
};

// The menu-input interface the front end's menus read.
class cMenuInput {
public:
    virtual ~cMenuInput() = default;
    virtual bool IsActive() = 0;
    virtual int GetMenuKeyValue() = 0;
    virtual float GetLeft() = 0;
    virtual float GetRight() = 0;
    virtual float GetUp() = 0;
    virtual float GetDown() = 0;
    virtual bool GetLeftShift() = 0;
    virtual bool GetRightShift() = 0;
};

class cMenuInputVyk : public cMenuInput {
public:
    explicit cMenuInputVyk(const InputVYK* input) : mInput(input) {}
    bool IsActive() override { return mInput && mInput->IsActive(); }
    int GetMenuKeyValue() override { return mInput ? int(mInput->getMenuKeyValue()) : 0; }
    float GetLeft() override { return mInput ? mInput->getMenuLeftValue() : 0.0f; }
    float GetRight() override { return mInput ? mInput->getMenuRightValue() : 0.0f; }
    float GetUp() override { return mInput ? mInput->getMenuUpValue() : 0.0f; }
    float GetDown() override { return mInput ? mInput->getMenuDownValue() : 0.0f; }
    bool GetLeftShift() override { return mInput && mInput->getMenuLeftShiftValue() != 0.0f; }
    bool GetRightShift() override { return mInput && mInput->getMenuRightShiftValue() != 0.0f; }

private:
    const InputVYK* mInput;
};

}  // namespace Vyk::Input
