#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "command/Command.h"
#include "command/CommandManager.h"
#include "physinventory/PhysicsTypeInfo.h"
#include "physskeleton/testsupport/RagdollTestRig.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Inventory.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using namespace Vyk::Physics;
using ragdolltest::Ragdoll;
using P = SkeletonDataBase;
namespace abin = corvalo::tools::abin;

// The shared statics are the test's for its lifetime.
struct SharedStatics {
    explicit SharedStatics(Vyk::Inventory* inventory, Vyk::CommandManager* commands = nullptr) {
        SkeletonBody::sInventory = inventory;
        SkeletonBody::sCommandManager = commands;
    }
    ~SharedStatics() {
        SkeletonBody::sInventory = nullptr;
        SkeletonBody::sCommandManager = nullptr;
    }
};

struct FreeCounts {
    explicit FreeCounts(const zt::physics::Simulation& s)
        : bodies(s.m_FreeRB_Count), joints(s.m_FreeJT_Count), drives(s.m_FreeDR_Count) {}
    bool operator==(const FreeCounts&) const = default;
    uint32_t bodies, joints, drives;
};

TEST(SkeletonBody, TheRigBuildsPartsJointsSpiesAndHooks) {
    physicstest::PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    const FreeCounts before(*world.GetJungle().GetZTSimulation());
    Ragdoll ragdoll(world);
    ASSERT_TRUE(ragdoll.ok());
    SkeletonBody& body = *ragdoll.mBody;
    ASSERT_NE(body.mAssembly, nullptr);
    EXPECT_EQ(body.mAssembly->m_numParts, 24u);
    EXPECT_EQ(body.mAssembly->m_numJoints, 22u);
    EXPECT_EQ(body.mAssembly->m_groupID, uint32_t(kGroupSkeleton));
    EXPECT_EQ(body.mIsland, &world.GetJungle());
    // Every part's rigid body is watched, tagged with its part.
    for (int p = 0; p < kNumParts; ++p) {
        const auto it = world.GetJungle().mRigidBodyTargets.find(body.GetPartBody(p));
        ASSERT_NE(it, world.GetJungle().mRigidBodyTargets.end()) << p;
        EXPECT_EQ(it->second.tag, uint32_t(p));
        EXPECT_EQ(it->second.body, &body);
    }
    // 26 bodies (24 parts, 2 hooks), 22 joints, 46 drives (44 bone drives and the two hooks).
    const FreeCounts after(*world.GetJungle().GetZTSimulation());
    EXPECT_EQ(before.bodies - after.bodies, 26u);
    EXPECT_EQ(before.joints - after.joints, 22u);
    EXPECT_EQ(before.drives - after.drives, 46u);
    // What is left holds one board (7 parts and its hook, 6 truck joints, 2 truck drives and the
    // hook's) but not its 4 wheel drives as well.
    EXPECT_GE(after.bodies, 8u);
    EXPECT_GE(after.joints, 6u);
    EXPECT_GE(after.drives, 3u);
    EXPECT_LT(after.drives, 7u);
    ASSERT_NE(ragdoll.mDrives->GetHooksAssembly(), nullptr);
    EXPECT_EQ(ragdoll.mDrives->GetHooksAssembly()->m_groupID, 1u);
    for (int p = 1; p < P::PART_HIPS; ++p) {
        const BoneDrives& d = ragdoll.mDrives->GetBoneDrives(p);
        EXPECT_NE(d.mDrive[0], nullptr) << p;
        EXPECT_NE(d.mDrive[1], nullptr) << p;
        EXPECT_EQ(d.mDriveParentId[0], ragdoll.mData.mParentPartIdx[p]);
        EXPECT_EQ(d.mDriveParentId[1], int(P::PART_HIPS));
    }
    EXPECT_EQ(ragdoll.mDrives->GetBoneDrives(0).mDrive[0], nullptr);
    EXPECT_EQ(ragdoll.mDrives->GetBoneDrives(P::PART_HIPS).mDrive[0], nullptr);
    // The board part: a small sphere that never collides and weighs next to nothing.
    EXPECT_EQ(body.mSkateboardPart, 0);
    EXPECT_EQ(uint32_t(body.mVolumes[0]->vTable), uint32_t(zt::collision::VOLUMETYPESPHERE));
    EXPECT_FLOAT_EQ(float(body.mVolumes[0]->radius), kSkateboardPartRadius);
    EXPECT_FALSE(body.mVolumes[0]->IsEnabled());
    EXPECT_FLOAT_EQ(ragdoll.mState.mPartMass[0], 0.0f);
    EXPECT_FLOAT_EQ(body.mInverseMassAnimated[0], 1.0f / kMinPartMass);
    // The other parts' state masses are their bone boxes; the physics masses add the density.
    const Zadivo::PhysicsParamBoneData_& hips = *ragdoll.mData.mBoneHandles[P::PART_HIPS];
    const float v = float(hips.mSize[0]) * float(hips.mSize[1]) * float(hips.mSize[2]);
    EXPECT_FLOAT_EQ(ragdoll.mState.mPartMass[P::PART_HIPS], v);
    EXPECT_NEAR(body.mInverseMassAnimated[P::PART_HIPS], 1.0f / (v * 1000.0f), 1e-6f);
    EXPECT_GT(ragdoll.mState.mTotalMass, 0.0f);
}

