#pragma once
// The power-slide behaviours of the motion graph: when a slide may start and when it should end
// (per side, in the skater's sliding state), the slide amount and turn handed to the physics, the
// slide animation's deceleration and spin, a nose or tail press passed on as "balance", and the
// two flags that mark the states where a slide is tracked or running.

#include <cstdint>

#include "vykstatecore/Nodes.h"

namespace Vyk::Behaviours {

class PowerSliding final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mTimeNotSliding = 0.0f;
        float mLastRightSlide = 0.0f;
        float mLastLeftSlide = 0.0f;
        uint8_t mLastRightSlideStart : 1 = 0;
        uint8_t mLastLeftSlideStart : 1 = 0;
        uint8_t mIsOnGround : 1 = 0;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;
};

class CreateSlide final : public StateGraph::Behaviour {
public:
    CreateSlide(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    bool mRight;
};

class PowerSlideDecel final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mStrength = 0.0f;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
};

class PowerSlideSpin final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
};

class PowerSlideManualAtt final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
};

class InCandidateSlidingState final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class IsPowerSliding final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

inline bool RegisteredPowerSliding = false;
inline bool RegisteredCreateSlide = false;
inline bool RegisteredPowerSlideDecel = false;
inline bool RegisteredPowerSlideSpin = false;
inline bool RegisteredPowerSlideManualAtt = false;
inline bool RegisteredInCandidateSlidingState = false;
inline bool RegisteredIsPowerSliding = false;

}  // namespace Vyk::Behaviours
