#pragma once
// The crouching and pumping behaviours of the motion graph: a crouch amount that follows the
// player's crouch input, soaks up bumps and landings, springs back and is rate- and jerk-limited,
// published as the centre of mass's distance from the deck, with the auto-pump that tells the
// physics to pump ("NewAutoPump"); and pump animations layered on up to five channels.

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

class Crouching final : public StateGraph::Behaviour {
public:
    enum AutoPumpState : int32_t { IDLE = 0, CROUCHING = 1, STANDING = 2, PUMPING = 3 };
    struct Fields {
        float mSkateboardYSpeed = 0.0f;
        float mLastCrouchInput = 0.0f;
        float mLastCrouch = 0.0f;
        float mLastCrouchDelta = 0.0f;
        bool mPumpingMode = false;
        float mAutoPumpTrigger = 0.0f;
        AutoPumpState mAutoPumpState = IDLE;
        float mAutoPumpTimeCrouching = 0.0f;
        float mLastAutoPumpIntentAngle = 0.0f;
        float mLastAutoPumpIntentMag = 0.0f;
        float mLastPumpPotential = 0.0f;
    };
    struct Data : StateGraph::Instance, Fields {
        void Reset() { static_cast<Fields&>(*this) = Fields{}; }
    };
    static constexpr float kPowerSlideManualCrouch = 0.4f;  // crouch input while a slide is pressed to the tail

    Crouching(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;
    void Initialize(const StateGraph::Context& c) const;

private:
    Util::FastString<30> mCrouchAttributeName;
};

class Pumping final : public StateGraph::Behaviour {
public:
    // Logs its four fields, 4 bytes each and big-endian, in this order.
    struct Data : StateGraph::Instance {
        float mLastAnimPumping = 0.0f;
        float mLastAnimPumpingRaw = 0.0f;
        int32_t mActivePump = 0;
        float mActivePumpInfluence = 0.0f;
        void GetSyncLog(Vyk::SyncLog& log) const override;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class EndPumping final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
};

inline bool RegisteredCrouching = false;
inline bool RegisteredPumping = false;
inline bool RegisteredEndPumping = false;

}  // namespace Vyk::Behaviours
