#include <gtest/gtest.h>

#include <cmath>

#include "physskeleton/testsupport/RagdollTestRig.h"
#include "ztphysics_base/physics/Simulation.h"

namespace {

using namespace Vyk::Physics;
using ragdolltest::Ragdoll;
using P = SkeletonDataBase;
using Params = zt::physics::DriveDynamics::Params;

void ExpectParams(const Params& p, float spring, float damping, float strength, zt::physics::DriveType type) {
    EXPECT_FLOAT_EQ(p.mSpring, spring);
    EXPECT_FLOAT_EQ(p.mDamping, damping);
    EXPECT_FLOAT_EQ(p.mStrength, strength);
    EXPECT_EQ(p.mType, type);
}

TEST(BoneDrives, TheDriveModes) {
    const SkeletonTuning& t = DefaultSkeletonTuning();
    const AnimDriveStrengths& a = t.mAnimDrives[0];
    const auto hard = zt::physics::HARD_DRIVE, soft = zt::physics::SOFT_DRIVE;
    struct Case {
        uint32_t mode;
        float s;
        float angular[3];
        zt::physics::DriveType angularType;
        float linear[3];
        zt::physics::DriveType linearType;
    } cases[] = {
        {EnableDrive_NormalAnimFollow, 0.3f, {a.mAngularSpring * 60, 0, a.mAngularStrength * 3600}, hard,
         {a.mLinearSpring * 60, 0, a.mLinearStrength * 3600}, hard},
        {EnableDrive_StrongAnimFollow, 0.3f, {599.99994f, 0, 35999.996f}, hard, {599.99994f, 0, 35999.996f}, hard},
        {EnableDrive_AngularAnimFollow, 0.8f, {a.mAngularSpring * 60, 0, a.mAngularStrength * 3600}, hard, {0, 0, 0}, hard},
        {EnableDrive_PartialRagdoll, 0.3f, {t.mCollisionSoftDisp * 0.3f, 200, t.mCollisionSoftStrength * 0.3f * 3600}, soft,
         {0, 0, 0}, soft},
        {EnableDrive_FullRagdoll, 0.5f, {t.mRagdollSoftDisp * 0.5f, 200, t.mRagdollSoftStrength * 0.5f * 3600}, soft,
         {0, 0, 0}, soft},
        {EnableDrive_FullRagdoll, 0.8f, {t.mRagdollSoftDisp * 0.8f, 200, t.mRagdollSoftStrength * 0.8f * 3600}, soft,
         {0.5f * t.mRagdollSoftDisp * 0.8f, 200, t.mRagdollSoftStrength * 0.8f * 3600}, soft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " s " << c.s);
        BoneDrives d;
        d.InitAttribs(t);
        d.SetMode(c.mode);
        d.EnableDrive(0, c.s);
        ExpectParams(d.mDDynamics[0].mAngular, c.angular[0], c.angular[1], c.angular[2], c.angularType);
        ExpectParams(d.mDDynamics[0].mLinear, c.linear[0], c.linear[1], c.linear[2], c.linearType);
    }
    // An unknown mode leaves the parameters.
    BoneDrives d;
    d.InitAttribs(t);
    d.SetMode(EnableDrive_StrongAnimFollow);
    d.EnableDrive(1, 1.0f);
    d.SetMode(9);
    d.EnableDrive(1, 0.2f);
    ExpectParams(d.mDDynamics[1].mAngular, 599.99994f, 0, 35999.996f, hard);
    // The hips drive reads the hips collection.
    d.SetMode(EnableDrive_NormalAnimFollow);
    d.EnableDrive(1, 1.0f);
    EXPECT_FLOAT_EQ(d.mDDynamics[1].mAngular.mSpring, t.mAnimDrives[1].mAngularSpring * 60.0f);
}

class SkeletonDrivesTest : public ::testing::Test {
protected:
    physicstest::PhysicsTestWorld world;
};

TEST_F(SkeletonDrivesTest, HookSetters) {
    SkeletonTuning t = DefaultSkeletonTuning();
    Ragdoll ragdoll(world, t);
    SkeletonDrives& drives = *ragdoll.mDrives;
    const float k = t.mHookStiffness, m = t.mHookStrength;
    for (float s : {-0.5f, 0.0f, 0.4f, 1.0f, 3.0f}) {
        SCOPED_TRACE(s);
        const float c = std::clamp(s, 0.0f, 1.0f);
        drives.HookSetLinearSoftHips(s);
        drives.HookSetAngularSoftHips(s);
        ExpectParams(drives.GetHookDynamics(0).mLinear, k * c, 2 * std::sqrt(k) - 0.016f * k, m * c * 3600, zt::physics::SOFT_DRIVE);
        ExpectParams(drives.GetHookDynamics(0).mAngular, k * c, 2 * std::sqrt(k) - 0.016f * k, m * c * 3600, zt::physics::SOFT_DRIVE);
        drives.HookSetLinearHardHips(s);
        drives.HookSetAngularHardHips(s);
        ExpectParams(drives.GetHookDynamics(0).mLinear, 10 * s * 60, 0, 10 * s * 3600, zt::physics::HARD_DRIVE);
        ExpectParams(drives.GetHookDynamics(0).mAngular, 10 * s * 60, 0, 10 * s * 3600, zt::physics::HARD_DRIVE);
    }
    // The board hook keeps its hard parameters.
    ExpectParams(drives.GetHookDynamics(1).mLinear, 599.99994f, 0, 35999.996f, zt::physics::HARD_DRIVE);
    // A negative stiffness counts as none under the root.
    physicstest::PhysicsTestWorld other;
    t.mHookStiffness = -100.0f;
    Ragdoll negative(other, t);
    negative.mDrives->HookSetLinearSoftHips(1.0f);
    EXPECT_FLOAT_EQ(negative.mDrives->GetHookDynamics(0).mLinear.mDamping, 1.6f);
    // The hooks sit where they are put.
    SkelMatrix at = IdentityMatrix();
    at.wAxis = SkelVector3(1, 2, 3);
    drives.HookSetHipsTransform(at);
    EXPECT_EQ(drives.HookGetHipsTransform().wAxis, at.wAxis);
    drives.HookSetSkateboardTransform(at);
    EXPECT_EQ(drives.HookGetSkateboardTransform().wAxis, at.wAxis);
}

TEST_F(SkeletonDrivesTest, FollowingModesByCollisionAndWipeout) {
    Ragdoll ragdoll(world);
    SkeletonDrives& drives = *ragdoll.mDrives;
    SkeletonCollision& collision = ragdoll.mBody->GetCollision();
    const SkeletonTuning& t = DefaultSkeletonTuning();
    // Exactly 1.0 follows normally.
    collision.mDriveStrength = 1.0f;
    drives.Update(ragdoll.mAnimPoses);
    for (int p = 1; p < P::PART_HIPS; ++p) {
        EXPECT_EQ(drives.GetBoneDrives(p).mDriveFlags, uint32_t(EnableDrive_NormalAnimFollow)) << p;
        EXPECT_FLOAT_EQ(drives.GetBoneDrives(p).mDriveStrength[0], t.mParentDriveStrength);
    }
    EXPECT_EQ(drives.GetBoneDrives(0).mDriveStrength[0], 0.0f) << "the board part is never updated";
    // Softened after a collision.
    collision.mDriveStrength = 0.25f;
    drives.Update(ragdoll.mAnimPoses);
    const SkeletonDriveData& d = ragdoll.mBody->GetDriveData(P::PART_LEFTARM);
    const BoneDrives& arm = drives.GetBoneDrives(P::PART_LEFTARM);
    EXPECT_EQ(arm.mDriveFlags, uint32_t(EnableDrive_PartialRagdoll));
    EXPECT_FLOAT_EQ(arm.mDriveStrength[0],
                    t.mParentDriveStrength * (0.25f * (1 - d.CollisionDriveStrength) + d.CollisionDriveStrength));
    EXPECT_FLOAT_EQ(arm.mDriveStrength[1],
                    t.mHipsDriveStrength * (0.25f * (1 - d.CollisionDriveStrengthRoot) + d.CollisionDriveStrengthRoot));
    // A wipeout whose weights sum to 1 leaves no plain ragdoll share.
    drives.UpdateRagdoll(ragdoll.mAnimPoses, 0.5f, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(drives.GetRagdollStrength(), 0.0f);
    EXPECT_EQ(arm.mDriveFlags, uint32_t(EnableDrive_FullRagdoll));
    EXPECT_FLOAT_EQ(arm.mDriveStrength[0], t.mParentDriveStrength * (0.5f * d.RagdollDriveStrengthStart +
                                                                     0.25f * d.RagdollDriveStrengthEnd +
                                                                     0.25f * d.RagdollDriveStrengthControlled));
    EXPECT_FLOAT_EQ(arm.mDriveStrength[1],
                    t.mHipsDriveStrength * (0.5f * d.RagdollDriveStrengthStart * t.mHipsStartScale +
                                            0.25f * d.RagdollDriveStrengthEnd * t.mHipsEndScale +
                                            0.25f * d.RagdollDriveStrengthControlled * t.mHipsControlledScale));
    EXPECT_LE(arm.mDriveStrength[0], 0.5f);
    EXPECT_EQ(arm.mDDynamics[0].mLinear.mStrength, 0.0f) << "linear stays off at or below 0.5";
    drives.UpdateRagdoll(ragdoll.mAnimPoses, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(drives.GetRagdollStrength(), 1.0f);
    // Animation drives off: normal following with no strength.
    SkeletonTuning off = t;
    off.mAnimDrivesOn = false;
    physicstest::PhysicsTestWorld other;
    Ragdoll quiet(other, off);
    quiet.mBody->GetCollision().mDriveStrength = 1.0f;
    quiet.mDrives->Update(quiet.mAnimPoses);
    EXPECT_EQ(quiet.mDrives->GetBoneDrives(P::PART_SPINE).mDriveStrength[0], 0.0f);
}

TEST_F(SkeletonDrivesTest, HooksAndDrivesHoldTheRestPose) {
    ASSERT_TRUE(world.ok());
    Ragdoll ragdoll(world);
    for (int step = 0; step < 300; ++step) {
        ragdoll.Step();
        ASSERT_LT(ragdoll.LargestError(), 0.02f) << "step " << step;
    }
    EXPECT_FALSE(ragdoll.mBody->IsBadData());
}

TEST_F(SkeletonDrivesTest, TheRagdollFallsAndComesToRest) {
    ASSERT_TRUE(world.ok());
    Ragdoll ragdoll(world);
    ragdoll.Step(5);
    // The wipeout lets go of the hips hook, then goes limp.
    ragdoll.mDrives->HookSetLinearSoftHips(0.0f);
    ragdoll.mDrives->HookSetAngularSoftHips(0.0f);
    ragdoll.mBody->SetUpRagdoll();
    SkeletonCollisionInfo info;
    bool impact = false, damaged = false;
    float lowest = 10.0f;
    for (int step = 0; step < 360; ++step) {
        ragdoll.Step(1, true);
        ragdoll.mBody->GetCollision().FillPhysOut_AudioCollisionInfo(info);
        for (int r = 0; r < NUM_SKELETON_COLLISION_PARTS; ++r) impact = impact || info.mContactForce[r] > 0.0f;
        for (int p = 0; p < kNumParts; ++p) damaged = damaged || info.mDamageLevel[p] != eDAMAGELEVEL_FINE;
        lowest = std::min(lowest, ragdoll.mBody->GetPosition(P::PART_HIPS).wAxis.y);
        ASSERT_FALSE(ragdoll.mBody->IsBadData()) << step;
    }
    EXPECT_TRUE(impact) << "the fall hits the ground";
    EXPECT_TRUE(damaged) << "a fall from standing hurts something";
    EXPECT_LT(lowest, 0.4f) << "the hips come down";
    float fastest = 0.0f;
    for (int p = 1; p < kNumParts; ++p)
        fastest = std::max(fastest, std::sqrt(zt::math::fpu::MagnitudeSquared(ragdoll.mBody->GetPartBody(p)->mVel)));
    EXPECT_LT(fastest, 0.5f) << "at rest";

    // Lying on the plane: outside the danger zone its contacts are the ground and are ignored.
    ragdoll.mBody->SetUpNormal();
    ragdoll.mWorld.Step(1);
    ragdoll.mState.UpdatePhysicsRecord(*ragdoll.mBody->mAssembly, SkelVector3(0, 1, 0));
    const ContactInfoList& contacts = world.GetJungle().GetCollisions(ragdoll.mBody.get());
    ASSERT_GT(contacts.size(), 0u);
    const SkelVector3 ground = world.GetOwner().GetPosition();
    SkeletonCollision& collision = ragdoll.mBody->GetCollision();
    collision.Update(*world.GetJungle().GetZTSimulation(), contacts, ground, SkelVector3(0, 1, 0), SkelVector3(0, 0, 0),
                     1.0f / 60.0f, false, false, false);
    int onPlane = 0;
    for (const ContactInfo& c : contacts) onPlane += collision.CalculateIsGroundPlane(c, ground, SkelVector3(0, 1, 0));
    ASSERT_GT(onPlane, 0);
    int counted = 0;
    for (bool b : collision.mJustCollided) counted += b;
    EXPECT_EQ(onPlane == int(contacts.size()), counted == 0);
    collision.Update(*world.GetJungle().GetZTSimulation(), contacts, ground, SkelVector3(0, 1, 0), SkelVector3(0, 0, 0),
                     1.0f / 60.0f, false, true, false);
    int inDanger = 0;
    for (bool b : collision.mJustCollided) inDanger += b;
    EXPECT_GT(inDanger, counted) << "the danger zone counts the ground";
}

}  // namespace
