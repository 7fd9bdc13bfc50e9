// The rigid-body records, the inertia utilities and assemblies.

#include <gtest/gtest.h>

#include <cmath>

#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"
#include "ztphysics_base/physics/InertiaUtil.h"
#include "ztphysics_base/tests/PhysicsTestSupport.h"

namespace {

using namespace zt::physics;
using physicstest::At;
using physicstest::World;

void ExpectVec(const Vector3& v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(RigidBodyRecords, InertiaMaterialsAndTangents) {
    Inertia in;
    in.SetInverseInertia(Vector3(4, 2, 8));
    EXPECT_EQ(in.mSpherical, 0.5f);

    Material m;
    CombineMaterials(m, Material(0.5f, 0.3f, 0.4f), Material(0.2f, 0.6f, 0.1f));
    EXPECT_EQ(m.m_mus, 0.5f);
    EXPECT_EQ(m.m_mud, 0.6f);
    EXPECT_EQ(m.m_res, 0.1f);

    World w(2, 0, 0, 4);
    Inertia unit;
    RigidBody* a = w.sim->AddRigidBody(At(Vector3(0, 1, 0)), &unit, ACTIVE_BODY);
    RigidBody* b = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
    Contact c;
    // At rest the tangents come from the normal alone.
    c.GenerateFromCollision(a, b, Vector3(0, 0.5f, 0), Vector3(0, 0.5f, 0), Vector3(0, 1, 0));
    ExpectVec(c.mUp, 0, 0, 1);
    ExpectVec(c.mAt, 1, 0, 0);
    // Sliding along +x: the second tangent follows the relative velocity of B's point.
    a->mVel = Vector3(-2, 0, 0);
    c.GenerateFromCollision(a, b, Vector3(0, 0.5f, 0), Vector3(0, 0.5f, 0), Vector3(0, 1, 0));
    ExpectVec(c.mVel, 2, 0, 0);
    ExpectVec(c.mAt, 1, 0, 0);
    ExpectVec(c.mUp, 0, 0, 1);
}

TEST(RigidBodyRecords, ForcesAreAccelerations) {
    World w(2, 0, 0, 4);
    Inertia in;
    in.mInvMass = 0.5f;
    in.SetInverseInertia(Vector3(1, 2, 3));
    const Quaternion q = zt::math::fpu::QuaternionFromAxisRotationAngle(Vector3(0, 0, 1), 1.5707964f);
    RigidBody* b = w.sim->AddRigidBody(At(Vector3(1, 2, 3), q), &in, ACTIVE_BODY);
    b->mForce = b->mTorque = Vector3(0, 0, 0);
    // Through the centre of mass: no angular acceleration.
    b->AddLocalForce(Vector3(0, 4, 0), WORLD_SPACE, Vector3(0, 2, 0), WORLD_SPACE);
    ExpectVec(b->mForce, 0, 2, 0);
    ExpectVec(b->mTorque, 0, 0, 0);
    // Body x is world y after a quarter turn about z.
    b->AddForce(Vector3(2, 0, 0), BODY_SPACE);
    ExpectVec(b->mForce, 0, 3, 0, 1e-5f);
    // Torque about world x is torque about body -y: moment 2 there.
    b->AddTorque(Vector3(1, 0, 0), WORLD_SPACE);
    ExpectVec(b->mTorque, 2, 0, 0, 1e-5f);
    const Matrix33 W = b->GetWorldSpaceInverseInertia();
    ExpectVec(W.xAxis, 2, 0, 0, 1e-5f);
    ExpectVec(W.yAxis, 0, 1, 0, 1e-5f);
    ExpectVec(W.zAxis, 0, 0, 3, 1e-5f);
    b->ResetForces();
    ExpectVec(b->mForce, 0, -9.8f, 0);
}

TEST(RigidBodyRecords, PartsAndStaticParts) {
    World w(2, 0, 0, 4);
    Inertia in;
    alignas(16) unsigned char memory[sizeof(Part)];
    Part* p = Part::Initialize(memory, &in, nullptr, nullptr, true);
    const Matrix44Affine offset = At(Vector3(0, 1, 0));
    p->m_inverseBodyLTM = &offset;
    const Matrix44Affine t = At(Vector3(5, 0, 0));
    p->SetTransform(t);
    EXPECT_EQ(p->GetTransform(), t);  // no body: the stored transform, whatever the offset
    ASSERT_TRUE(p->AddToSimulation(*w.sim, ACTIVE_BODY));
    EXPECT_EQ(p->m_body->mState, STATIC_BODY);
    EXPECT_EQ(p->m_body->mInertia, nullptr);
    ExpectVec(p->m_body->mCom, 5, -1, 0);  // the body sits one unit below the part
    ExpectVec(p->GetTransform().wAxis, 5, 0, 0);
    p->RemoveFromSimulation(*w.sim);
    EXPECT_EQ(p->m_body, nullptr);
    EXPECT_EQ(w.sim->m_FreeRB_Count, 2u);
}

TEST(InertiaUtilities, ClosedFormsAndMassProperties) {
    using zt::collision::Volume;
    alignas(16) unsigned char memory[sizeof(PartDefinition)];
    auto mass = [&](Volume* v, float m, float density, float* volume) {
        PartDefinition* d = PartDefinition::Initialize(memory, v);
        const bool ok = ComputeMassProperties(*d, m, density, volume);
        return std::make_pair(ok, d);
    };
    Volume sphere(zt::collision::VOLUMETYPESPHERE);
    sphere.radius = 2.0f;
    float volume = 0;
    auto [ok, d] = mass(&sphere, 10.0f, 0.0f, &volume);
    EXPECT_TRUE(ok);
    ExpectVec(d->m_inertia.mInvTens, 1.0f / 16, 1.0f / 16, 1.0f / 16);
    EXPECT_FLOAT_EQ(d->m_inertia.mInvMass, 0.1f);
    EXPECT_NEAR(volume, 33.51f, 0.01f);
    EXPECT_EQ(d->m_hasInverseBodyLTM, 0u);

    Vector3 capsule, ball;
    EXPECT_FLOAT_EQ(ComputeCapsuleInertia(capsule, 2.0f, 0.0f), ComputeSphereInertia(ball, 2.0f));
    ExpectVec(capsule, ball.x, ball.y, ball.z);

    // A flat box keeps 5% of its largest extent as thickness.
    Vector3 thin;
    const float v = ComputeFatBoxInertia(thin, 1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(v, 8.0f * 0.05f);
    EXPECT_GT(thin.x, 0.0f);

    // No volume: the unit cube's moments scaled by the mass, and false.
    auto [none, dn] = mass(nullptr, 2.0f, 0.0f, &volume);
    EXPECT_FALSE(none);
    ExpectVec(dn->m_inertia.mInvTens, 3, 3, 3, 1e-5f);
    EXPECT_EQ(volume, 1.0f);

    // Mass 0 with density 1000 on a unit cube: 1000.
    Volume cube(zt::collision::VOLUMETYPEBOX);
    cube.boxData.hx = cube.boxData.hy = cube.boxData.hz = 0.5f;
    auto [cubeOk, dc] = mass(&cube, 0.0f, 1000.0f, &volume);
    EXPECT_TRUE(cubeOk);
    EXPECT_FLOAT_EQ(1.0f / dc->m_inertia.mInvMass, 1000.0f);

    // An offset box: the part's pose in its body is the inverse of the volume's frame.
    cube.SetTransform(At(Vector3(0, 0, 3)));
    auto [offOk, doff] = mass(&cube, 1.0f, 0.0f, nullptr);
    EXPECT_TRUE(offOk);
    ExpectVec(doff->m_inverseBodyLTM.wAxis, 0, 0, -3);
}

TEST(InertiaUtilities, IntegralsDiagonaliseBackToTheirMoments) {
    Matrix44 J;
    ConstructIntegral(J, Vector3(1, 2, 3), 2.0f);
    const Matrix44Affine frame =
        At(Vector3(1, -2, 0.5f), zt::math::fpu::QuaternionFromAxisRotationAngle(Vector3(0.6f, 0, 0.8f), 0.7f));
    TransformIntegral(J, &frame);
    Matrix44Affine out;
    Vector3 moments;
    EXPECT_FLOAT_EQ(DiagonaliseVolumeIntegral(J, out, moments), 2.0f);
    ExpectVec(out.wAxis, 1, -2, 0.5f, 1e-4f);
    float m[3] = {moments.x, moments.y, moments.z};
    std::sort(m, m + 3);
    EXPECT_NEAR(m[0], 1, 1e-3f);
    EXPECT_NEAR(m[1], 2, 1e-3f);
    EXPECT_NEAR(m[2], 3, 1e-3f);
    // A diagonal matrix needs no sweep.
    float a[3][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, v[3][3];
    EXPECT_EQ(JacobiRowCyclic(a, v, 10, 1e-12f), 10);
    float s, c;
    sym_schur2(a, 0, 1, c, s);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(s, 0.0f);
}

// An assembly of five parts in a chain: four joints, five drives.
struct Chain {
    physicstest::Block defMemory, memory[2];
    AssemblyDefinition* def;
    Inertia dummy;
    Chain() {
        defMemory = physicstest::AlignedBlock(AssemblyDefinition::GetResourceDescriptor(5, 4, 5).GetSize());
        def = AssemblyDefinition::Initialize(defMemory.get(), 5, 4, 5);
        for (uint32_t i = 0; i < 4; ++i) {
            def->m_jointParts[i] = {int32_t(i), int32_t(i + 1)};
            new (&def->m_jointLimits[i]) JointLimits();
            new (&def->m_jointFrames[i]) JointFrames();
        }
        for (uint32_t i = 0; i < 5; ++i) {
            def->m_driveParts[i] = {int32_t(i % 4), int32_t(i % 4 + 1)};
            new (&def->m_driveDynamics[i]) DriveDynamics();
            new (&def->m_driveFrames[i]) DriveFrames();
            def->m_driveDynamics[i].mLinear.InitializeSoft(float(i), 0, 1);
        }
    }
    Assembly* Make(int k) {
        memory[k] = physicstest::AlignedBlock(Assembly::GetResourceDescriptor(*def).GetSize());
        return Assembly::Initialize(memory[k].get(), *def);
    }
};

TEST(Assemblies, FailingOnTheThirdDriveLeavesNothingBehind) {
    Chain chain;
    Assembly* a = chain.Make(0);
    ASSERT_NE(a, nullptr);
    World w(8, 4, 2, 4);
    ASSERT_FALSE(a->AddToSimulation(*w.sim, ACTIVE_BODY));
    EXPECT_EQ(w.sim->m_FreeRB_Count, 8u);
    EXPECT_EQ(w.sim->m_FreeJT_Count, 4u);
    EXPECT_EQ(w.sim->m_FreeDR_Count, 2u);
    EXPECT_EQ(w.sim->m_ActiveRB_Count + w.sim->m_ActiveJT_Count + w.sim->m_ActiveDR_Count, 0u);
    for (uint32_t i = 0; i < a->m_numParts; ++i) EXPECT_EQ(a->m_partList[i].m_body, nullptr);
    for (uint32_t i = 0; i < a->m_numJoints; ++i) EXPECT_EQ(a->m_jointList[i].m_joint, nullptr);
    for (uint32_t i = 0; i < a->m_numDrives; ++i) EXPECT_EQ(a->m_driveList[i].m_drive, nullptr);

    // With room for everything it goes in whole and comes out whole.
    World roomy(8, 4, 5, 4);
    ASSERT_TRUE(a->AddToSimulation(*roomy.sim, ACTIVE_BODY));
    EXPECT_EQ(roomy.sim->m_ActiveRB_Count, 5u);
    EXPECT_EQ(roomy.sim->m_ActiveJT_Count, 4u);
    EXPECT_EQ(roomy.sim->m_ActiveDR_Count, 5u);
    EXPECT_EQ(a->m_jointList[0].m_joint->m_bodyB, a->m_partList[0].m_body);  // parent first
    a->RemoveFromSimulation(*roomy.sim);
    EXPECT_EQ(roomy.sim->m_FreeRB_Count + roomy.sim->m_FreeJT_Count + roomy.sim->m_FreeDR_Count, 17u);
}

TEST(Assemblies, ShareJointDataButNotDriveData) {
    Chain chain;
    Assembly* a = chain.Make(0);
    Assembly* b = chain.Make(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->m_jointList[2].m_limits, b->m_jointList[2].m_limits);
    EXPECT_EQ(a->m_jointList[2].m_frames, &chain.def->m_jointFrames[2]);
    EXPECT_NE(&a->m_driveList[3].m_dynamics, &b->m_driveList[3].m_dynamics);
    EXPECT_EQ(a->m_driveList[3].m_dynamics.mLinear.mSpring, 3.0f);
    EXPECT_EQ(a->m_worldIndex, 0xffffu);
    EXPECT_EQ(a->m_driveList[4].m_parent, &a->m_partList[0]);
}

TEST(Assemblies, UnsetOrOutOfRangePairsAreRefused) {
    for (PartPair bad : {PartPair{-1, -1}, PartPair{0, 5}, PartPair{-2, 1}}) {
        Chain chain;
        chain.def->m_driveParts[1] = bad;
        EXPECT_EQ(chain.Make(0), nullptr);
        Chain joints;
        joints.def->m_jointParts[3] = bad;
        EXPECT_EQ(joints.Make(0), nullptr);
    }
    // Parts only: bodies come and go, nothing else.
    physicstest::Block m = physicstest::AlignedBlock(AssemblyDefinition::GetResourceDescriptor(3, 0, 0).GetSize());
    AssemblyDefinition* d = AssemblyDefinition::Initialize(m.get(), 3, 0, 0);
    physicstest::Block am = physicstest::AlignedBlock(Assembly::GetResourceDescriptor(*d).GetSize());
    Assembly* a = Assembly::Initialize(am.get(), *d);
    ASSERT_NE(a, nullptr);
    World w(4, 1, 1, 4);
    ASSERT_TRUE(a->AddToSimulation(*w.sim, FROZEN_BODY));
    EXPECT_EQ(w.sim->m_FrozenRB_Count, 3u);
    a->Activate();
    EXPECT_EQ(w.sim->m_ActiveRB_Count, 3u);
    EXPECT_EQ(a->m_partList[1].m_body->mCool, 0u);
    a->RemoveFromSimulation(*w.sim);
    EXPECT_EQ(w.sim->m_FreeRB_Count, 4u);
}

}  // namespace
