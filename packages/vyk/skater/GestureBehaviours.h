#pragma once
// The animation layers over the skater's body: the upper body's spin in the air (frontside and
// backside channels faded by influence after the "BodySpin" intent) and the character gestures
// (arm and hand channels picked by the gesture intents and the skater's gesture set), with the
// grab-hand counts both honour: HandBusy keeps a hand counted busy while its state runs, and
// EndGesture ends that hand's gesture when its state begins.

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

class BodySpin final : public StateGraph::Behaviour {
public:
    enum eSpinState : int32_t { DontSpin = 0, AllowSpin = 1, Spinning = 2, NoNewSpins = 3, CancelSpins = 4 };
    struct Data : StateGraph::Instance {
        eSpinState mState = DontSpin;
        float mLastRawSpin = 0.0f;  // after mirroring
        float mBsInfluence = 0.0f;
        float mBsInfluenceDelta = 0.0f;
        float mFsInfluence = 0.0f;
        float mFsInfluenceDelta = 0.0f;
    };
    static constexpr float kSpinThreshold = 0.3f;       // |spin| above it starts a channel
    static constexpr float kCancelBlendOut = 0.2f;      // seconds
    static constexpr float kOtherSideBlendOut = 0.15f;  // the opposite channel, when a spin starts
    static constexpr float kChannelBlendOut = 0.3f;     // a spin channel's own

    // What the skater is doing this update, as the state machine reads it.
    struct Situation {
        bool inAir, inGrind, onGround, trickOrAir, grabbing;
        float spin;
    };

    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;

    static eSpinState NextState(eSpinState state, const Situation& s);
    // The blend rate of a channel's influence: A when its goal lies on the side the spin response
    // makes it fade to (below the current value frontside, above it backside), B otherwise, so B at
    // equal values.
    static float BlendRate(bool frontside, float goal, float current, float rateA, float rateB);
    // One update of an influence toward its goal, with the acceleration limit against the last
    // change (updated) and the step limit, kept in [0, 1].
    static float FollowInfluence(float current, float goal, float rate, float& lastDelta, float accLimit, float stepLimit);
};

// "hand": exactly "bs" is the backside hand (the default); any other text the frontside one.
enum eHandBusy : int32_t { BS_HAND = 0, FS_HAND = 1 };
using eGestureHand = eHandBusy;
eHandBusy ParseHand(const char* text);

class HandBusy final : public StateGraph::Behaviour {
public:
    HandBusy(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
    eHandBusy GetHand() const { return mHandBusy; }

private:
    eHandBusy mHandBusy;
};

// The backside hand ends "GestureLeft" and "GestureBoth", the frontside one "GestureRight" and
// "GestureBoth", while CharacterGesture starts "GestureLeft" only with the frontside hand free and
// "GestureRight" only with the backside one free. The pairs cross; the graphs are built on that
// pairing, so it stays.
class EndGesture final : public StateGraph::Behaviour {
public:
    EndGesture(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    eGestureHand GetHand() const { return mGestureHand; }

private:
    eGestureHand mGestureHand;
};

class CharacterGesture final : public StateGraph::Behaviour {
public:
    using Name = Util::FastString<36>;
    // The gesture animations by set and direction, both hands, the left and the right.
    static constexpr Name kRockL_Both{"B_GSTR_SKY_BOTH"}, kRockL_Left{"B_GSTR_SKY_LEFT"}, kRockL_Right{"B_GSTR_SKY_RIGHT"};
    static constexpr Name kRockU_Both{"B_GSTR_WHAT_BOTH"}, kRockU_Left{"B_GSTR_WHAT_LEFT"}, kRockU_Right{"B_GSTR_WHAT_RIGHT"};
    static constexpr Name kRockR_Both{"B_GSTR_THMB_DWN_BOTH"}, kRockR_Left{"B_GSTR_THMB_DWN_LEFT"}, kRockR_Right{"B_GSTR_THMB_DWN_RIGHT"};
    static constexpr Name kRockD_Both{"B_GSTR_THMB_DWN_BOTH"}, kRockD_Left{"B_GSTR_THMB_DWN_LEFT"}, kRockD_Right{"B_GSTR_THMB_DWN_RIGHT"};
    static constexpr Name kCoolL_Both{"B_GSTR_PUMP_HI_BOTH"}, kCoolL_Left{"B_GSTR_PUMP_HI_LEFT"}, kCoolL_Right{"B_GSTR_PUMP_HI_RIGHT"};
    static constexpr Name kCoolU_Both{"B_GSTR_ZEDO_BOTH"}, kCoolU_Left{"B_GSTR_ZEDO_LEFT"}, kCoolU_Right{"B_GSTR_ZEDO_RIGHT"};
    static constexpr Name kCoolR_Both{"B_GSTR_KARVIN_BOTH"}, kCoolR_Left{"B_GSTR_KARVIN_LEFT"}, kCoolR_Right{"B_GSTR_KARVIN_RIGHT"};
    static constexpr Name kCoolD_Both{"B_GSTR_SHRUG_BOTH"}, kCoolD_Left{"B_GSTR_SHRUG_LEFT"}, kCoolD_Right{"B_GSTR_SHRUG_RIGHT"};
    static constexpr Name kPunkL_Both{"B_GSTR_PUMP_LO_LEFT"}, kPunkL_Left{"B_GSTR_PUMP_LO_LEFT"}, kPunkL_Right{"B_GSTR_PUMP_LO_RIGHT"};
    static constexpr Name kPunkU_Both{"B_GSTR_DEVIL_BOTH"}, kPunkU_Left{"B_GSTR_DEVIL_LEFT"}, kPunkU_Right{"B_GSTR_DEVIL_RIGHT"};
    static constexpr Name kPunkR_Both{"B_GSTR_THROWARMS_BOTH"}, kPunkR_Left{"B_GSTR_THROWARMS_LEFT"}, kPunkR_Right{"B_GSTR_THROWARMS_RIGHT"};
    static constexpr Name kPunkD_Both{"B_GSTR_THROWARMS_BOTH"}, kPunkD_Left{"B_GSTR_THROWARMS_LEFT"}, kPunkD_Right{"B_GSTR_THROWARMS_RIGHT"};

    // A direction's three names. The slots are built afresh on every update: the Both name of the
    // Rock set's R slot and of the Punk set's L and R slots is a coin toss (an odd draw of the
    // skater's generator: the Left name), so the generator advances by one draw per update in the
    // Rock set, none in the Cool set and two in the Punk set, requested or not.
    struct Slot {
        Name mBoth, mLeft, mRight;
    };
    // The slots' order: that in which the intents "GestureDown", "GestureLeft", "GestureRight",
    // "GestureUp" are tested, the last present winning.
    enum Direction : int32_t { kDown = 0, kLeft = 1, kRight = 2, kUp = 3 };

    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
};

#define CORVALO_GESTURE_BEHAVIOURS(X) X(BodySpin) X(HandBusy) X(EndGesture) X(CharacterGesture)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_GESTURE_BEHAVIOURS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Behaviours
