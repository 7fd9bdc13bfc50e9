#pragma once
// What the five grind states (400 to 404) share: each step follows the grind record the grind
// manager published in the processed input, runs the kind's contact behaviour or, once the grind
// is failing, its involuntary exit, launches a jump out of the grind through the grind jumper and
// describes the grind in the output. The kinds differ in how they orient the board on the rail,
// which forces hold it there, how hard the rail rubs, how they push the board off a failing grind
// and how a jump out of them goes (PhysState_Grind.h).
//
// The forces are world-space forces on the deck at the deck's position. The state reads the rail
// only through the grind record's copies (points, normals, the two spline ids), never through the
// spline header, so a rail whose arena goes away mid-grind cannot be read after it is freed.

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "physout/PhysOutTuning.h"
#include "physstates_base/PhysicsState.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class GrindJumper;

// physics_grinds, the grind states' part.
struct GrindStateTuning {
    float mHeadTrackLeadTime;               // s of velocity added to the grind point for the head target
    TuningCurve<4> mAlignmentNormalGraph;   // alignment scale by grind normal . the rail's upmost normal
    TuningCurve<4> mExitLeanAssistGraph;    // exit-lean push factor by the exit tilt (degrees)
};
const GrindStateTuning& DefaultGrindStateTuning();
// physics_grinds "default" when the vault has it, our values for what it lacks.
GrindStateTuning GrindStateTuningFromAttributes();

class PhysState_Grind_Common : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr int32_t kSlowExitAfterFrames = 60;  // a grind held longer ends when slow
    static constexpr float kSlowExitSpeed = 0.15f;       // m/s
    static constexpr int32_t kStuckExitFrames = 35;      // involuntary-exit steps before the wipeout
    static constexpr float kCrouchScale = 0.4f;
    static constexpr float kReckoningBlendLeaning = 0.9f;  // while the exit lean tilts the board
    static constexpr float kReckoningBlend = 0.7f;
    static constexpr float kEnterAngularDamping = 0.06f;
    static constexpr float kFrictionScale = 0.48f;
    static constexpr float kMinSlidingSpeed = 0.001f;     // m/s: slower slides feel no friction
    static constexpr float kCurbFrictionFactor = 1.9f;
    static constexpr float kAlignmentDamping = 0.133f;    // share of the stiffness damping the closing speed
    static constexpr float kCopingAssistance = 120.0f;    // N upwards
    static constexpr float kPinForce = 40.0f;             // N
    static constexpr float kExitLeanForce = 65.0f;        // N
    static constexpr float kWheelSpinDrag = 0.5f;
    static constexpr float kTruckControlCompensation = 600.0f;
    static constexpr float kOrientationSlerp = 0.1f;
    static constexpr float kNoiseAngle = 0.06f;           // rad at full noise and speed
    static constexpr float kNoise = 0.09f;                // the noisy kinds' amount
    static constexpr float kControlGain = 0.68f;          // rad per unit of truck control
    static constexpr float kExitNudgeUp = 125.0f;         // N per unit of the normal's height
    static constexpr float kDefaultVerticalJump = 2.5f;   // m/s

    PhysState_Grind_Common(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                           Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                           GrindJumper* grindJumper);

    // Tuning fixed for tools and tests; otherwise the vault's is read each step.
    void UseTuning(const GrindStateTuning& tuning);

    void Update() override;
    void Enter() override;
    void Exit() override;
    const char* GetTypeString() const override { return GetTypeString(mGrindSubstate); }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog& log) const override;

    virtual bool UserTriggeredExit() const;
    virtual float GetGeometrySideJumpScalar() const = 0;
    virtual float GetVerticalJump() const { return kDefaultVerticalJump; }
    virtual void Update_Contact() = 0;
    virtual void Update_InvoluntaryExit() = 0;
    virtual const char* GetTypeString(eGrindSubstate substate) const = 0;  // null for no named substate

    bool ShouldExit() const;

    // The contact pieces. Each applies its force to the deck and returns it (zero when none).
    Vec3 ApplyFriction(float thinRail, float fatRail, float ledge);
    Vec3 ApplyAlignment(float stiffness, float along, float below);
    Vec3 ApplyCopingAssistance();
    Vec3 ApplyPinForce();
    Vec3 ApplyExitLean();
    Vec3 ApplyTruckControlCompensation();
    // The involuntary exit's push off the rail, only while the velocity along it is below the limit.
    Vec3 ApplyExitNudge(float force, float speedLimit, bool addUp, bool sideways, float upScale);
    void UpdateWheelSpin();
    void ClearWheelSpin();
    // The frame turned by the truck controls: left-right about the grind normal, up-down about the
    // frame's right axis.
    Mat CalcOrientationControlResult(const Mat& frame, float leftRight, float gainLR, float upDown, float gainUD) const;
    // Slerps the board toward the target's axes, adds the noise, and sets the result as the
    // board's target orientation; returns what it set.
    Mat Reorient(const Mat& target, float noise);

    static float FrictionMaterialFactor(tPhysicsSurfaceType type);

    eGrindSubstate GetGrindSubstate() const { return mGrindSubstate; }
    int32_t GetFramesInGrind() const { return mFramesInGrind; }
    int32_t GetInvExitFrames() const { return mInvExitFrames; }
    float GetCrouch() const { return mCrouch; }
    bool AlreadyJumped() const { return mAlreadyJumped; }
    bool JumpedThisFrame() const { return mJumpedThisFrame; }
    bool IsLeavingGrind() const { return mLeavingGrind; }
    const Vec3& GetJumpVel() const { return mJumpVel; }
    const Vec3& GetGrindDir() const { return mGrindDir; }
    const Vec3& GetGrindNormal() const { return mGrindNormal; }
    const Vec3& GetGrindSkew() const { return mGrindSkew; }
    const Mat& GetPrecontactTargetOrientation() const { return mPrecontactTargetOrientation; }
    const GrindStateTuning& GetStepTuning() const { return mStepTuning; }

protected:
    const GrindInvestigation& Investigation() const;
    Vec3 DeckPosition() const;
    Vec3 Velocity() const;
    void Apply(const Vec3& force);
    void UpdateSubstate();
    Vec3 ApplyJump();
    // The grind skew pointing from `from` toward `to`.
    Vec3 SkewToward(const Vec3& from, const Vec3& to) const;

    Vec3 mGrindDir{1.0f, 0.0f, 0.0f};
    Vec3 mGrindNormal{0.0f, 1.0f, 0.0f};
    Vec3 mGrindSkew{0.0f, 0.0f, 1.0f};
    bool mLeavingGrind = false;  // nothing sets it; cleared and published
    eGrindSubstate mGrindSubstate = GRIND_SUBSTATE_INVALID;
    Mat mPrecontactTargetOrientation;
    bool mAlreadyJumped = false;
    bool mJumpedThisFrame = false;
    int32_t mFramesInGrind = 0;
    int32_t mInvExitFrames = 0;
    float mCrouch = 0.0f;
    GrindJumper* mGrindJumper;
    Vec3 mJumpVel{0.0f, 0.0f, 0.0f};
    bool mHasFixedTuning = false;
    GrindStateTuning mFixedTuning;
    GrindStateTuning mStepTuning;
};

}  // namespace Vyk::Physics
