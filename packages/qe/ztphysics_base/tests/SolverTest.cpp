// The constraint solver's contacts, joints and drives, seen through one simulation step.

#include <gtest/gtest.h>

#include <cmath>

#include "qestasissolver/StasisSolver.h"
#include "ztphysics_base/tests/PhysicsTestSupport.h"

namespace {

using namespace zt::physics;
using physicstest::At;
using physicstest::World;
using zt::math::fpu::Dot;
using zt::math::fpu::Magnitude;

constexpr float kDt = 1.0f / 60;

Vector3 WorldPoint(const RigidBody* b, const Vector3& p) { return zt::math::fpu::TransformPoint(p, b->GetTransform()); }
Vector3 PointVelocity(const RigidBody* b, const Vector3& worldPoint) {
    return b->mVel + zt::math::fpu::Cross(b->mOmega, worldPoint - b->mCom);
}

// Two bodies without gravity: the parent at the origin, the child one unit along x.
struct Pair {
    World w{4, 2, 2, 8};
    Inertia in;
    RigidBody* parent;
    RigidBody* child;
    Pair() {
        w.sim->m_Gravity = Vector3(0, 0, 0);
        parent = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), &in, ACTIVE_BODY);
        child = w.sim->AddRigidBody(At(Vector3(1, 0, 0)), &in, ACTIVE_BODY);
    }
};

TEST(Solver, GuardedEstimates) {
    EXPECT_EQ(Qe::StasisSolver::GuardedReciprocal(0.0f), 0.0f);
    EXPECT_NEAR(Qe::StasisSolver::GuardedReciprocal(3.0f), 1.0f / 3, 1e-6f);
    EXPECT_EQ(Qe::StasisSolver::GuardedRSqrt(0.0f), 0.0f);
    EXPECT_EQ(Qe::StasisSolver::GuardedRSqrt(-2.0f), -2.0f);
    EXPECT_NEAR(Qe::StasisSolver::GuardedRSqrt(4.0f), 0.5f, 1e-6f);
}

TEST(Solver, FrictionlessContactSlidesAndReleasedContactLetsGo) {
    World w(4, 0, 0, 8);
    w.sim->m_SpyFlag = SPY_CONTACTS;
    const auto ground = physicstest::BoxShape(Vector3(5, 0.5f, 5)), box = physicstest::BoxShape(Vector3(0.5f, 0.5f, 0.5f));
    Inertia in;
    RigidBody* g = w.sim->AddRigidBody(At(Vector3(0, -0.5f, 0)), nullptr, STATIC_BODY);
    RigidBody* b = w.sim->AddRigidBody(At(Vector3(0, 0.5f, 0)), &in, ACTIVE_BODY);
    b->mVel = Vector3(2, 0, 0);
    for (int i = 0; i < 5; ++i) {
        w.sim->m_CT_Count = 0;
        ASSERT_GT(physicstest::AddContacts(*w.sim, b, box, g, ground, 0.0f, 0.0f), 0u);
        ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
        ASSERT_GT(w.sim->m_CS_Count, 0u);
        for (uint32_t s = 0; s < w.sim->m_CS_Count; ++s) {
            const ContactSpy* spy = w.sim->GetContactSpy(s);
            // Nothing beyond rounding off the normal, which is not exactly vertical.
            EXPECT_LT(Magnitude(spy->mFric), 1e-6f * Magnitude(spy->mNimp));
        }
    }
    EXPECT_NEAR(b->mVel.x, 2.0f, 1e-4f);

    // Leaving the floor: the normal impulse would pull, so the contact lets go entirely and the
    // body moves exactly as a twin without contacts.
    World free(4, 0, 0, 8);
    RigidBody* twin = free.sim->AddRigidBody(At(Vector3(0, 0.5f + 0.01f, 0)), &in, ACTIVE_BODY);
    b->SetTransform(At(Vector3(0, 0.5f + 0.01f, 0)));
    b->mVel = twin->mVel = Vector3(0, 5, 0);
    b->mOmega = Vector3(0, 0, 0);
    w.sim->m_CT_Count = 0;
    ASSERT_GT(physicstest::AddContacts(*w.sim, b, box, g, ground), 0u);
    ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
    ASSERT_TRUE(free.sim->SimulationUpdate(kDt));
    EXPECT_EQ(b->mCom.y, twin->mCom.y);
    EXPECT_EQ(b->mVel.y, twin->mVel.y);
    EXPECT_EQ(w.sim->m_CS_Count, 0u);  // no normal force: no spy
    for (uint32_t l = 0; l < w.sim->m_stasisContactImpulseIterator.Lanes(); ++l)
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(w.sim->m_stasisContactImpulseIterator.F(l, k), 0.0f);
}

