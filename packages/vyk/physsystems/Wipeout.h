#pragma once
// Decides each step whether the skater falls. The checks raise one request per cause; the
// controller clears them at the start of a step and asks afterwards whether any is raised. The
// ground, air and grind groups each begin by setting the wipeout state, which resets the group's
// accumulator whenever the group changes.

#include <cstdint>
#include <optional>

#include "physout/PhysOutTuning.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class Reckoning;
class Skateboard;
class Skeleton;
class TrajectorySelector;

enum eWipeoutState : int32_t {
    WIPEOUT_NOSTATE = 0,
    WIPEOUT_GROUND = 1,
    WIPEOUT_AIR = 2,
    WIPEOUT_GRIND = 3,
};

enum WipeoutType : int32_t {
    WIPEOUT_COLLISION_FORCE = 0,
    WIPEOUT_COLLISION = 1,
    WIPEOUT_DECK_ACCELERATION = 2,
    WIPEOUT_DECK_FLIPPED = 3,
    WIPEOUT_BODY_FLIP = 4,
    WIPEOUT_LANDING_ANGLE = 5,
    WIPEOUT_LANDING_IMPACT = 6,
    WIPEOUT_VEHICLE = 7,
    WIPEOUT_GRIND_LANDING_IMPACT = 8,
    WIPEOUT_GRIND_IMPACT = 9,
    // 10 has no cause and is never raised.
    WIPEOUT_OFF_BALANCE = 11,
    WIPEOUT_HUNG_UP = 12,
    WIPEOUT_GRIND_OFF_BALANCE = 13,
    WIPEOUT_GRIND_CROSSING_SPEED = 14,
    WIPEOUT_UPSIDE_DOWN_FALL = 15,
    WIPEOUT_AWKWARD_COLLISION = 16,
    WIPEOUT_GRIND_STUCK_EXIT = 17,
    WIPEOUT_SQUASHED = 18,
    WIPEOUT_LEANING_CONTACT = 19,
    WIPEOUT_OPPOSING_DECK_CONTACT = 20,
    WIPEOUT_SENSITIVE_COLLISION = 21,
    WIPEOUT_BOARD_ACCELERATION = 22,
};

inline constexpr int kNumWipeoutTypes = 23;

// physics_wipeout, as the checks read it.
struct WipeoutTuning {
    float mGroundCollisionForceBodyLimit, mGroundCollisionForceArmLimit;
    float mAirCollisionForceBodyLimit, mAirCollisionForceArmLimit;
    float mGroundCollisionDistance, mGrindCollisionDistance, mAirCollisionDistance;
    float mSquashDisplacementGround, mSquashDisplacementCoffin;
    float mMaxSquashDisplacement;
    float mSkaterContactCollisionScalar;
    float mAirBodyFlipScalar;
    float mGroundVehicleContact, mGroundVehicleContactSkitching;  // m/s
    float mDeckFlippedAngleGround, mDeckFlippedAngleGrind;        // radians
    float mGroundDeckAccXZ, mGroundDeckAccY;
    float mDangerZoneDeckAccXZ, mDangerZoneDeckAccY;
    float mAirDeckAccXZ, mAirDeckAccY;
    float mDeckAccBoardContactScalar, mDeckAccBoardContactScalarAI;
    float mDeckAccSkitchScalar;  // 1 when the collection lacks it
    float mDeckAccBodyFlipScalar;
    int32_t mDangerZoneAirDelaySteps;
    float mGroundBalanceMinSpeed, mGroundBalanceBase, mGroundBalanceTotal;
    float mGroundLeanContactYThresh;
    float mAnimatedOpposingContactLimit;
    float mBadLandingMinSpeed, mBadLandingMaxSpeed;  // m/s
    float mBadLandingMinAngle;                       // radians
    TuningCurve<8> mLandingAngleBySpeedGraph;
    float mMaxSpeedIntoGround, mMaxSpeedIntoStairs, mMaxSpeedIntoGrind;  // m/s
};

const WipeoutTuning& DefaultWipeoutTuning();
// physics_wipeout "default" when the vault has it, our defaults otherwise.
WipeoutTuning WipeoutTuningFromAttributes();
// The skitching scale of the deck limits. It is not one of the class's generated fields, so it is
// found by its own key; a collection without it scales by 1 (reported once) rather than by the
// zero of the default data, which would make every deck touch while skitching a wipeout.
float DeckAccSkitchScalarFromAttributes();
uint64_t DeckAccSkitchScalarKey();

class Wipeout {
public:
    // Tuning from the vault, read at each check.
    Wipeout(TrajectorySelector* selector, Skateboard* skateboard, Skeleton* skeleton, Reckoning* reckoning,
            ProcessedPhysIn* processedPhysIn);
    // Fixed tuning (tools and tests).
    Wipeout(TrajectorySelector* selector, Skateboard* skateboard, Skeleton* skeleton, Reckoning* reckoning,
            ProcessedPhysIn* processedPhysIn, const WipeoutTuning& tuning);

    void Reset();
    void SetState(eWipeoutState state);
    void ClearWipeoutRequests();
    bool DoesPlayerRequestWipeout() const;

    void CheckForGroundWipeout();
    void CheckForAnimatedGroundWipeout();
    void CheckForAirWipeout(bool useCOM);
    void CheckForGrindWipeout();

    void CheckForAwkwardCollisionWipeout();
    void CheckForSensitiveCollisionWipeout();
    void CheckForOffBalanceWipeout();
    void CheckForDeckFlippedWipeout(float maxAngle);
    void CheckForDeckAccelerationWipeout(float xzMaxAcceleration, float yMaxAcceleration);
    void CheckForVehicleWipeout();
    void CheckForBadLandingWipeout(bool useCOM);
    void CheckForLeaningContactWipeout();

    eWipeoutState GetState() const { return mWipeoutState; }
    int32_t GetDeckInContactCounter() const { return mDeckInContactCounter; }
    float GetOffBalanceTotal() const { return mOffBalanceTotal; }

    // Written directly by the states, the grind systems and the controller.
    bool mWipeoutRequest[kNumWipeoutTypes] = {};
    float mInvincibleTimer = 0.0f;

    static constexpr bool kEnabled[kNumWipeoutTypes] = {true, true, true, true, true, true, true, true,
                                                        true, true, true, true, true, true, true, true,
                                                        true, true, true, true, true, true, true};

private:
    WipeoutTuning Tuning() const;
    void InitGroundWipeoutTriggers();
    void InitAirWipeoutTriggers();
    void InitGrindWipeoutTriggers();
    void GroundChecks(const WipeoutTuning& t);
    void CheckForVehicleWipeout(const WipeoutTuning& t);
    void CheckForOffBalanceWipeout(const WipeoutTuning& t);
    void CheckForBadLandingWipeout(const WipeoutTuning& t, bool useCOM);
    void CheckForLeaningContactWipeout(const WipeoutTuning& t);

    TrajectorySelector* mTrajectorySelector;
    Skateboard* mSkateboard;
    Skeleton* mSkeleton;
    Reckoning* mReckoning;
    const ProcessedPhysIn* mProcessedPhysIn;
    int32_t mDeckInContactCounter = 0;
    float mOffBalanceTotal = 0.0f;
    eWipeoutState mWipeoutState = WIPEOUT_NOSTATE;
    std::optional<WipeoutTuning> mFixedTuning;
};

}  // namespace Vyk::Physics
