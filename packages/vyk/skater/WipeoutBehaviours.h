#pragma once
// The motion-graph behaviours of a bail: the animation following the ragdoll's lean and twist
// (smoothed, the twist across its 2 pi seam) while the player's wipeout gesture steers the fall and,
// once strong enough, marks the wipeout controlled; the get-up animation nearest the pose the
// skater ended in; the local player's controller rumble; and the time-since-teleport clock.

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

class Wipeout final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        uint32_t mNumUpdates = 0;
        float mLastLean = 0.0f;       // radians
        float mLastTwist = 0.0f;      // radians in [0, 2 pi]
        float mLastDeltaTwist = 0.0f;
        float mLastGestureX = 0.0f;
        float mLastGestureY = 0.0f;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

    // The ragdoll's twist as the animation sees it: negated for a mirrored skater, then in [0, 2 pi).
    static float AnimTwist(float ragdollTwist, bool mirrored);

private:
    Util::FastString<30> mLeanName{"Lean"}, mTwistName{"Twist"};
    Util::FastString<30> mGestureXName{"WipeoutGestureX"}, mGestureYName{"WipeoutGestureY"};
};

// "transTime" (0.1 s) is the blend into the recover animation.
class PlayWipeoutRecoverAnim final : public StateGraph::Behaviour {
public:
    PlayWipeoutRecoverAnim(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    float GetTransitionLength() const { return mTransitionLength; }

private:
    float mTransitionLength;
};

// On entry the local player's controller gets one cMsgRumble of fixed strength (0.5, 0.5, decay
// 1.2) on the simulation queue. "rumbleIntensity" (1.0) is read and kept but does not scale the
// message: the input side plays rumbles at the strengths the message carries, and these are tuned
// for a bail as they stand.
class Rumble final : public StateGraph::Behaviour {
public:
    static constexpr float kLowFrequency = 0.5f, kHighFrequency = 0.5f, kDecayRate = 1.2f;
    static constexpr int32_t kQueue = 1;  // the simulation broadcaster's

    Rumble(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    float GetRumbleIntensity() const { return mRumbleIntensity; }

private:
    float mRumbleIntensity;
};

class UpdateTimeSinceTeleport final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
};

#define CORVALO_WIPEOUT_BEHAVIOURS(X) X(Wipeout) X(PlayWipeoutRecoverAnim) X(Rumble) X(UpdateTimeSinceTeleport)
#define CORVALO_DECLARE_REGISTERED(Name) inline bool Registered##Name = false;
CORVALO_WIPEOUT_BEHAVIOURS(CORVALO_DECLARE_REGISTERED)
#undef CORVALO_DECLARE_REGISTERED

}  // namespace Vyk::Behaviours
