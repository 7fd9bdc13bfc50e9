#pragma once
// A board on the skate test level, stepped in the controller's order: the input refreshed from
// the board, PrepareToolkitInput, whatever the test queues (standing in for a physics state),
// UpdatePrePhysics, StoreForceDisplacement, the world step, UpdatePostPhysics and FillPhysOut.

#include <cmath>
#include <functional>
#include <memory>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardMath.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "tools/level/SkateTestLevel.h"

namespace boardtest {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
namespace fpu = zt::math::fpu;
namespace level = corvalo::tools::level;

inline Mat Identity() { return fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
inline Mat At(const Vec3& p) {
    Mat m = Identity();
    m.wAxis = p;
    return m;
}

// Where the wheels' lowest points touch y = 0 under the default tuning.
inline float RestHeight(const SkateboardTuning& t) { return t.mWheels.mWheelRadius - t.mTrucks.mTruckOffsetY; }

// Standing on the kicker's slope, nose up the ramp, about 1 m up it.
inline Mat OnTheKicker(const SkateboardTuning& t) {
    const float a = level::kSkateKickerDegrees * BoardMath::kDegrees;
    const Mat tilt = fpu::Matrix44AffineFromXRotationAngle(-a);
    Mat m = tilt;
    const float along = 1.2f;
    const Vec3 n = tilt.yAxis;
    m.wAxis = Vec3(0.0f, along * std::sin(a), level::kSkateKickerStartZ + along * std::cos(a)) + n * (RestHeight(t) + 0.005f);
    return m;
}

struct BoardRig {
    explicit BoardRig(const SkateboardTuning& tuning = DefaultSkateboardTuning(), const Mat* start = nullptr)
        : reckoning(&input), pumping() {
        input.mTimeDelta = 1.0f / 60.0f;
        input.mGravity = tuning.mGravityY;
        input.mPhysicsCategory = PHYSICS_CATEGORY_GROUND;
        Mat at = start ? *start : world.SpawnTransform();
        if (!start) at.wAxis.y += RestHeight(tuning) + 0.005f;
        input.mDeckTransform = input.mEffectiveTransform = at;
        board = std::make_unique<Skateboard>(nullptr, &world.GetOwner(), world.GetIsland(), &input, &reckoning,
                                             &pumping, at, tuning);
    }

    // The controller's view of the board before the states run.
    void RefreshInput() {
        const SkateboardBody& b = *board->GetSkateboardBody();
        const SkateboardBody::CollisionInfo& c = b.GetCollisionInfo();
        input.mVelocity = board->GetDeckVelocity();
        input.mGroundNormal = c.averageGroundNormal;
        input.mSurfaceVelocity = BoardMath::Without(input.mVelocity, input.mGroundNormal);
        input.mSurfaceSpeed = fpu::Magnitude(input.mSurfaceVelocity);
        input.mZSpeed = fpu::Dot(input.mVelocity, board->GetEffectiveTransform().zAxis);
        input.mDeckSpeed = fpu::Magnitude(input.mVelocity);
        input.mNumWheelsInContact = c.numWheelsInContact;
        input.mIsFrontWheelInContact = c.inContact[0] || c.inContact[1];
        input.mIsBackWheelInContact = c.inContact[2] || c.inContact[3];
        input.mIsDeckInContact = c.inContact[kDeckPart];
        board->PrepareToolkitInput();
    }

    // One step; `state` queues forces between the toolkit input and the world step.
    int Step(const std::function<void(Skateboard&)>& state = {}) {
        RefreshInput();
        if (state) state(*board);
        board->UpdatePrePhysics();
        board->StoreForceDisplacement();
        world.Step();
        const int result = board->UpdatePostPhysics();
        board->FillPhysOut(&out);
        return result;
    }
    void Steps(int n, const std::function<void(Skateboard&)>& state = {}) {
        for (int i = 0; i < n; ++i) Step(state);
    }

    // What a ground state queues to keep the speed model running.
    static void SpeedModel(Skateboard& b) { b.AddSkateboardForce(kSpeedConservationForce, b.UpdateSpeedModel()); }

    SkateboardBody& body() { return *board->GetSkateboardBody(); }
    Vec3 DeckPosition() { return board->GetTransform().wAxis; }
    float Speed() { return fpu::Magnitude(board->GetDeckVelocity()); }

    physicstest::PhysicsTestWorld world;
    ProcessedPhysIn input;
    Reckoning reckoning;
    Pumping pumping;
    PhysOut out;
    std::unique_ptr<Skateboard> board;
};

}  // namespace boardtest