TEST(Solver, PaddingLaneChangesNothing) {
    World w(2, 0, 0, 4);
    Inertia in;
    RigidBody* b = w.sim->AddRigidBody(At(Vector3(0, 1, 0)), &in, ACTIVE_BODY);
    Contact* c = w.sim->GetFreeContactBatch(1);
    c->GenerateFromCollision(b, b, Vector3(0, 0.5f, 0), Vector3(0, 0.4f, 0), Vector3(0, 1, 0), 0.5f, 0.3f, 0, 0);
    Simulation& s = *w.sim;
    s.m_TimeStep = kDt;
    s.PopulateBodyIterators();
    s.PopulateContactIterators();
    s.m_stasisContactSchedulingIterator.Clear();
    s.m_stasisContactSchedulingIterator.Flush();
    const uint32_t padding[3] = {0, 0, 0};
    s.m_stasisContactSchedulingIterator.Push(padding);
    s.m_stasisContactSchedulingIterator.Flush();
    s.ContactBatchBuild();
    ASSERT_EQ(s.m_stasisContactConstraintIterator.Lanes(), 2u);
    for (uint32_t l = 0; l < 2; ++l) {
        EXPECT_EQ(s.m_stasisContactConstraintIterator.F(l, lane::kCMA), 0.0f);
        EXPECT_EQ(s.m_stasisContactConstraintIterator.F(l, lane::kCMB), 0.0f);
        for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(s.m_stasisContactConstraintIterator.F(l, lane::kW + k), 0.0f);
    }
    s.Anubis_Pipeline();
    for (uint32_t l = 0; l < s.m_stasisDisplacementIterator.Lanes(); ++l)
        for (uint32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(s.m_stasisDisplacementIterator.F(l, k), 0.0f);
            EXPECT_EQ(s.m_stasisCorrectionIterator.F(l, k), 0.0f);
        }
}

TEST(Solver, LockedJointRemovesAllRelativeMotion) {
    Pair p;
    JointFrames frames;
    frames.mPosA = Vector3(-0.5f, 0, 0);  // the midpoint, from each side
    frames.mPosB = Vector3(0.5f, 0, 0);
    JointLimits limits;  // locked swing and twist, no linear room
    ASSERT_NE(p.w.sim->AddJoint(p.parent, p.child, &frames, &limits), nullptr);
    p.child->mVel = Vector3(0.3f, 1.0f, -0.5f);
    p.child->mOmega = Vector3(0.2f, -0.4f, 0.7f);
    p.w.sim->m_MaxIteration = 50;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.w.sim->SimulationUpdate(kDt));
    const Vector3 a = WorldPoint(p.child, frames.mPosA), b = WorldPoint(p.parent, frames.mPosB);
    EXPECT_LT(Magnitude(a - b), 1e-4f);
    EXPECT_LT(Magnitude(p.child->mOmega - p.parent->mOmega), 1e-2f);
    EXPECT_LT(Magnitude(PointVelocity(p.child, a) - PointVelocity(p.parent, b)), 1e-2f);
    EXPECT_LT(1.0f - std::fabs(Dot(p.child->mQuat, p.parent->mQuat)), 1e-6f);
}

