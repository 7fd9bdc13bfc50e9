#pragma once
// The motion-graph behaviours of the skater's stance and of the body's attitude on the board:
// when the skater counts as riding fakie, the fakie head-and-torso channel, the nose and spawn
// stance, the rate-limited side tilt and manual angle, the deck's pitch and yaw, the projected
// tweak, the centre of mass's distance to the board and the bump response. Animation attributes
// are set unnormalised; stance flags live on the skater animation, the tilt flag on the skater
// motion-graph state.

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

// A value following a target with a largest change per update and a largest change of that
// change per update; returns the new value.
float LimitedFollow(float target, float& last, float& lastDelta, float speedLimit, float changeLimit);

class UpdateRidingFakie final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        void GetSyncLog(Vyk::SyncLog& log) const override;
        float mTimeSlowlyRollingBackwards = 0.0f;
        float mTimeFromTeleport = 0.0f;  // since the state began or the last teleport
    };
    UpdateRidingFakie(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;

private:
    float mHighSpeedThreshold;  // board speeds along its axis, negative rolling backwards
    float mLowSpeedThreshold;
    float mTimeSlowlyRollingBackwardsThreshold;  // seconds
    float mTimeFromTeleportThreshold;            // seconds
};

// The fakie head-and-torso animation on the first free "FAKIE" channel while riding fakie on the
// ground, and the "torso" attribute creeping 0.01 an update toward its target.
class FakieHeadChannel final : public StateGraph::Behaviour {
public:
    static constexpr float kTorsoStep = 0.01f;
    struct Data : StateGraph::Instance {
        void GetSyncLog(Vyk::SyncLog& log) const override;
        float mLastTorsoInfluence = 0.0f;
        uint8_t mLastIsRidingFakie : 1 = 0;
    };
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;
};

class UpdateIsWeightOnNose final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class ResetToGivenStance final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
};

class ApplyingBodyTilt final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

// The side tilt while tilt applies, starting again from 0 whenever it begins to apply.
class SettingBodyTilt final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        void GetSyncLog(Vyk::SyncLog& log) const override;
        float mLastTilt = 0.0f;
        float mLastTiltDelta = 0.0f;
        bool mApplyingBodyTilt = false;
    };
    SettingBodyTilt(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mTiltXName;
};

class SetDeckPitchAndYaw final : public StateGraph::Behaviour {
public:
    SetDeckPitchAndYaw(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mVykYawName;
    Util::FastString<30> mVykPitchName;
};

class SetManualAngle final : public StateGraph::Behaviour {
public:
    struct Data : StateGraph::Instance {
        void GetSyncLog(Vyk::SyncLog& log) const override;
        float mLastBalance = 0.0f;
        float mLastBalanceDelta = 0.0f;
    };
    SetManualAngle(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void Begin(const StateGraph::Context& c) const override;
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mAnimAttributeName;
};

// The tweak pulled inside the diamond |x| + |y| <= 1. The published values keep the input's
// signs (a zero counts as positive), so a tweak to the left or down gives negative attributes.
class TweakProject final : public StateGraph::Behaviour {
public:
    TweakProject(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<36> mIntentX, mIntentY;
    Util::FastString<30> mAttributeX, mAttributeY;
};

class SetDistComToBoard final : public StateGraph::Behaviour {
public:
    static constexpr float kManualDistance = 0.65f;
    static constexpr float kLargestVelocityOffset = 0.15f;
    SetDistComToBoard(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mAttributeName;
    bool mHasAttribute;  // without "attribute" nothing is set
    bool mSetManually;
    bool mAdjustForVel;
};

// The bump response: the ground acceleration's direction scaled by a share between the smallest
// one and 1 as its magnitude goes from the start to the full magnitude.
class SetBumpCoefficients final : public StateGraph::Behaviour {
public:
    // The share of the response at magnitude m: 0 to 1 across the range; a range that does not
    // rise (full at or below start, or not a number) switches from 0 to 1 at the start.
    static float BumpShare(float m, float start, float full);
    SetBumpCoefficients(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mAttributeX, mAttributeY;
    bool mHasAttributes;  // without both "X" and "Y" nothing is set
};

inline bool RegisteredUpdateRidingFakie = false;
inline bool RegisteredFakieHeadChannel = false;
inline bool RegisteredUpdateIsWeightOnNose = false;
inline bool RegisteredResetToGivenStance = false;
inline bool RegisteredApplyingBodyTilt = false;
inline bool RegisteredSettingBodyTilt = false;
inline bool RegisteredSetDeckPitchAndYaw = false;
inline bool RegisteredSetManualAngle = false;
inline bool RegisteredTweakProject = false;
inline bool RegisteredSetDistComToBoard = false;
inline bool RegisteredSetBumpCoefficients = false;

}  // namespace Vyk::Behaviours
