#pragma once
// The skater's input listener: once a step it turns its player's controls (the Remote's
// accelerometer and buttons, the Nunchuk stick, the Balance Board's weight sensors, finished
// gestures) into the action graph's intents, and keeps the step's input events.

#include <cstdint>

#include "code/input/AnalogInputConditioner.h"
#include "code/input/Gestures.h"
#include "entitytypes/ActionGraphEvent.h"
#include "entitytypes/Intents.h"
#include "eventsys/Postrel.h"
#include "scaffold/BoundedList.h"
#include "vykactiongraph/IActionGraphInputListener.h"
#include "vykgenerated/attribsys/AttribClasses.h"

class cMsgInputEvent;
class cMsgInputPattern;
class cMsgInputPatternHeld;
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {
class Actor;
}

namespace Vyk::Skater {

enum BalanceBoardFoot : int32_t {
    eBalanceBoardFoot_None = 0,
    eBalanceBoardFoot_Front = 1,
    eBalanceBoardFoot_Back = 2,
};

// Raw controller values of one step; kept but not read.
struct RawControllerInput {
    float LStickX = 0, LStickY = 0, RStickX = 0, RStickY = 0, LTrigger = 0, RTrigger = 0;
    uint16_t mButtons = 0;  // twelve one-bit buttons
};

class ActionGraphInputListener : public IActionGraphInputListener {
public:
    static constexpr uint32_t kMaxEvents = 20;
    using TiltAttribs = Attrib::Gen::input_wii_tilt;

    ActionGraphInputListener(const Actor* actor, int32_t playerId);

    void Clear() override { mEvents.Clear(); }
    // Reads the controller of the running game (`mGameControllerIndex`); without an input
    // manager or its record of that controller, inserts nothing.
    void Fill(Intents& intents) override;
    // Each keeps the event of this listener's player; a 21st event in a step is refused.
    void ReceiveInputEventMsg(const cMsgInputEvent& msg) override;
    void ReceivePatternMsg(const cMsgInputPattern& msg) override;
    void ReceivePatternHeldMsg(const cMsgInputPatternHeld& msg) override;
    // Subscribes the three handlers above on `port` (the game's input queue); a second call
    // moves them. The handles go with the listener.
    void SubscribeInput(::Events::Queues::ThreadSafeSinglePortBroadcaster& port);
    void UnsubscribeInput();
    bool IsInputSubscribed() const;

    // The finer controls Fill uses.
    void UpdateBodySpinNunchuk(Intents& intents, float value);
    void UpdateFlipNunchuk(Intents& intents, float value);
    void UpdateBodySpinWhip(Intents& intents, float principal, float centrifugal);
    void UpdateFlipWhip(Intents& intents, float principal, float centrifugal);
    void UpdatePowerslideNunchuk(Intents& intents, float x, float y);
    void UpdateBoardAdjustTilt(Intents& intents, float roll, float pitch, float dzX, const TiltAttribs& tilt, float dzY);
    void UpdateTweakTilt(Intents& intents, float roll, float pitch, float dzX, const TiltAttribs& tilt, float dzY);
    void UpdateBalanceBoardPushingBraking(Intents& intents, float manual, float weight);
    void BalanceBoardBrake(Intents& intents, bool frontFoot);
    bool IsBalanceBoardUserRegular() const;
    void UpdateBalanceBoardTricks(Intents& intents, float turn, float manual, float weight);
    void PushRegular(Intents& intents, bool newPush);
    bool WillPushMirrored() const;

    // State others read.
    uint32_t GetNumEvents() const { return mEvents.Count(); }
    const ActionGraphEvent& GetEvent(uint32_t i) const { return mEvents.begin()[i]; }
    const char* GetCandidatePatternForHolding() const { return mCandidatePatternForHolding; }
    bool GetGenerateHeldPatternIntent() const { return mGenerateHeldPatternIntent != 0; }
    float GetFilteredManual() const { return mFilteredManual; }
    float GetLastRollInput() const { return mLastRollInput; }
    float GetConditionedRoll() const { return mRollConditioner.mFinal; }
    uint32_t GetTrickSetIndex() const { return mTrickSetIndex; }
    BalanceBoardFoot GetBalanceBoardFoot() const { return mBalanceBoardFoot; }
    int32_t GetGameControllerIndex() const { return mGameControllerIndex; }
    // What the handlers took for this player since the listener was made (host diagnostics for
    // the skater trace): input events, patterns (and the newest one's name), held patterns.
    uint32_t GetInputEventsTaken() const { return mInputEventsTaken; }
    uint32_t GetPatternsTaken() const { return mPatternsTaken; }
    const char* GetLastPatternName() const { return mLastPatternName; }
    uint32_t GetHeldPatternsTaken() const { return mHeldPatternsTaken; }

private:
    float FoldUpsideDown(float turn, float accelY) const;
    float ManualTilt(float pitch, const TiltAttribs& tilt, float dzY) const;
    int32_t WheelsInContact() const;
    void UpdateWhip(Input::WhipMotionDetector& detector, const Attrib::Gen::input_wii_whip& attribs, float principal,
                    float centrifugal, float& value, uint32_t& window);
    void StepTrickSet(bool up);

    Attrib::Gen::input_wiimote mAttribs;
    TiltAttribs mWiiMoteTiltAttribs;
    TiltAttribs mBalanceBoardTiltAttribs;
    TiltAttribs mWiiMoteNunchukTiltAttribs;
    Attrib::Gen::input_wii_whip mBodySpinWhipAttribs;
    Attrib::Gen::input_wii_whip mFlipWhipAttribs;
    float mInputSmoothedDelta[2] = {1.0f, 1.0f};
    float mLastInput[2] = {0.0f, 0.0f};
    Input::AnalogInputConditioner mRollConditioner;
    Input::WhipMotionDetector mBodySpinDetector;
    Input::WhipMotionDetector mFlipDetector;
    int32_t mPlayerId;
    int32_t mGameControllerIndex = 0;
    const Actor* mActor;
    RawControllerInput mDerivedControllerInput[2];
    Postrel::SmartHandle mInputEventListener;
    Postrel::SmartHandle mInputPatternListener;
    Postrel::SmartHandle mInputPatternHeldListener;
    float mBufferedTurn = 0.0f;
    float mFilteredManual = 0.0f;
    float mLastRollInput = 0.0f;
    float mLastPressure = 0.0f;
    float mBodySpin = 0.0f;
    uint32_t mBodySpinWindow = 0;
    float mFlip = 0.0f;
    uint32_t mFlipWindow = 0;
    uint32_t mDPadBrakeTimer = 0;
    uint32_t mSlideTicks = 0;
    int32_t mRevertTicks = 0;
    int32_t mFootTimer = 0;
    uint32_t mTrickSetIndex = 0;
    BalanceBoardFoot mBalanceBoardFoot = eBalanceBoardFoot_None;
    uint8_t mGenerateHeldPatternIntent = 0;
    uint8_t mLeftGrab = 0, mRightGrab = 0, mLeftBias = 0, mRightBias = 0;
    const char* mCandidatePatternForHolding = nullptr;
    uint32_t mInputEventsTaken = 0, mPatternsTaken = 0, mHeldPatternsTaken = 0;
    const char* mLastPatternName = nullptr;
    BoundedList<ActionGraphEvent, kMaxEvents> mEvents{"Vyk::Skater::ActionGraphInputListener events"};
    ActionGraphEvent Ollie, Kickflip, Heelflip, N_Kickflip, N_Heelflip;
};

}  // namespace Vyk::Skater
