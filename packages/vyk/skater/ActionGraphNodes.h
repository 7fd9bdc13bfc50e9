#pragma once
// The action graph's own behaviours and conditions: between the input's action-graph intents and
// the motion graph's. They copy, scale, filter and time intents, turn a recognised gesture into a
// trick intent, pass on manual, body-flip and board-adjust signals, and test intents and the
// physics' idle time.

#include <cstdint>

#include "skater/SignalFilter.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

using Name36 = Util::FastString<36>;

// The group of "group" (exact names "Square" ... "N90Tail"), or -1, which matches no gesture.
int32_t ParseGestureGroup(const char* text);

class CreateMGIntentFromAGIntent final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        bool mFirstUpdate = true;
    };
    CreateMGIntentFromAGIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    void Make(const StateGraph::Context& c) const;
    Name36 mMgIntent, mAgIntent;
    bool mOnUpdate, mHasDefaultValue;
    float mDefaultValue, mScale;
    eFilter mFilter1, mFilter2, mFakieFilter, mMirrorFilter;
};

class CreateConstMGIntent final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        bool mFirstUpdate = false;
    };
    CreateConstMGIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    Name36 mMgIntent;
    float mValue;
    bool mOnUpdate;
};

class CreateMGTimeIntentFromAGIntent final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mTime = 0.0f;
    };
    CreateMGTimeIntentFromAGIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    Name36 mMGIntent, mAGIntent;
};

class CreateTrickIntentFromGesture final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        bool mFirstUpdate = true, mFound = false;
        Name36 mGesture, mHeldIntent;
        bool mIsHeldTrick = false;
    };
    CreateTrickIntentFromGesture(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    int32_t mGestureGroup;
    bool mHasOverride;
    Name36 mOverride;
};

class ManualSignal final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
};

// A flip gesture shortly before or while leaving the ground becomes a flip intent early in the air.
class BodyFlippingSignal final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mBodyFlipTime = 0.0f;
        Name36 mLastFlipName;
        bool mIsFlipping = false;
        float mTimeInAir = 0.0f;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
};

// The board-adjust stick as magnitude and angle; an angle crossing straight back stays pinned at
// the side it came from until it comes back across.
class BoardAdjust final : public StateGraph::Behaviour {
public:
    enum eState : int32_t { STATE_OK = 0, STATE_FROMNEG = 1, STATE_FROMPOS = 2 };
    struct Data : StateGraph::Instance {
        eState mState = STATE_OK;
        float mLastAngle = 0.0f;
    };
    BoardAdjust(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    Name36 mMgIntentMag, mMgIntentAngle;
    eFilter mAngleFilter;
    bool mNegateOnMirror;
    float mScale;
};

// The live-tuning hook: nothing fills its trick name, so it removes nothing.
class ZoltHook final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        Name36 mTrickName;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;
};

#define CORVALO_ACTION_BEHAVIOURS(X)                                                                  \
    X(CreateMGIntentFromAGIntent) X(CreateConstMGIntent) X(CreateMGTimeIntentFromAGIntent)            \
    X(CreateTrickIntentFromGesture) X(ManualSignal) X(BodyFlippingSignal) X(BoardAdjust) X(ZoltHook)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_ACTION_BEHAVIOURS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Behaviours

namespace Vyk::Conditions {

class HasAGIntent final : public StateGraph::CompareCondition {
public:
    HasAGIntent(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntent;
};

class AGIntentHasMagnitude final : public StateGraph::CompareCondition {
public:
    AGIntentHasMagnitude(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntentX, mIntentY;
};

class AGIntentInAngle final : public StateGraph::Condition {
public:
    AGIntentInAngle(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntentX, mIntentY;
    float mStartAngle, mEndAngle;
};

class HasGestureIntent final : public StateGraph::Condition {
public:
    HasGestureIntent(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a);
    bool ActivationFunc(const StateGraph::Context& c) const override;

private:
    int32_t mGestureGroup;
};

class TimeSinceLastInput final : public StateGraph::CompareCondition {
public:
    using CompareCondition::CompareCondition;
    bool ActivationFunc(const StateGraph::Context& c) const override;
};

#define CORVALO_ACTION_CONDITIONS(X) X(HasAGIntent) X(AGIntentHasMagnitude) X(AGIntentInAngle) X(HasGestureIntent) X(TimeSinceLastInput)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_ACTION_CONDITIONS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Conditions
