#pragma once
// Two of the records a skater's physics exchanges each step: the commands of a path-following
// controller, and what the physics hands back to the animation side.

#include "physdata/Trajectory.h"
#include "ztcore/FastString.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class PhysOut;

// An impulse from the living world (traffic, pedestrians).
struct ExternalPlayerImpulse {
    zt::math::fpu::Vector3Template<float> mDirection;
};

// The transform an outside request resets the player to.
struct ExternalPlayerReset {
    zt::math::fpu::Matrix44AffineTemplate<float> mTransform;
};

// A jump that a ground state asks the board to perform.
struct SkateboardJumpInfo {
    zt::math::fpu::Vector3Template<float> mNewVelocity{0.0f, 0.0f, 0.0f};
    float mCentreOfMassHeight = 0.0f;
    bool mDoJump = false;
};

// Carried in the animation's record and copied into the processed input; the controller keeps the
// last valid one.
struct AIPhysicsInput {
    AIPhysicsInput() { Reset(); }
    void Reset();  // the seven flags only: the path's transform, velocity and trajectory stay

    zt::math::fpu::Matrix44AffineTemplate<float> mDesiredDeckTransform =
        zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    zt::math::fpu::Vector3Template<float> mDesiredDeckVelocity{0.0f, 0.0f, 0.0f};
    tTrajectory mTrajectory;
    zt::math::fpu::Vector3Template<float> mTrajectoryOffset{0.0f, 0.0f, 0.0f};
    bool mDoAIAdjust;  // the path steers the physics
    bool mDoDeckPosition;
    bool mDoDeckOrientation;
    bool mDoDeckVelocity;
    bool mTrajectoryEntersGrind;
    bool mValidTrajectory;
    bool mLocalWorldLoaded;  // the world around the skater is loaded: normal physics may resume
};

struct AnimOut {
    AnimOut() { Reset(); }
    void Reset();
    // Into the grinds and intents sections. The kick-turn flag is not copied: the intents section's
    // comes from the intents themselves.
    void FillPhysOut(PhysOut* out) const;

    Util::FastString<30> mAnimGrindName;
    bool mGrindFacingForwards;
    bool mNoInputAtt;
    bool mNewAutoPumpAtt;
    bool mIsKickturning;
    bool mIsAnticipating;
};

}  // namespace Vyk::Physics
