#pragma once
// The conditions the skater's action and motion graphs share: the state graph itself (current,
// last and parent state, time in a state), the stance bits of the skater's animation, physics
// values (speed, slope, contact, wipeout, grinding, the filtered physics state) and a coin flip.
// Comparison classes compare a float through the element's comparison attributes; every class is
// false when the interface it needs is missing from the context's entity.

#include <cstdint>

#include "phystypes/PhysicsStates.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Conditions {

// Resolves "state" from its parent state (children first, then upward) once the graph is built.
class NamedStateCondition : public StateGraph::Condition {
public:
    NamedStateCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    void Process() override;
    const StateGraph::State* GetState() const { return mState; }

protected:
    StateGraph::OwnedText mStateName;
    const StateGraph::State* mState = nullptr;
};

class CurrentState final : public NamedStateCondition {
public:
    using NamedStateCondition::NamedStateCondition;
    bool ActivationFunc(const StateGraph::Context& c) const override;
};

class LastState final : public NamedStateCondition {
public:
    using NamedStateCondition::NamedStateCondition;
    bool ActivationFunc(const StateGraph::Context& c) const override;
};

class InStateForTime final : public StateGraph::CompareCondition {
public:
    InStateForTime(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    void Process() override;
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    StateGraph::OwnedText mStateName;
    const StateGraph::State* mState = nullptr;
};

class InParentStateForTime final : public StateGraph::CompareCondition {
public:
    using CompareCondition::CompareCondition;
    bool ActivationFunc(const StateGraph::Context& c) const override;
};

class ComVelCompare final : public StateGraph::CompareCondition {
public:
    enum Axis : int32_t { X = 0, Y = 1, Z = 2, ALL = 3 };
    ComVelCompare(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;
    Axis GetAxis() const { return mAxis; }

private:
    Axis mAxis;
};

class PhysicsSpeedCompare final : public StateGraph::CompareCondition {
public:
    PhysicsSpeedCompare(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    bool mAlongVykZ;
};

#define CORVALO_COMPARE_CONDITION(Name)                                             \
    class Name final : public StateGraph::CompareCondition {                       \
    public:                                                                         \
        using CompareCondition::CompareCondition;                                   \
        bool ActivationFunc(const StateGraph::Context& c) const override;           \
    };
CORVALO_COMPARE_CONDITION(PhysicsSpeedAndSlopeCompare)
CORVALO_COMPARE_CONDITION(SurfaceSlope)
CORVALO_COMPARE_CONDITION(VykSlope)
#undef CORVALO_COMPARE_CONDITION

class IsRollingBackwards final : public StateGraph::Condition {
public:
    IsRollingBackwards(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    float mThreshold;
};

// An unknown "state" tests INVALID: the element names no state the physics can be in.
class PhysFilteredState final : public StateGraph::Condition {
public:
    PhysFilteredState(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;
    Physics::eFilteredPhysicsState GetState() const { return mState; }
    // The state of a name (lower case as the graphs write them); false when the name is none.
    static bool ParseState(const char* text, Physics::eFilteredPhysicsState& out);

private:
    Physics::eFilteredPhysicsState mState = Physics::FILTERED_PHYSICS_STATE_INVALID;
};

class IsGrinding final : public StateGraph::Condition {
public:
    IsGrinding(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    bool mHasSpecificGrind;
    Util::FastString<30> mGrindName;
};

#define CORVALO_PLAIN_CONDITION(Name)                                                                  \
    class Name final : public StateGraph::Condition {                                                 \
    public:                                                                                            \
        using Condition::Condition;                                                                    \
        bool ActivationFunc(const StateGraph::Context& c) const override;                              \
    };
CORVALO_PLAIN_CONDITION(RandomCond)
CORVALO_PLAIN_CONDITION(IsRidingFakie)
CORVALO_PLAIN_CONDITION(IsMirrored)
CORVALO_PLAIN_CONDITION(IsRidingSwitch)
CORVALO_PLAIN_CONDITION(DisablePushBrake)
CORVALO_PLAIN_CONDITION(TrucksOrDeckInContact)
CORVALO_PLAIN_CONDITION(PhysicsWantsWipeOut)
CORVALO_PLAIN_CONDITION(IsPhysicsWiping)
#undef CORVALO_PLAIN_CONDITION

// The classes' Registered... flags, set by the library's registration table.
#define CORVALO_COMMON_CONDITIONS(X)                                                                  \
    X(CurrentState) X(LastState) X(InStateForTime) X(InParentStateForTime) X(ComVelCompare)          \
    X(PhysicsSpeedCompare) X(PhysicsSpeedAndSlopeCompare) X(SurfaceSlope) X(VykSlope)               \
    X(IsRollingBackwards) X(PhysFilteredState) X(IsGrinding) X(RandomCond) X(IsRidingFakie)          \
    X(IsMirrored) X(IsRidingSwitch) X(DisablePushBrake) X(TrucksOrDeckInContact)                     \
    X(PhysicsWantsWipeOut) X(IsPhysicsWiping)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_COMMON_CONDITIONS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

// The slope in degrees of a surface whose up vector is n: 0 flat, 90 a wall. A component outside
// [-1, 1] (a vector the physics did not normalise) is clamped first.
float SlopeDegrees(float upY);

}  // namespace Vyk::Conditions