TEST(SkeletonBody, VolumesByType) {
    // A capsule bone of (0.2, 0.1, 0.6) with unit scales: radius 0.1, half-length 0.2.
    abin::SkaterRig rig = abin::MakeSkaterRig();
    {
        abin::PhysicsBone& arm = rig.physics.bones[P::PART_LEFTARM];
        arm.size[0] = 0.2f, arm.size[1] = 0.1f, arm.size[2] = 0.6f;
        abin::PhysicsBone& hand = rig.physics.bones[P::PART_LEFTHAND];
        hand.size[0] = 0.1f, hand.size[1] = 0.3f, hand.size[2] = 0.2f;
    }
    SkeletonTuning tuning = DefaultSkeletonTuning();
    tuning.mCapsuleRadiusScale = 1.0f, tuning.mCapsuleLengthScale = 1.0f;
    for (int i = 0; i < kNumBoneRecords; ++i) {
        if (kBoneRecordPart[i] == P::PART_LEFTARM) tuning.mBones[i].VolumeType = 2, tuning.mBones[i].VolumeScalar = 1.0f;
        if (kBoneRecordPart[i] == P::PART_LEFTHAND) tuning.mBones[i].VolumeType = 1, tuning.mBones[i].VolumeScalar = 0.5f;
        if (kBoneRecordPart[i] == P::PART_HIPS) tuning.mBones[i].VolumeType = 0, tuning.mBones[i].VolumeScalar = 2.0f;
    }
    physicstest::PhysicsTestWorld world;
    Ragdoll ragdoll(world, tuning, Vyk::Character::eHatType_None, rig);
    ASSERT_TRUE(ragdoll.ok());
    const zt::collision::Volume& capsule = *ragdoll.mBody->mVolumes[P::PART_LEFTARM];
    EXPECT_EQ(uint32_t(capsule.vTable), uint32_t(zt::collision::VOLUMETYPECAPSULE));
    EXPECT_FLOAT_EQ(float(capsule.radius), 0.1f);
    EXPECT_FLOAT_EQ(float(capsule.capsuleData.hh), 0.2f);
    const zt::collision::Volume& sphere = *ragdoll.mBody->mVolumes[P::PART_LEFTHAND];
    EXPECT_EQ(uint32_t(sphere.vTable), uint32_t(zt::collision::VOLUMETYPESPHERE));
    EXPECT_FLOAT_EQ(float(sphere.radius), 0.3f * 0.5f * 0.5f);
    const zt::collision::Volume& box = *ragdoll.mBody->mVolumes[P::PART_HIPS];
    const Zadivo::PhysicsParamBoneData_& hips = *ragdoll.mData.mBoneHandles[P::PART_HIPS];
    EXPECT_EQ(uint32_t(box.vTable), uint32_t(zt::collision::VOLUMETYPEBOX));
    EXPECT_FLOAT_EQ(float(box.boxData.hz), float(hips.mSize[2]));
}

