#pragma once
// The turning and steering behaviours of the motion graph: the carving attributes from the
// physics' lean (held steady for a while after the stance flips between forwards and fakie), the
// power-slide tracking that turns the lean to a side and hands "turn" and "slide" to the physics,
// the kick turn's balance and spin profiles, the time since the last kick turn, and the board's
// speed as an animation attribute.

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

class SetTurning final : public StateGraph::Behaviour {
public:
    enum eSlideState : int32_t { SLIDE_LEFT = 0, SLIDE_RIGHT = 1, SLIDE_NONE = 2 };
    static constexpr float kFakieFrames = 40.0f;     // updates of lean clean-up after a stance flip
    static constexpr float kFakieBlendFrom = 30.0f;  // after which the physics' lean is blended back in
    static constexpr float kFakieLeanStep = 0.015f;  // per update while cleaning up
    struct Fields {
        float mTimeLean = 0.0f;
        float mLastLean = 0.0f;
        bool mIsFakie = false;
        float mFramesSinceFakieFlipped = kFakieFrames;
        float mFakieCleanedLean = 0.0f;
        eSlideState mSlideState = SLIDE_NONE;
    };
    struct Data : StateGraph::Instance, Fields {
        void Reset() { static_cast<Fields&>(*this) = Fields{}; }
    };
    SetTurning(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mAngleAttributeName, mDirectionAttributeName, mQuicknessAttributeName;
    Util::FastString<30> mHoldingAttributeName, mSpeedAttributeName;
};

class KickTurnSteering final : public StateGraph::Behaviour {
public:
    struct Fields {
        float mAnimLength = 0.0f;
        float mTime = 0.0f;
        bool mFirstUpdate = true;
        float mLastAmplitude = 0.0f;
        float mLastTurn = 0.0f;
    };
    struct Data : StateGraph::Instance, Fields {
        void Reset() { static_cast<Fields&>(*this) = Fields{}; }
    };
    KickTurnSteering(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context&) const override {}

private:
    float mMaxHeight, mSpinScale;
};

class ResetTimeSinceKickturn final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class UpdateTimeSinceKickturn final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
};

class SetSpeed final : public StateGraph::Behaviour {
public:
    SetSpeed(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mAttributeName;
    bool mSetManually;
    float mSetToValue;
};

inline bool RegisteredSetTurning = false;
inline bool RegisteredKickTurnSteering = false;
inline bool RegisteredResetTimeSinceKickturn = false;
inline bool RegisteredUpdateTimeSinceKickturn = false;
inline bool RegisteredSetSpeed = false;

}  // namespace Vyk::Behaviours
