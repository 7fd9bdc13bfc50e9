#pragma once
// The motion-graph behaviours that shape the skater's body from the physics in the air, on landing
// and on rails: the legs' extension through a jump (retracting on the way up, reaching for the
// ground before touch-down), the landing's spin and downward speed, a random sketchy-landing
// variant, the crouch and upper-body twist on a rail, the grind and facing attributes the graph
// tests, and whether the physics skeleton's board follows the animation.

#include <cstdint>

#include "physskeleton/PhysAnimState.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

class ControlAirLegExtension final : public StateGraph::Behaviour {
public:
    enum eAirState : int32_t { AirState_Unknown = 0, AirState_GoingUp = 1, AirState_GoingDown = 2, AirState_PreLand = 3 };
    struct Data : StateGraph::Instance {
        eAirState mAirState = AirState_Unknown;
        float mDriveDistToCom = 0.0f;
        float mTimeFromApex = 0.0f;
    };
    ControlAirLegExtension(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mDriveDistToCom;
};

// Whether the legs must start reaching for the ground now: the skater state says a landing is
// near and the legs, extending at the pre-landing rate, would not reach full extension in time.
// An extension rate at or below zero can never reach it, so preparing starts at once.
bool IsTimeToPrepareToLand(const StateGraph::Context& c);

class StoreLandingData final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mLastVel = 0.0f;
        uint8_t mInAir = 0;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;
};

class SetLandingData final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
};

class ChooseRandomSketchyLanding final : public StateGraph::Behaviour {
public:
    static constexpr int32_t kVariants = 5;
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
    // |r| mod 5 taken in 64 bits, so the most negative int has a magnitude too.
    static int32_t Variant(int32_t r);

private:
    Util::FastString<30> mRandom{"Random"};
};

class ControlGrindCrouch final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mDriveDistToCom = 0.0f;
    };
    ControlGrindCrouch(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mDriveDistToCom;
};

class CreateGrindAttributes final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
};

// Without one of its three attributes the element does nothing.
class GrindControlFade final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        uint8_t mFirstUpdate = 1;
        float mTime = 0.0f;
        float mTwist = 0.0f;
        float mTwistTarget = 0.0f;
        float mTwistDelta = 0.0f;
        float mTwistMin = -1.5707964f;
        float mTwistMax = 1.5707964f;
    };
    GrindControlFade(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    bool mUsable;
    Util::FastString<30> mDistBoardToCogAnimAttribute, mTwistAnimAttribute;
    Util::FastString<36> mTwistMGIntent;
};

// "FOLLOW_ANIMATION_DATA" 0, "FORCE_PHYSICS_SKATEBOARD" 1, "FORCE_ANIM_SKATEBOARD" 2, compared
// exactly; any other text 0.
Physics::PhysicsAnimationState ParsePhysAnimationState(const char* text);

class ForcePhysics final : public StateGraph::Behaviour {
public:
    ForcePhysics(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    Physics::PhysicsAnimationState GetForce() const { return mForce; }

private:
    Physics::PhysicsAnimationState mForce;
};

#define CORVALO_AIR_BEHAVIOURS(X)                                                                        \
    X(ControlAirLegExtension) X(StoreLandingData) X(SetLandingData) X(ChooseRandomSketchyLanding)      \
    X(ControlGrindCrouch) X(CreateGrindAttributes) X(GrindControlFade) X(ForcePhysics)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_AIR_BEHAVIOURS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Behaviours