// Limited joints between a fixed parent and a spinning child at one pivot: the limited angle
// stays inside its limit (a little slack for one step's overshoot), the locked ones stay shut.
TEST(Solver, JointAngleLimitsHold) {
    struct Case {
        const char* what;
        SwingType swing;
        TwistType twist;
        Vector3 omega;
        int axis;  // the child axis whose angle to the parent's is limited: 0 x (swing), 1 y (twist)
        int locked;  // a child axis that must stay with the parent's, or -1
    };
    const Case cases[] = {
        {"hinge", SWING_HINGE, TWIST_LOCKED, Vector3(0, 3, 0), 0, 1},
        {"cone", SWING_CONE, TWIST_FREE, Vector3(0, 2, 1.5f), 0, -1},
        {"arc", SWING_LOCKED, TWIST_ARC, Vector3(2, 0, 0), 1, 0},
    };
    constexpr float kLimit = 0.4f;
    for (const Case& c : cases) {
        World w(4, 1, 0, 4);
        w.sim->m_Gravity = Vector3(0, 0, 0);
        w.sim->m_MaxIteration = 30;
        Inertia in;
        RigidBody* parent = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
        RigidBody* child = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), &in, ACTIVE_BODY);
        JointFrames frames;
        JointLimits limits;
        limits.mSwingf = c.swing, limits.mTwistf = c.twist;
        limits.SetSwingAngle(kLimit), limits.SetTwistAngle(kLimit);
        limits.mVswing = limits.mVtwist = 20.0f;
        ASSERT_NE(w.sim->AddJoint(parent, child, &frames, &limits), nullptr);
        child->mOmega = c.omega;
        float widest = 0, loosest = 1;
        for (int i = 0; i < 90; ++i) {
            ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
            const Vector3 axes[2] = {child->mRi, child->mUp};
            widest = std::max(widest, std::acos(std::min(1.0f, axes[c.axis].x * (c.axis == 0) + axes[c.axis].y * (c.axis == 1))));
            if (c.locked >= 0) loosest = std::min(loosest, c.locked == 0 ? child->mRi.x : child->mUp.y);
        }
        EXPECT_LT(widest, kLimit + 0.05f) << c.what;
        EXPECT_GT(widest, kLimit - 0.05f) << c.what;  // it did swing out to the limit
        if (c.locked >= 0) {
            EXPECT_GT(loosest, 0.999f) << c.what;
        }
    }
}

TEST(Solver, FreeJointWithZeroSpeedCapsKeepsItsAngle) {
    Pair p;
    JointFrames frames;
    frames.mPosA = Vector3(-0.5f, 0, 0);
    frames.mPosB = Vector3(0.5f, 0, 0);
    JointLimits limits;
    limits.mSwingf = SWING_FREE, limits.mTwistf = TWIST_FREE;  // speed caps stay 0
    ASSERT_NE(p.w.sim->AddJoint(p.parent, p.child, &frames, &limits), nullptr);
    p.child->mOmega = Vector3(1.0f, 0.5f, -0.8f);
    p.w.sim->m_MaxIteration = 50;
    const Quaternion before = zt::math::fpu::Mult(zt::math::fpu::Conj(p.parent->mQuat), p.child->mQuat);
    ASSERT_TRUE(p.w.sim->SimulationUpdate(kDt));
    const Quaternion after = zt::math::fpu::Mult(zt::math::fpu::Conj(p.parent->mQuat), p.child->mQuat);
    EXPECT_LT(1.0f - std::fabs(Dot(before, after)), 1e-6f);
    // With room to turn, the same joint lets the child spin on.
    Pair q;
    limits.mVswing = limits.mVtwist = 100.0f;
    q.w.sim->AddJoint(q.parent, q.child, &frames, &limits);
    q.child->mOmega = Vector3(1.0f, 0.5f, -0.8f);
    ASSERT_TRUE(q.w.sim->SimulationUpdate(kDt));
    EXPECT_GT(Magnitude(q.child->mOmega - q.parent->mOmega), 0.5f);
}