TEST(SkeletonBody, AHatIsATwoVolumeArrayOnTheHead) {
    for (Vyk::Character::eHatType hat : {Vyk::Character::eHatType_Helmet, Vyk::Character::eHatType_FrontBrimOnly}) {
        physicstest::PhysicsTestWorld world;
        Ragdoll ragdoll(world, DefaultSkeletonTuning(), hat);
        ASSERT_TRUE(ragdoll.ok());
        const SkeletonBody& body = *ragdoll.mBody;
        EXPECT_TRUE(body.mHatPresent);
        const zt::collision::Volume& head = *body.mVolumes[P::PART_NECK1];
        ASSERT_EQ(uint32_t(head.vTable), uint32_t(zt::collision::VOLUMETYPEAGGREGATE));
        const HatShape& shape = hat == Vyk::Character::eHatType_FrontBrimOnly ? DefaultSkeletonTuning().mFrontBrimHat
                                                                               : DefaultSkeletonTuning().mHat;
        EXPECT_FLOAT_EQ(body.mDebugHat.mRadius, shape.mRadius);
        EXPECT_EQ(body.mDebugHat.mOffset.wAxis, shape.mOffset);
        EXPECT_FALSE(body.mAssemblyDefinition->m_partDef[P::PART_NECK1].m_hasInverseBodyLTM);
        EXPECT_GT(ragdoll.mState.mPartMass[P::PART_NECK1], 0.0f);
        ragdoll.Step(10);
        EXPECT_FALSE(body.IsBadData());
    }
}

TEST(SkeletonBody, TheCullingTablesAreSharedThroughTheInventory) {
    Vyk::Inventory inventory;
    SharedStatics statics(&inventory);
    physicstest::PhysicsTestWorld worldA, worldB;
    {
        Ragdoll a(worldA);
        ASSERT_TRUE(a.ok());
        Vyk::Inventory::Ref<zt::core::arena::BitTable> normal, ragdollTable;
        ASSERT_TRUE(inventory.FindResource(Vyk::ResourceKey(kCullTableNormalName), normal));
        ASSERT_TRUE(inventory.FindResource(Vyk::ResourceKey(kCullTableRagdollName), ragdollTable));
        EXPECT_EQ(normal.Get(), a.mBody->GetCullingTableNormal());
        EXPECT_EQ(a.mBody->mAssembly->m_cullingTable, normal.Get());
        {
            Ragdoll b(worldB);
            ASSERT_TRUE(b.ok());
            EXPECT_EQ(b.mBody->GetCullingTableNormal(), normal.Get()) << "the second body makes none";
            EXPECT_EQ(b.mBody->GetCullingTableRagdoll(), ragdollTable.Get());
        }
        // The first body still holds them.
        Vyk::Inventory::Ref<zt::core::arena::BitTable> again;
        EXPECT_TRUE(inventory.FindResource(Vyk::ResourceKey(kCullTableNormalName), again));

        // In the normal table the left forearm collides with the spine, hips and left up-leg only.
        zt::core::arena::BitTable& t = *normal.Get();
        for (uint32_t c = 0; c < 24; ++c) {
            const bool collides = c == 14 || c == 23 || c == 18;
            EXPECT_EQ(t.GetBit(4, c) == 0, collides) << c;
            EXPECT_EQ(t.GetBit(c, 4) == 0, collides) << c;
        }
        // The ragdoll table is symmetric with 68 colliding pairs.
        zt::core::arena::BitTable& r = *ragdollTable.Get();
        int pairs = 0;
        for (uint32_t i = 0; i < 24; ++i)
            for (uint32_t j = 0; j < 24; ++j) {
                EXPECT_EQ(r.GetBit(i, j) != 0, r.GetBit(j, i) != 0);
                if (i < j && r.GetBit(i, j) == 0) ++pairs;
            }
        EXPECT_EQ(pairs, 68);
        EXPECT_NE(r.GetBit(1, 1), 0u) << "a part never collides with itself";
        a.mBody->SetUpRagdoll();
        EXPECT_EQ(a.mBody->mAssembly->m_cullingTable, ragdollTable.Get());
    }
    // The last body took the tables out of the inventory.
    Vyk::Inventory::Ref<zt::core::arena::BitTable> gone;
    EXPECT_FALSE(inventory.FindResource(Vyk::ResourceKey(kCullTableNormalName), gone));
    EXPECT_FALSE(inventory.FindResource(Vyk::ResourceKey(kCullTableRagdollName), gone));
}

