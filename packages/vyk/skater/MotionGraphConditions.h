#pragma once
// The conditions of the skater's motion graph: intents and filtered intents, animation attributes
// and timing, the push, kick-turn and slide states, trick permission and landing preparation, and
// values of the physics output. Each is false when an interface it needs is missing. Classes
// marked "present" answer true without a comparison attribute as soon as their value exists.

#include <cstdint>

#include "phystypes/PhysicsStates.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Conditions {

// Present. Without "intent" it looks for the empty name, which no set holds.
class HasIntent final : public StateGraph::CompareCondition {
public:
    HasIntent(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntentName;
};

// Present, on the filtered intents.
class HasFilteredMotionGraphIntent final : public StateGraph::CompareCondition {
public:
    HasFilteredMotionGraphIntent(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntentName;
};

// Present; an attribute that holds no single number answers true whatever the comparison.
class HasAnimAttribute final : public StateGraph::CompareCondition {
public:
    HasAnimAttribute(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mAttributeName;
};

// Present when either tweak is: compares the tweak's length.
class HasTweak final : public StateGraph::CompareCondition {
public:
    using CompareCondition::CompareCondition;
    bool ActivationFunc(const StateGraph::Context& c) const override;
};

// A tag longer than kMaxTagLength counts as no tag.
class WillExpire final : public StateGraph::Condition {
public:
    static constexpr uint32_t kMaxTagLength = 36;
    WillExpire(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;
    const char* GetTimeTag() const { return mTimeTag; }
    static bool TagFits(const char* tag);

private:
    float mTime;
    bool mWaitForTransitions;
    char mTimeTag[kMaxTagLength + 1] = {};
};

class InTimeWindow final : public StateGraph::Condition {
public:
    InTimeWindow(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    float mStartTime, mWindowFrameLength;
};

class CanEnterSlide final : public StateGraph::Condition {
public:
    CanEnterSlide(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    bool mRight;
};

class ShouldLeaveSlide final : public StateGraph::Condition {
public:
    ShouldLeaveSlide(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    bool mRight;
};

class HasLandingType final : public StateGraph::Condition {
public:
    HasLandingType(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;
    Physics::eSketchyAnimResult GetLandingType() const { return mLandingType; }

private:
    Physics::eSketchyAnimResult mLandingType;
};

class IsProSkater final : public StateGraph::Condition {
public:
    IsProSkater(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mSkaterName;
};

class MongoPushFootToFar final : public StateGraph::Condition {
public:
    static constexpr Util::FastString<30> kContactName{"push_contact"};
    static constexpr Util::FastString<30> kRightBoneName{"RightToeBase"};
    static constexpr Util::FastString<30> kLeftBoneName{"LeftToeBase"};
    using Condition::Condition;
    bool ActivationFunc(const StateGraph::Context& c) const override;
};

#define CORVALO_MG_COMPARE_CONDITION(Name)                                                           \
    class Name final : public StateGraph::CompareCondition {                                        \
    public:                                                                                          \
        using CompareCondition::CompareCondition;                                                    \
        bool ActivationFunc(const StateGraph::Context& c) const override;                            \
    };
CORVALO_MG_COMPARE_CONDITION(SlideAngle)
CORVALO_MG_COMPARE_CONDITION(TimeToLand)
CORVALO_MG_COMPARE_CONDITION(OBTimeToLand)
CORVALO_MG_COMPARE_CONDITION(WipeoutTimeToLand)
CORVALO_MG_COMPARE_CONDITION(TimeSinceKickturn)
#undef CORVALO_MG_COMPARE_CONDITION

#define CORVALO_MG_PLAIN_CONDITION(Name)                                                             \
    class Name final : public StateGraph::Condition {                                               \
    public:                                                                                          \
        using Condition::Condition;                                                                  \
        bool ActivationFunc(const StateGraph::Context& c) const override;                            \
    };
CORVALO_MG_PLAIN_CONDITION(BreakOutOfPush)
CORVALO_MG_PLAIN_CONDITION(AllowedToTrick)
CORVALO_MG_PLAIN_CONDITION(IsTimeToPrepareLand)
CORVALO_MG_PLAIN_CONDITION(HasTiltToLargeForPreland)
CORVALO_MG_PLAIN_CONDITION(IsRidingGoofy)
CORVALO_MG_PLAIN_CONDITION(IsGrabbingObject)
CORVALO_MG_PLAIN_CONDITION(OkToDoTrickOnStairs)
CORVALO_MG_PLAIN_CONDITION(FacingForwards)
CORVALO_MG_PLAIN_CONDITION(IsDoneWipingOut)
CORVALO_MG_PLAIN_CONDITION(IsBodyFlipping)
CORVALO_MG_PLAIN_CONDITION(IsBumped)
CORVALO_MG_PLAIN_CONDITION(EnableAnimTrickWipeOuts)
#undef CORVALO_MG_PLAIN_CONDITION

#define CORVALO_MOTION_GRAPH_CONDITIONS(X)                                                             \
    X(HasIntent) X(HasFilteredMotionGraphIntent) X(HasAnimAttribute) X(HasTweak) X(WillExpire)         \
    X(InTimeWindow) X(BreakOutOfPush) X(MongoPushFootToFar) X(TimeSinceKickturn) X(AllowedToTrick)    \
    X(IsTimeToPrepareLand) X(HasTiltToLargeForPreland) X(CanEnterSlide) X(ShouldLeaveSlide)           \
    X(SlideAngle) X(IsRidingGoofy) X(IsGrabbingObject) X(OkToDoTrickOnStairs) X(FacingForwards)       \
    X(IsDoneWipingOut) X(IsBodyFlipping) X(TimeToLand) X(OBTimeToLand) X(WipeoutTimeToLand)           \
    X(IsBumped) X(HasLandingType) X(IsProSkater) X(EnableAnimTrickWipeOuts)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_MOTION_GRAPH_CONDITIONS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Conditions
