#pragma once
// Decides once a step, in phase 2, which physics state the skater should be in: a fixed rule
// table keyed by the current state, after three rules that hold everywhere (teleport, too long in
// the air, the path taking over). It keeps the counters the rules need.

#include <cstdint>

#include "phystypes/PhysicsStates.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysOut;
class Skateboard;
class Skeleton;

// physics_airstates, as the in-air test reads it.
struct AirStatesTuning {
    float mAirWheelHeightHigh;  // m
    float mAirWheelHeightLow;   // m
    float mAirNoWheelTime;      // s
};
const AirStatesTuning& DefaultAirStatesTuning();
// physics_airstates "default" when the vault has it, our defaults otherwise.
AirStatesTuning AirStatesTuningFromAttributes();

class PhysicalPlayerStateChanger {
public:
    static constexpr int32_t kMaxAirFrames = 400;         // then a teleport is asked for
    static constexpr int32_t kTeleportProtectionSteps = 10;
    static constexpr float kEarlyTouchTime = 0.04f;       // s into known air a touch is ignored
    static constexpr float kSettleTime = 0.08f;           // s into the air before landing or grinding

    // Tuning from the vault at each in-air test.
    PhysicalPlayerStateChanger(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn, Skateboard* skateboard,
                               Skeleton* skeleton);
    // Fixed tuning (tools and tests).
    PhysicalPlayerStateChanger(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn, Skateboard* skateboard,
                               Skeleton* skeleton, const AirStatesTuning& tuning);

    ePhysicsState CalcSuggestedState(ePhysicsState current);
    bool ConditionIsInAir(bool somethingColliding) const;
    ePhysicsState CheckForGrind() const;
    bool WouldPreventGrind() const;
    void FillPhysOut(PhysOut* physOut) const;
    void TeleportReset();

    ePhysicsState GetCurrentState() const { return mCurrentState; }
    int32_t GetNonSpecificCollisionFreeFrames() const { return mNonSpecificCollisionFreeFrames; }
    int32_t GetNonSpecificCollisionFrames() const { return mNonSpecificCollisionFrames; }
    int32_t GetSomethingCollidingFrames() const { return mSomethingCollidingFrames; }
    int32_t GetTwoWheelCounter() const { return mTwoWheelCounter; }
    int32_t GetThreeWheelCounter() const { return mThreeWheelCounter; }
    int32_t GetPostGrindJumpCounter() const { return mPostGrindJumpCounter; }
    int32_t GetAirFrames() const { return mAirFrames; }
    int32_t GetTeleportCountdown() const { return mTeleportCountdown; }
    bool GetRevertExitedNormally() const { return mRevertExitedNormally; }
    bool GetRequestTeleport() const { return mRequestTeleport; }

private:
    AirStatesTuning Tuning() const;
    ePhysicsState ByCurrentState(ePhysicsState current, bool colliding, bool christ);
    bool IsSkateboardAnimated() const;
    ePhysicsState Air() const;

    const PhysOut* mPhysOut;
    const ProcessedPhysIn* mProcessedPhysIn;
    Skateboard* mSkateboard;
    Skeleton* mSkeleton;
    ePhysicsState mCurrentState = PHYSICS_STATE_INVALID;
    int32_t mNonSpecificCollisionFreeFrames = 0;
    int32_t mNonSpecificCollisionFrames = 0;
    int32_t mSomethingCollidingFrames = 0;
    int32_t mTwoWheelCounter = 0;
    int32_t mThreeWheelCounter = 0;
    int32_t mPostGrindJumpCounter = 0;
    int32_t mAirFrames = 0;
    int32_t mTeleportCountdown = 0;
    bool mRevertExitedNormally = false;
    bool mRequestTeleport = false;
    bool mHasFixedTuning = false;
    AirStatesTuning mFixedTuning{};
};

}  // namespace Vyk::Physics