TEST(SkeletonBody, SetUpsSwitchGroupsMaterialsAndMasses) {
    physicstest::PhysicsTestWorld world;
    Ragdoll ragdoll(world);
    SkeletonBody& body = *ragdoll.mBody;
    const SkeletonTuning& t = DefaultSkeletonTuning();
    body.SetUpRagdoll();
    EXPECT_TRUE(body.IsRagdoll());
    EXPECT_EQ(body.mAssembly->m_groupID, uint32_t(kGroupSkeletonRagdoll));
    EXPECT_EQ(body.mAssembly->m_partList[P::PART_SPINE].m_material, &body.mMaterialRagdoll);
    for (int p : {1, 3, 7}) EXPECT_EQ(body.mAssembly->m_partList[p].m_material, &body.mMaterialRagdollHead) << p;
    EXPECT_FLOAT_EQ(body.GetPartBody(P::PART_SPINE)->mInvm, body.mInverseMassRagdoll[P::PART_SPINE]);
    EXPECT_FLOAT_EQ(body.mAssembly->m_partList[P::PART_SPINE].m_inertia->mAngularDrag, t.mRagdollAngularDrag * 60.0f);
    // Ragdoll limits: swing = max(multiplier x scale x the bone's limit, 0.01).
    const int j = ragdoll.mData.mPartJointIdx[P::PART_LEFTARM];
    const float swing = float(ragdoll.mData.mBoneHandles[P::PART_LEFTARM]->mSwingLimit);
    EXPECT_FLOAT_EQ(body.mAssemblyDefinition->m_jointLimits[j].mSwinga, body.GetJointData(j).SwingRagdoll * swing);
    body.CollideWithWorldOnly();
    EXPECT_EQ(body.mAssembly->m_groupID, uint32_t(kGroupWorldOnly));
    body.SetUpNormal();
    EXPECT_EQ(body.mAssembly->m_groupID, uint32_t(kGroupWorldOnly)) << "world-only stays forced";
    body.CollideNormally();
    EXPECT_EQ(body.mAssembly->m_groupID, uint32_t(kGroupSkeleton));
    EXPECT_EQ(body.mAssembly->m_partList[P::PART_SPINE].m_material, &body.mMaterialNormal);
    EXPECT_FLOAT_EQ(body.GetPartBody(P::PART_SPINE)->mInvm, body.mInverseMassAnimated[P::PART_SPINE]);
    EXPECT_FLOAT_EQ(body.mAssemblyDefinition->m_jointLimits[j].mSwinga, std::max(body.GetJointData(j).SwingAngle * swing, 0.01f));
    // Collision switches.
    body.SetUpNoCollision();
    for (int p = 0; p < kNumParts; ++p) EXPECT_EQ(uint32_t(body.mVolumes[p]->groupID), kVolumeGroupNoWorld) << p;
    body.SetUpFullCollision();
    EXPECT_EQ(uint32_t(body.mVolumes[0]->groupID), kVolumeGroupNoWorld);
    for (int p = 1; p < kNumParts; ++p) EXPECT_TRUE(body.mVolumes[p]->IsEnabled()) << p;
    // The drive records' compliance and priority reach the collision.
    EXPECT_EQ(body.GetCollision().mIsCompliant[P::PART_LEFTHAND], body.GetDriveData(P::PART_LEFTHAND).CollisionCompliant);
    EXPECT_FLOAT_EQ(body.GetCollision().mPriority[P::PART_HIPS], body.GetDriveData(P::PART_HIPS).CollisionPriority);
}

