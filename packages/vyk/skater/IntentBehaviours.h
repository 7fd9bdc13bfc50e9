#pragma once
// The motion-graph behaviours that move values between the skater's control stores: motion-graph
// intents into smoothed, filtered copies (kept while their state is active), intents and constants
// into motion-graph and settable attributes, the trick's name into the construction attributes,
// the height a trick animation plays for, a pause of trick input, and a jump of the animation to
// a marked time.

#include <cstdint>

#include "Zadivo/Curve.h"
#include "skater/SignalFilter.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

// Without "intent" or "filteredIntent" the element does nothing.
class FilterMotionGraphIntent final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mTime = 0.0f;       // seconds in the state
        float mLastDelta = 0.0f;  // the last step's change of the output
        float mLastVal = 0.0f;    // the output
    };
    FilterMotionGraphIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
    float ApplyFilters(const StateGraph::Context& c, float v) const;

    eFilter GetFilter1() const { return mFilter1; }
    float GetBlendRising() const { return mBlendRising; }
    float GetBlendFalling() const { return mBlendFalling; }

private:
    bool mUsable;
    Util::FastString<36> mIntent;
    float mScale;
    eFilter mFilter1, mFilter2, mFakieFilter, mMirrorFilter;
    float mDefaultValue, mStartingValue;
    Util::FastString<36> mFilteredIntent;
    Zadivo::Curve mBlendFunction;
    uint8_t mHasRamp;
    float mRampTime;
    float mBlendRising, mBlendFalling;
    uint8_t mHasBlendOut;
    float mBlendOut;
    uint8_t mHasClampVel;
    float mClampVel;
    uint8_t mHasClampAcc;
    float mClampAcc;
};

class AttachIntent final : public StateGraph::Behaviour {
public:
    AttachIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntent;
    Util::FastString<30> mMGAttr;
    uint8_t mIsSettable;
};

// Without "intent" or "as" the element does nothing.
class AttachFilteredIntent final : public StateGraph::Behaviour {
public:
    AttachFilteredIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    bool mUsable;
    Util::FastString<36> mIntent;
    Util::FastString<30> mAttribute;
};

// Without "attName" the element does nothing.
class CreateAttribute final : public StateGraph::Behaviour {
public:
    CreateAttribute(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    void Create(const StateGraph::Context& c, float value) const;

    bool mUsable;
    Util::FastString<30> mAttName;
    uint8_t mHasBegin = 0, mHasUpdate = 0, mHasEnd = 0, mIsSettable = 0;
    float mBeginVal = 0.0f, mUpdateVal = 0.0f, mEndVal = 0.0f;
};

class SetTrickAttr final : public StateGraph::Behaviour {
public:
    SetTrickAttr(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mTrick;
};

class ClearTrickAttr final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void End(const StateGraph::Context& c) const override;
};

class SetTrickHeight final : public StateGraph::Behaviour {
public:
    SetTrickHeight(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mFromName, mRenameName;
    uint8_t mSetManually;
    float mSetToValue;
};

class DisableTricks final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mTimer = 0.0f;
        uint8_t mExpired = 0;
    };
    DisableTricks(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    float mTimerLength;
};

// Without "attribute" the first update still applies the settable attributes and moves nothing.
class JumpInto final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        uint8_t mFirstUpdate = 1;
    };
    JumpInto(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;

private:
    bool mHasAttribute;
    Util::FastString<30> mAttribute;
};

#define CORVALO_INTENT_BEHAVIOURS(X)                                                                     \
    X(FilterMotionGraphIntent) X(AttachIntent) X(AttachFilteredIntent) X(CreateAttribute) X(SetTrickAttr) \
    X(ClearTrickAttr) X(SetTrickHeight) X(DisableTricks) X(JumpInto)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_INTENT_BEHAVIOURS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Behaviours
