#pragma once
// One player's input as an input group sees it: the named-action values of the step and the pad
// they came from. The input map fills the values once it runs on the pads; until then whoever
// drives the input (the controller layer, a test's input source) sets them with SetValues.

#include <cstdint>

namespace Vyk::Input {

class cInputPad;

// The values of one step, by action.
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
    // The pointer as the movable-object mode reads it: valid from 1.0, x and y -1..1.
    float mMovableObjectDPDValid = 0.0f, mMovableObjectDPDX = 0.0f, mMovableObjectDPDY = 0.0f;
    // The named actions that are on this step, one bit each by action index (InputStateNames.h).
    uint32_t mActions[5] = {};

    void SetAction(int action, bool on) {
        if (action < 0 || action >= 160) return;
        const uint32_t bit = 1u << (action % 32);
        mActions[action / 32] = on ? (mActions[action / 32] | bit) : (mActions[action / 32] & ~bit);
    }
};

class InputVYK {
public:
    bool getInGamePauseMenuState() const { return mPauseMenu; }
    bool getInGameMapState() const { return mMap; }

    float getRemoteAccelerometerXValue() const { return mValues.mAccelX; }
    float getRemoteAccelerometerYValue() const { return mValues.mAccelY; }
    float getRemoteAccelerometerZValue() const { return mValues.mAccelZ; }
    bool getFeetHeldState() const { return mValues.mFeetHeld; }
    bool getFeetPressedState() const { return mValues.mFeetPressed; }
    float getManualValue() const { return mValues.mManual; }
    float getGrabValue() const { return mValues.mGrab; }
    bool getGrabState() const { return mValues.mGrabState; }
    float getDPadBrakeValue() const { return mValues.mDPadBrake; }
    float getWiimoteTurnValue() const { return mValues.mWiimoteTurn; }
    float getNunchuckTurnValue() const { return mValues.mNunchuckTurn; }
    float getNunchuckManualValue() const { return mValues.mNunchuckManual; }
    float getMenuUpValue() const { return mValues.mMenuUp; }
    float getMenuDownValue() const { return mValues.mMenuDown; }
    float getMenuLeftValue() const { return mValues.mMenuLeft; }
    float getMenuRightValue() const { return mValues.mMenuRight; }
    bool getGestureUpState() const { return mValues.mGestureUp; }
    bool getGestureLeftState() const { return mValues.mGestureLeft; }
    bool getGestureRightState() const { return mValues.mGestureRight; }
    float getBalanceBoardTurnValue() const { return mValues.mBalanceBoardTurn; }
    float getBalanceBoardManualValue() const { return mValues.mBalanceBoardManual; }
    float getBalanceBoardWeightRearRightValue() const { return mValues.mWeightRearRight; }
    float getBalanceBoardWeightFrontRightValue() const { return mValues.mWeightFrontRight; }
    float getBalanceBoardWeightFrontLeftValue() const { return mValues.mWeightFrontLeft; }
    float getBalanceBoardWeightRearLeftValue() const { return mValues.mWeightRearLeft; }
    float getMovableObjectDPDValidValue() const { return mValues.mMovableObjectDPDValid; }
    float getMovableObjectDPDXValue() const { return mValues.mMovableObjectDPDX; }
    float getMovableObjectDPDYValue() const { return mValues.mMovableObjectDPDY; }
    // Whether the named action (its index in InputStateNames.h) is on this step; false out of range.
    bool GetState(int action) const {
        return action >= 0 && action < 160 && (mValues.mActions[action / 32] >> (action % 32) & 1u) != 0;
    }

    // The pad the values come from; null when none is bound.
    const cInputPad* GetPad() const { return mPad; }
    void SetPad(const cInputPad* pad) { mPad = pad; }
    void SetValues(const tInputValues& values) { mValues = values; }
    const tInputValues& GetValues() const { return mValues; }

    bool mPauseMenu = false;  // the in-game actions
    bool mMap = false;

private:
    tInputValues mValues;
    const cInputPad* mPad = nullptr;
};

}  // namespace Vyk::Input
