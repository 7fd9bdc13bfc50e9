#include "input/InputVYK.h"

namespace Vyk::Input {

namespace {

struct FloatField {
    eInputStates action;
    float tInputValues::*field;
};
struct BoolField {
    eInputStates action;
    bool tInputValues::*field;
};

constexpr FloatField kFloatFields[] = {
    {kIS_RemoteAccelerometerX, &tInputValues::mAccelX},
    {kIS_RemoteAccelerometerY, &tInputValues::mAccelY},
    {kIS_RemoteAccelerometerZ, &tInputValues::mAccelZ},
    {kIS_Manual, &tInputValues::mManual},
    {kIS_Grab, &tInputValues::mGrab},
    {kIS_DPadBrake, &tInputValues::mDPadBrake},
    {kIS_WiimoteTurn, &tInputValues::mWiimoteTurn},
    {kIS_NunchuckTurn, &tInputValues::mNunchuckTurn},
    {kIS_NunchuckManual, &tInputValues::mNunchuckManual},
    {kIS_MenuUp, &tInputValues::mMenuUp},
    {kIS_MenuDown, &tInputValues::mMenuDown},
    {kIS_MenuLeft, &tInputValues::mMenuLeft},
    {kIS_MenuRight, &tInputValues::mMenuRight},
    {kIS_BalanceBoardTurn, &tInputValues::mBalanceBoardTurn},
    {kIS_BalanceBoardManual, &tInputValues::mBalanceBoardManual},
    {kIS_BalanceBoardWeightRearRight, &tInputValues::mWeightRearRight},
    {kIS_BalanceBoardWeightFrontRight, &tInputValues::mWeightFrontRight},
    {kIS_BalanceBoardWeightFrontLeft, &tInputValues::mWeightFrontLeft},
    {kIS_BalanceBoardWeightRearLeft, &tInputValues::mWeightRearLeft},
    {kIS_MovableObjectDPDValid, &tInputValues::mMovableObjectDPDValid},
    {kIS_MovableObjectDPDX, &tInputValues::mMovableObjectDPDX},
    {kIS_MovableObjectDPDY, &tInputValues::mMovableObjectDPDY},
};

// Grab is both: its state has a field of its own.
constexpr BoolField kBoolFields[] = {
    {kIS_FeetHeld, &tInputValues::mFeetHeld},
    {kIS_FeetPressed, &tInputValues::mFeetPressed},
    {kIS_Grab, &tInputValues::mGrabState},
    {kIS_GestureUp, &tInputValues::mGestureUp},
    {kIS_GestureLeft, &tInputValues::mGestureLeft},
    {kIS_GestureRight, &tInputValues::mGestureRight},
    {kIS_InGamePauseMenu, &tInputValues::mInGamePauseMenu},
    {kIS_InGameMap, &tInputValues::mInGameMap},
    {kIS_MovableObjectOpen, &tInputValues::mMovableObjectOpen},
    {kIS_MovableObjectClose, &tInputValues::mMovableObjectClose},
    {kIS_MovableObjectReset, &tInputValues::mMovableObjectReset},
    {kIS_MovableObjectDragObject, &tInputValues::mMovableObjectDragObject},
    {kIS_MovableObjectRotateObject, &tInputValues::mMovableObjectRotateObject},
    {kIS_MovableObjectToggleHUD, &tInputValues::mMovableObjectToggleHUD},
    {kIS_StartSignupChallenge, &tInputValues::mStartSignupChallenge},
    {kIS_OpenCellmo, &tInputValues::mOpenCellmo},
    {kIS_SessionMarkerSet, &tInputValues::mSessionMarkerSet},
    {kIS_SessionMarkerUse, &tInputValues::mSessionMarkerUse},
    {kIS_SessionMarkerClose, &tInputValues::mSessionMarkerClose},
    {kIS_AnywhereHUDOpen, &tInputValues::mAnywhereHUDOpen},
    {kIS_AnywhereHUDClose, &tInputValues::mAnywhereHUDClose},
    {kIS_AnywhereHUDSignUp, &tInputValues::mAnywhereHUDSignUp},
    {kIS_AnywhereHUDBrowseLeft, &tInputValues::mAnywhereHUDBrowseLeft},
    {kIS_AnywhereHUDBrowseRight, &tInputValues::mAnywhereHUDBrowseRight},
    {kIS_AnywhereHUDButton1, &tInputValues::mAnywhereHUDButton1},
    {kIS_DebugReplayNextFrame, &tInputValues::mDebugReplayNextFrame},
    {kIS_DebugReplayPreviousFrame, &tInputValues::mDebugReplayPreviousFrame},
    {kIS_DebugReplayNextFrameStep, &tInputValues::mDebugReplayNextFrameStep},
    {kIS_DebugReplayPreviousFrameStep, &tInputValues::mDebugReplayPreviousFrameStep},
};

}  // namespace

float tInputValues::Value(eInputStates action) const {
    for (const FloatField& f : kFloatFields)
        if (f.action == action) return this->*f.field;
    for (const BoolField& f : kBoolFields)
        if (f.action == action) return this->*f.field ? 1.0f : 0.0f;
    return 0.0f;
}

bool tInputValues::State(eInputStates action) const {
    for (const BoolField& f : kBoolFields)
        if (f.action == action) return this->*f.field;
    return Value(action) != 0.0f;
}

bool InputVYK::State(eInputStates action) const {
    if (mUseValues) return mValues.State(action);
    return GetState(action, mGlobalArgs[0], mGlobalArgs[1], mGlobalArgs[2], mGlobalArgs[3]);
}

float InputVYK::Value(eInputStates action) const {
    if (mUseValues) return mValues.Value(action);
    return GetValue(action, mGlobalArgs[0], mGlobalArgs[1], mGlobalArgs[2], mGlobalArgs[3]);
}

}  // namespace Vyk::Input