TEST(SkeletonBody, JointsGetConeAndArcLimitsUnlessFree) {
    struct Case {
        bool limits, ball, freeSwing, freeTwist;
        zt::physics::SwingType swing;
        zt::physics::TwistType twist;
    } cases[] = {
        {true, false, false, false, zt::physics::SWING_CONE, zt::physics::TWIST_ARC},
        {false, false, false, false, zt::physics::SWING_FREE, zt::physics::TWIST_FREE},
        {true, true, false, false, zt::physics::SWING_FREE, zt::physics::TWIST_FREE},
        {true, false, true, false, zt::physics::SWING_FREE, zt::physics::TWIST_ARC},
        {true, false, false, true, zt::physics::SWING_CONE, zt::physics::TWIST_FREE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.limits << c.ball << c.freeSwing << c.freeTwist);
        SkeletonTuning t = DefaultSkeletonTuning();
        t.mJointLimitsEnabled = c.limits, t.mForceFreeSwing = c.freeSwing, t.mForceFreeTwist = c.freeTwist;
        for (SkeletonJointData& j : t.mJoints) j.BallJoint = c.ball;
        physicstest::PhysicsTestWorld world;
        Ragdoll ragdoll(world, t);
        const zt::physics::AssemblyDefinition& def = *ragdoll.mBody->mAssemblyDefinition;
        for (uint32_t j = 0; j < def.m_numJoints; ++j) {
            EXPECT_EQ(def.m_jointLimits[j].mSwingf, c.swing) << j;
            EXPECT_EQ(def.m_jointLimits[j].mTwistf, c.twist) << j;
            EXPECT_EQ(def.m_jointParts[j].m_childIndex, int32_t(j + 1));
            EXPECT_EQ(def.m_jointParts[j].m_parentIndex, ragdoll.mData.mParentPartIdx[j + 1]);
            EXPECT_FLOAT_EQ(def.m_jointLimits[j].mVswing, t.mJointSwingVelocityLimit * 60.0f);
        }
    }
}