TEST(Solver, NoDriveDoesNothingUnlessItDamps) {
    DriveFrames frames;
    DriveDynamics none;  // NO_DRIVE, no damping
    Pair p, twin;
    ASSERT_NE(p.w.sim->AddDrive(p.parent, p.child, &frames, &none), nullptr);
    for (Pair* x : {&p, &twin}) x->child->mVel = Vector3(0, 2, 0), x->child->mOmega = Vector3(0, 0, 1);
    ASSERT_TRUE(p.w.sim->SimulationUpdate(kDt));
    ASSERT_TRUE(twin.w.sim->SimulationUpdate(kDt));
    EXPECT_EQ(p.child->mCom.y, twin.child->mCom.y);
    EXPECT_EQ(p.child->mOmega.z, twin.child->mOmega.z);
    EXPECT_EQ(p.parent->mVel.y, 0.0f);

    // A pure damper: relative motion drops, the frames' offset stays uncorrected.
    DriveDynamics damper;
    damper.mLinear.mDamping = 600.0f, damper.mLinear.mStrength = 1e6f;
    Pair d;
    d.w.sim->AddDrive(d.parent, d.child, &frames, &damper);
    d.child->mVel = Vector3(0, 2, 0);
    ASSERT_TRUE(d.w.sim->SimulationUpdate(kDt));
    EXPECT_LT(std::fabs(d.child->mVel.y - d.parent->mVel.y), 0.5f);
    EXPECT_NEAR(d.child->mVel.y + d.parent->mVel.y, 2.0f, 1e-3f);  // momentum kept
}

TEST(Solver, HardDriveWithoutSpringCancelsMotionButNotError) {
    DriveFrames frames;  // both frames at their bodies' origins: a one-unit error along x
    DriveDynamics hard;
    hard.mLinear.InitializeHard(0.0f, 0.0f, 1e6f);
    hard.mAngular.InitializeHard(0.0f, 0.0f, 1e6f);
    Pair p;
    p.w.sim->AddDrive(p.parent, p.child, &frames, &hard);
    p.child->mVel = Vector3(0, 3, 0);
    p.w.sim->m_MaxIteration = 50;
    ASSERT_TRUE(p.w.sim->SimulationUpdate(kDt));
    EXPECT_LT(Magnitude(p.child->mVel - p.parent->mVel), 1e-2f);
    EXPECT_NEAR(Magnitude(p.child->mCom - p.parent->mCom), 1.0f, 1e-3f);
    // A strength of 0 holds nothing back.
    Pair weak;
    hard.mLinear.mStrength = hard.mAngular.mStrength = 0.0f;
    weak.w.sim->AddDrive(weak.parent, weak.child, &frames, &hard);
    weak.child->mVel = Vector3(0, 3, 0);
    ASSERT_TRUE(weak.w.sim->SimulationUpdate(kDt));
    EXPECT_NEAR(weak.child->mVel.y, 3.0f, 1e-5f);
}

TEST(Solver, DriveErrorOfHalfATurnGivesAZeroRow) {
    Pair p;
    DriveFrames frames;
    frames.SetChildFrame(At(Vector3(0, 0, 0), zt::math::fpu::QuaternionFromAxisRotationAngle(Vector3(1, 0, 0), 3.14159265f)));
    frames.mQuatA = Quaternion(1, 0, 0, 0);  // exactly half a turn about x
    DriveDynamics soft;
    soft.mAngular.InitializeSoft(100.0f, 1.0f, 1e6f);
    p.w.sim->AddDrive(p.parent, p.child, &frames, &soft);
    Simulation& s = *p.w.sim;
    s.m_TimeStep = kDt;
    s.PopulateBodyIterators();
    s.PopulateDriveIterators();
    ASSERT_TRUE(s.ScheduleDrives());
    s.DriveBatchBuild();
    const auto& c = s.m_stasisDriveConstraintIterator;
    EXPECT_EQ(c.F(0, lane::kDMass + 0), 0.0f);
    for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(c.F(0, lane::kDAng + 3 * r), 0.0f);  // first column: the x row's axis
    EXPECT_GT(c.F(0, lane::kDMass + 1), 0.0f);
}

}  // namespace
