#pragma once
// The pushing behaviours of the motion graph: the speed gain of a push from how long it is held
// and how fast the board goes, the three blend coefficients of the push animation (a blend of four
// recorded cycles that starts at the board's speed and ends at that speed plus the gain), their
// ramp and publication, repeated pushes, and when the push may be left. All shared state is the
// skater's push state.

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Skater {
struct PushAttributes;
}

namespace Vyk::Behaviours {

// The weight of cycle B at which the length-weighted mean speed of a blend of cycles A and B is vt.
float ComputeBlendCoefFromVel(float vt, float La, float Lb, float Sa, float Sb);
// The inverse: the length-weighted mean speed at weight theta of B.
float ComputeVelFromBlendCoef(float theta, float La, float Lb, float Sa, float Sb);
// `current` moved toward `target` at `rate` per second over dt; the target once within 0.001.
float BlendValue(float current, float target, float rate, float dt);
// The speed gain of a push held `pushTime` seconds at `boardSpeed`.
float MapButtonPressToChangeVel(float pushTime, float boardSpeed);

class InitPush final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
};

class ComputeFirstPushStrength final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        float mSimulatedPushFromTeleportTime = 0.0f;
        uint8_t mFirstUpdate : 1 = 1;
        uint8_t mFirstPush : 1 = 1;
        uint8_t mPushFromTeleport : 1 = 0;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
};

class ComputeTargetCoefsFromSpeedAndStrength final : public StateGraph::Behaviour {
public:
    ComputeTargetCoefsFromSpeedAndStrength(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context&) const override {}
    void Update(const StateGraph::Context& c) const override;

private:
    bool mRegularAttributes;
};

class SetPushCoefs final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        bool mFirstUpdate = true;
    };
    SetPushCoefs(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    bool mOnFirstUpdateOnly;
};

class PushCycle final : public StateGraph::Behaviour {
public:
    enum PushingState : int32_t { HOLDING_PUSH = 0, WAITING_FOR_FIRST_PUSH = 1, FIRST_PUSH = 2, FIRST_PUSH_OVER = 3 };
    struct Data : StateGraph::Instance {
        PushingState mPushingState = WAITING_FOR_FIRST_PUSH;
        float mNextPushDv = 0.0f;
    };
    PushCycle(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mNewPushName;
};

class ComputeRepushDeadline final : public StateGraph::Behaviour {
public:
    ComputeRepushDeadline(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void End(const StateGraph::Context& c) const override;

private:
    bool mRegularAttributes;
};

class PushOut final : public StateGraph::Behaviour {
public:
    PushOut(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;

private:
    bool mIsRightFoot;
};

// Four lines of the push state on the debug overlay (recorded only while the overlay records).
class DebugPush final : public StateGraph::Behaviour {
public:
    DebugPush(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mInState;
};

inline bool RegisteredInitPush = false;
inline bool RegisteredComputeFirstPushStrength = false;
inline bool RegisteredComputeTargetCoefsFromSpeedAndStrength = false;
inline bool RegisteredSetPushCoefs = false;
inline bool RegisteredPushCycle = false;
inline bool RegisteredComputeRepushDeadline = false;
inline bool RegisteredPushOut = false;
inline bool RegisteredDebugPush = false;

}  // namespace Vyk::Behaviours