TEST(SkeletonBody, RecordsGoToTheirPartsByTheIndexTables) {
    SkeletonTuning t = DefaultSkeletonTuning();
    for (int i = 0; i < kNumBoneRecords; ++i) t.mBones[i].MassFactor = 1.0f + float(i) / 100.0f;
    for (int i = 0; i < kNumDriveRecords; ++i) t.mDrives[i].RagdollDriveStrength = float(i), t.mDrives[i].CollisionDriveStrength = float(i);
    for (int i = 0; i < kNumJointRecords; ++i) t.mJoints[i].TwistAngle = float(i);
    t.mRagdollDriveScale = 2.0f, t.mCollisionDriveScale = 3.0f;
    physicstest::PhysicsTestWorld world;
    Ragdoll ragdoll(world, t);
    const SkeletonBody& body = *ragdoll.mBody;
    struct Case {
        int part, boneRecord, driveRecord;
    } cases[] = {{11, 0, 0}, {0, 4, -1}, {22, 5, 4}, {1, 13, 12}, {23, 23, 22}, {5, 22, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_FLOAT_EQ(body.GetBoneData(c.part).MassFactor, 1.0f + float(c.boneRecord) / 100.0f);
        if (c.driveRecord < 0) {
            EXPECT_FLOAT_EQ(body.GetDriveData(c.part).RagdollDriveStrength, 0.0f) << "the board part has no drive record";
            continue;
        }
        EXPECT_FLOAT_EQ(body.GetDriveData(c.part).RagdollDriveStrength, 2.0f * float(c.driveRecord));
        EXPECT_FLOAT_EQ(body.GetDriveData(c.part).CollisionDriveStrength, 3.0f * float(c.driveRecord));
    }
    EXPECT_FLOAT_EQ(body.GetJointData(0).TwistAngle, 12.0f);
    EXPECT_FLOAT_EQ(body.GetJointData(9).TwistAngle, 0.0f);
    EXPECT_FLOAT_EQ(body.GetJointData(21).TwistAngle, 20.0f);
}

TEST(SkeletonBody, MassesFollowTheDivisorRule) {
    SkeletonTuning t = DefaultSkeletonTuning();
    t.mSkeletonDensity = 0.0f;
    for (SkeletonBoneData& b : t.mBones) b.RagdollMassFactor = -1.0f;
    physicstest::PhysicsTestWorld world;
    Ragdoll ragdoll(world, t);
    for (int p = 0; p < kNumParts; ++p) {
        EXPECT_TRUE(std::isfinite(ragdoll.mBody->mInverseMassAnimated[p])) << p;
        EXPECT_FLOAT_EQ(ragdoll.mBody->mInverseMassAnimated[p], 1.0f / kMinPartMass) << p;
        EXPECT_FLOAT_EQ(ragdoll.mBody->mInverseMassRagdoll[p], t.mRagdollInverseMassScale / kMinPartMass) << p;
    }
    // A volume type outside 0-2 read from a vault takes our record.
    SkeletonTuning bad = DefaultSkeletonTuning();
    bad.mBones[3].VolumeType = 7;
    EXPECT_FALSE(CheckSkeletonTuning(bad));
    EXPECT_EQ(bad.mBones[3], DefaultSkeletonTuning().mBones[3]);
    SkeletonTuning good = DefaultSkeletonTuning();
    EXPECT_TRUE(CheckSkeletonTuning(good));
}

TEST(SkeletonBody, WithoutJointsThePartsAreFree) {
    SkeletonTuning t = DefaultSkeletonTuning();
    t.mCreateSkeletonJoints = false;
    physicstest::PhysicsTestWorld world;
    const FreeCounts before(*world.GetJungle().GetZTSimulation());
    Ragdoll ragdoll(world, t);
    EXPECT_EQ(ragdoll.mBody->mAssembly->m_numJoints, 0u);
    EXPECT_EQ(FreeCounts(*world.GetJungle().GetZTSimulation()).joints, before.joints);
    ragdoll.mBody->SetUpRagdoll();  // the limit updates touch nothing
    ragdoll.mBody->SetUpNormal();
    ragdoll.Step(5);
    EXPECT_FALSE(ragdoll.mBody->IsBadData());
}

TEST(SkeletonBody, VelocityTools) {
    physicstest::PhysicsTestWorld world;
    Ragdoll ragdoll(world);
    SkeletonBody& body = *ragdoll.mBody;
    for (int p = 0; p < kNumParts; ++p) body.GetPartBody(p)->mVel = SkelVector3(10, 0, 0);
    body.ClampVelocityMagnitude(2.0f);
    EXPECT_FLOAT_EQ(body.GetPartBody(0)->mVel.x, 10.0f) << "the board part is left";
    for (int p = 1; p < kNumParts; ++p) EXPECT_FLOAT_EQ(body.GetPartBody(p)->mVel.x, 2.0f) << p;
    for (int p = 0; p < kNumParts; ++p) body.GetPartBody(p)->mVel = SkelVector3(1, 1, 0);
    body.ScaleVelocityAlongVector(SkelVector3(1, 0, 0), 0.5f, 3.0f);
    EXPECT_EQ(body.GetPartBody(0)->mVel, SkelVector3(1, 1, 0));
    EXPECT_EQ(body.GetPartBody(P::PART_SPINE)->mVel, SkelVector3(3, 1, 0));
    EXPECT_EQ(body.GetPartBody(P::PART_LEFTFOOT)->mVel, SkelVector3(0.5f, 1, 0));
    body.GetPartBody(P::PART_HIPS)->mOmega = SkelVector3(0, 2, 0);
    EXPECT_EQ(body.GetPartAngularVelocity(P::PART_HIPS), SkelVector3(0, 2, 0));
    // Displacements become accelerations over one step.
    body.GetPartBody(P::PART_SPINE)->ResetForces();
    body.ApplyDisplacementToPart(P::PART_SPINE, SkelVector3(0, 0, 0.5f));
    EXPECT_FLOAT_EQ(body.GetPartBody(P::PART_SPINE)->mForce.z, 30.0f * body.GetPartBody(P::PART_SPINE)->mInvm);
    // Bad data: a fast hips part or anything not finite.
    EXPECT_FALSE(body.IsBadData());
    body.GetPartBody(P::PART_HIPS)->mVel = SkelVector3(60, 0, 0);
    EXPECT_TRUE(body.IsBadData());
    body.GetPartBody(P::PART_HIPS)->mVel = SkelVector3(0, 0, 0);
    body.GetPartBody(P::PART_LEFTHAND)->mOmega = SkelVector3(std::nanf(""), 0, 0);
    EXPECT_TRUE(body.IsBadData());
    body.GetPartBody(P::PART_LEFTHAND)->mOmega = SkelVector3(0, 0, 0);
    EXPECT_FALSE(body.IsBadData());
    // The board transform goes to the board part; a teleport leaves the ragdoll set-up.
    SkelMatrix board = IdentityMatrix();
    board.wAxis = SkelVector3(2, 0.1f, -10);
    body.SetSkateboardTransform(board);
    EXPECT_EQ(body.GetPosition(0).wAxis, board.wAxis);
    body.SetUpRagdoll();
    body.TeleportReset();
    EXPECT_FALSE(body.IsRagdoll());
}

TEST(SkeletonBody, ContactCommandsReachTheBodyByPlayerId) {
    Vyk::CommandManager commands;
    SharedStatics statics(nullptr, &commands);
    physicstest::PhysicsTestWorld world;
    {
        Ragdoll ragdoll(world);
        EXPECT_EQ(ragdoll.mBody->GetReceiverID(), 40u);
        EXPECT_EQ(commands.GetReceiverCount(), 1u);
        // Type 12: a point, a normal and a part index (one byte).
        Vyk::Command c12;
        c12.mType = Vyk::kCommand_Contact;
        c12.mReceiverID = 40;
        auto half = [](Vyk::ByteStream& s, uint16_t x, uint16_t y, uint16_t z) { s.WriteValue(x), s.WriteValue(y), s.WriteValue(z); };
        struct Case {
            uint8_t part;
            uint16_t pointX;
            uint32_t dropped;
        } cases[] = {{5, 0x3c00, 0}, {30, 0x3c00, 1}, {5, 0x7c00, 1}, {5, 0x7e00, 1}};  // 1.0, part 30, +inf, NaN
        uint32_t dropped = 0;
        for (const Case& c : cases) {
            Vyk::ByteStream s;
            s.Attach(static_cast<void*>(c12.mData), Vyk::Command::kMaxDataSize);
            half(s, c.pointX, 0, 0), half(s, 0, 0x3c00, 0);
            s.WriteValue(c.part);
            c12.mDataSize = s.GetPos();
            commands.DoCommand(c12, false);
            dropped += c.dropped;
            EXPECT_EQ(ragdoll.mBody->GetDroppedCommandContacts(), dropped) << int(c.part);
        }
        // Type 14 with a count beyond 23 and bad entries: the count is clamped, bad entries dropped.
        const uint32_t before = ragdoll.mBody->GetDroppedCommandContacts();
        Vyk::Command c14;
        c14.mType = Vyk::kCommand_SkeletonContacts;
        c14.mReceiverID = 40;
        // Through the packed form: 11 bytes each, as many as fit.
        {
            Vyk::ByteStream s;
            s.Attach(static_cast<void*>(c14.mData), Vyk::Command::kMaxDataSize);
            for (uint32_t i = 0; i < 23; ++i) {
                s.WriteValue(uint32_t(0x00004000));  // a compressed normal
                half(s, 0, 0x3c00, 0);
                s.WriteValue(int8_t(i % 2 ? int8_t(i) : int8_t(-3)));
            }
            c14.mDataSize = s.GetPos();
        }
        commands.DoCommand(c14, false);
        EXPECT_EQ(ragdoll.mBody->GetDroppedCommandContacts() - before, 12u) << "the twelve negative parts";
        // Random payloads never get past the checks unsafely.
        std::mt19937 random(1493);
        for (int round = 0; round < 300; ++round) {
            Vyk::Command c;
            c.mType = round % 2 ? Vyk::kCommand_Contact : Vyk::kCommand_SkeletonContacts;
            c.mReceiverID = 40;
            c.mDataSize = random() % 300;
            for (uint8_t& b : c.mData) b = uint8_t(random());
            commands.DoCommand(c, false);
        }
        EXPECT_FALSE(ragdoll.mBody->IsBadData());
    }
    EXPECT_EQ(commands.GetReceiverCount(), 0u) << "the body unregisters";
}

TEST(SkeletonBody, TenBuildsLeaveTheWorldAsItWas) {
    Vyk::Inventory inventory;
    SharedStatics statics(&inventory);
    physicstest::PhysicsTestWorld world;
    const FreeCounts before(*world.GetJungle().GetZTSimulation());
    const uint32_t actors = world.GetJungle().mActorPool.mNumAssemblies;
    const size_t targets = world.GetJungle().mRigidBodyTargets.size();
    for (int i = 0; i < 10; ++i) {
        Ragdoll ragdoll(world, DefaultSkeletonTuning(), i % 2 ? Vyk::Character::eHatType_Helmet : Vyk::Character::eHatType_None);
        ASSERT_TRUE(ragdoll.ok());
        ragdoll.Step(3);
    }
    EXPECT_EQ(FreeCounts(*world.GetJungle().GetZTSimulation()), before);
    EXPECT_EQ(world.GetJungle().mActorPool.mNumAssemblies, actors);
    EXPECT_EQ(world.GetJungle().mRigidBodyTargets.size(), targets);
    EXPECT_EQ(world.GetJungle().mRigidBodyContacts.size(), 0u);
    Vyk::Inventory::Ref<zt::core::arena::BitTable> gone;
    EXPECT_FALSE(inventory.FindResource(Vyk::ResourceKey(kCullTableNormalName), gone));
}

// Flipped rig numbers that the skeleton data accepts still build a body that steps.
TEST(SkeletonBody, FlippedRigsThatAreAcceptedBuildAndStep) {
    const abin::SkaterRig desc = abin::MakeSkaterRig();
    std::mt19937 random(9393);
    int built = 0;
    for (int round = 0; round < 200 && built < 25; ++round) {
        skeletontest::RigImage image(desc);
        // The numbers of the records (names flip into refusals, which the data tests cover).
        for (int f = 0; f < 3; ++f)
            image.params.data()[16 + 112 * (random() % 24) + random() % 92] ^= uint8_t(1u << (random() % 8));
        SkeletonData probe;
        if (!image.Init(probe)) continue;
        // The same bytes through the ragdoll.
        abin::SkaterRig flipped = desc;
        const Zadivo::PhysicsParamBoneData_* records = image.Params()->Bones();
        for (int p = 0; p < kNumParts; ++p) {
            abin::PhysicsBone& b = flipped.physics.bones[p];
            for (int i = 0; i < 4; ++i) {
                b.parentOrientation[i] = records[p].mParentOrientation[i], b.jointOrientation[i] = records[p].mJointOrientation[i];
                b.size[i] = records[p].mSize[i], b.orientation[i] = records[p].mOrientation[i], b.position[i] = records[p].mPosition[i];
            }
            b.twist = records[p].mTwistLimit, b.swing = records[p].mSwingLimit, b.mass = records[p].mMass;
        }
        physicstest::PhysicsTestWorld world;
        Ragdoll ragdoll(world, DefaultSkeletonTuning(), Vyk::Character::eHatType_None, flipped);
        ASSERT_TRUE(ragdoll.ok()) << round;
        ragdoll.Step(2);
        ragdoll.mBody->SetUpRagdoll();
        ragdoll.Step(2, true);
        ++built;
    }
    EXPECT_GT(built, 0);
}

TEST(SkeletonBodyDeathTest, ASecondRagdollInTheWorldIsRefused) {
    physicstest::PhysicsTestWorld world;
    Ragdoll first(world);
    ASSERT_TRUE(first.ok());
    EXPECT_DEATH({ Ragdoll second(world); }, "refused the ragdoll.*free bodies [0-9]+, joints [0-9]+, drives [0-9]+");
}

}  // namespace
