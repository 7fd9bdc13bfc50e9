#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physbody/Body.h"
#include "physskeleton_base/SkeletonCollision.h"
#include "physskeleton_base/SkeletonTuning.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "ztphysics_base/physics/Simulation.h"

namespace {

using namespace Vyk::Physics;
using P = SkeletonDataBase;

const SkelVector3 kUp(0, 1, 0);
const SkelVector3 kGround(0, 0, 0);

// A skeleton state, its collision, a simulation with two moving bodies (the part's and another's)
// and the contact records the tests hand in.
class SkeletonCollisionTest : public ::testing::Test {
protected:
    SkeletonCollisionTest() : tuning(DefaultSkeletonTuning()) {
        for (int p = 0; p < kNumParts; ++p) state.SetMass(PartIndex(p), 0.01f);
        state.InitializeMasses();
        sim = world.GetJungle().GetZTSimulation();
        partInertia.mInvMass = 0.5f;
        otherInertia.mInvMass = 0.25f;
        part = sim->AddRigidBody(IdentityMatrix(), &partInertia, zt::physics::ACTIVE_BODY);
        other = sim->AddRigidBody(IdentityMatrix(), &otherInertia, zt::physics::ACTIVE_BODY);
        ground = sim->AddRigidBody(IdentityMatrix(), nullptr, zt::physics::STATIC_BODY);
        collision = std::make_unique<SkeletonCollision>(state, tuning.mCollision);
    }
    ~SkeletonCollisionTest() override {
        for (Body* b : bodies) b->mAssembly = nullptr;  // the assemblies are the test's
    }

    // A contact on `p` at `pos` with normal `n` against the ground, or a body of `group`.
    ContactInfo Contact(int p, const SkelVector3& pos, const SkelVector3& n, int group = -1, uint32_t surface = 0) {
        spies.push_back(zt::physics::ContactSpy{});
        zt::physics::ContactSpy& spy = spies.back();
        spy.mBodyA = part->mId;
        spy.mBodyB = group < 0 ? ground->mId : other->mId;
        spy.mFric = SkelVector3(3, 0, 4);
        ContactInfo c;
        c.pContactSpy = &spy;
        c.normal = n, c.pos = pos, c.tag = uint32_t(p), c.surfaceID = surface, c.isThisBodyA = true;
        if (group >= 0) {
            assemblies.push_back(zt::physics::Assembly{});
            assemblies.back().m_groupID = uint32_t(group);
            bodies.push_back(new Body("other"));
            bodies.back()->mAssembly = &assemblies.back();
            c.pBodyOther = bodies.back();
        }
        return c;
    }
    void Update(const std::vector<ContactInfo>& contacts, bool ragdoll = false, bool danger = false, bool ai = false,
                const SkelVector3& velocity = SkelVector3(0, 0, 0)) {
        collision->Update(*sim, contacts.data(), uint32_t(contacts.size()), kGround, kUp, velocity, 1.0f / 60.0f, ragdoll,
                          danger, ai);
    }

    physicstest::PhysicsTestWorld world;
    SkeletonTuning tuning;
    SkeletonState state;
    zt::physics::Simulation* sim = nullptr;
    zt::physics::Inertia partInertia, otherInertia;
    zt::physics::RigidBody *part = nullptr, *other = nullptr, *ground = nullptr;
    std::unique_ptr<SkeletonCollision> collision;
    std::vector<zt::physics::ContactSpy> spies = std::vector<zt::physics::ContactSpy>();
    std::vector<zt::physics::Assembly> assemblies;
    std::vector<Body*> bodies;

    void TearDown() override {
        for (Body* b : bodies) {
            b->mAssembly = nullptr;
            delete b;
        }
        bodies.clear();
    }

    void SetUp() override {
        spies.reserve(64);
        assemblies.reserve(64);
    }
};

TEST_F(SkeletonCollisionTest, TheGroundPlaneCountsOnlyInTheDangerZoneOrARagdoll) {
    struct Case {
        bool ragdoll, danger, counted;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ragdoll << c.danger);
        Update({Contact(P::PART_LEFTFOOT, SkelVector3(0, 0.01f, 0), kUp)}, c.ragdoll, c.danger);
        EXPECT_EQ(collision->mJustCollided[P::PART_LEFTFOOT], c.counted);
        EXPECT_EQ(collision->mNumNormals, c.counted ? 1 : 0);
    }
    // Off the plane (a wall) it always counts.
    Update({Contact(P::PART_LEFTHAND, SkelVector3(0, 1, 0), SkelVector3(1, 0, 0))});
    EXPECT_TRUE(collision->mJustCollided[P::PART_LEFTHAND]);
    EXPECT_EQ(collision->mMostVerticalContactNormal, SkelVector3(1, 0, 0));
}

TEST_F(SkeletonCollisionTest, TheNormalListKeepsTwentyOfTheHighestPriority) {
    std::vector<ContactInfo> contacts;
    for (int i = 0; i < 21; ++i) contacts.push_back(Contact(P::PART_SPINE, SkelVector3(0, 1, 0), SkelVector3(0, 0, 1)));
    contacts.back().normal = SkelVector3(0.6f, 0.8f, 0);
    contacts.back().surfaceID = 6u << 7;  // unrideable
    contacts.back().tag = P::PART_LEFTTOEBASE;
    for (int p = 0; p < kNumParts; ++p) collision->SetPriority(PartIndex(p), 1.0f);
    Update(contacts);
    EXPECT_EQ(collision->mNumNormals, 20);
    EXPECT_EQ(collision->mNormalInfo[19].mNormal, SkelVector3(0, 0, 1)) << "the 21st normal is not kept";
    EXPECT_FALSE(collision->mJustCollided[P::PART_LEFTTOEBASE]);
    EXPECT_TRUE(collision->mUnrideableContact) << "a full list still sees the surface";
    EXPECT_EQ(collision->mMostVerticalToeContactNormal, SkelVector3(0.6f, 0.8f, 0));

    // A higher priority throws the earlier normals away.
    collision->SetPriority(P::PART_NECK1, 5.0f);
    Update({Contact(P::PART_SPINE, SkelVector3(0, 1, 0), SkelVector3(0, 0, 1)),
            Contact(P::PART_NECK1, SkelVector3(0, 1.7f, 0), SkelVector3(0, 0, -1)),
            Contact(P::PART_HIPS, SkelVector3(0, 1, 0), SkelVector3(0, 0, 1))});
    EXPECT_EQ(collision->mNumNormals, 1);
    EXPECT_EQ(collision->mNormalInfo[0].mPartIndex, P::PART_NECK1);
    EXPECT_FLOAT_EQ(collision->mCollisionPriority, 5.0f);
}

TEST_F(SkeletonCollisionTest, ImpactsByWhatWasHit) {
    state.mPhysRecord.mVelocity[P::PART_LEFTARM] = SkelVector3(0, 0, -2);
    other->mVel = SkelVector3(0, 0, 3);
    const SkelVector3 n(0, 0, 1), velocity(0, 0, -2);
    struct Case {
        int group;
        bool pathFollowing;
        bool hitVehicle, hitWorld, hitSkater, hitPed;
        float vehicle, skater, pedestrian;
    } cases[] = {
        {kGroupVehicle, false, true, true, false, false, 5.0f, 0.0f, 0.0f},
        {kGroupPedestrian, false, false, true, false, true, 0.0f, 0.0f, 5.0f},
        {kGroupSkeleton, false, false, true, true, false, 0.0f, 5.0f, 0.0f},
        {kGroupSkeleton, true, false, true, true, false, 0.0f, 2.5f, 0.0f},
        {kGroupSkateboard, false, false, false, false, false, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.group << c.pathFollowing);
        Update({Contact(P::PART_LEFTARM, SkelVector3(0, 1.4f, 0), n, c.group)}, false, false, c.pathFollowing, velocity);
        EXPECT_EQ(collision->mHitVehicle, c.hitVehicle);
        EXPECT_EQ(collision->mHitWorld, c.hitWorld);
        EXPECT_FLOAT_EQ(collision->mVehicleContact, c.vehicle);
        EXPECT_FLOAT_EQ(collision->mSkaterContact, c.skater);
        EXPECT_FLOAT_EQ(collision->mPedestrianContact, c.pedestrian);
        const SkeletonCollision::BoneData& bone = collision->mBoneData[P::PART_LEFTARM];
        EXPECT_EQ(bone.mHitSkater, c.hitSkater);
        EXPECT_EQ(bone.mHitPed, c.hitPed);
        EXPECT_EQ(bone.mHitWorld, !c.hitVehicle && !c.hitPed && !c.hitSkater);
        EXPECT_EQ(collision->mContactBone[SKELETON_COLLISION_LEFTARM], P::PART_LEFTARM);
    }
}

TEST_F(SkeletonCollisionTest, TheFrictionMeasureTakesBothInverseMasses) {
    const float ts = sim->m_TimeStep;
    // Against the world's static body only this part's inverse mass counts.
    Update({Contact(P::PART_RIGHTARM, SkelVector3(0, 1.4f, 0), SkelVector3(0, 0, 1))}, false, false, false,
           SkelVector3(0, 0, 1));
    EXPECT_NEAR(collision->mContactFrictionForce[SKELETON_COLLISION_RIGHTARM], 5.0f * ts * ts * 0.5f * 0.01f, 1e-9f);
    other->mVel = SkelVector3(0, 0, 1);
    Update({Contact(P::PART_RIGHTARM, SkelVector3(0, 1.4f, 0), SkelVector3(0, 0, 1), 0)}, false, false, false,
           SkelVector3(0, 0, 1));
    EXPECT_NEAR(collision->mContactFrictionForce[SKELETON_COLLISION_RIGHTARM], 5.0f * ts * ts * 0.75f * 0.01f, 1e-9f);
}

TEST_F(SkeletonCollisionTest, TheBoardPartHasNoRegion) {
    other->mVel = SkelVector3(0, 4, 0);
    Update({Contact(P::PART_SKATEBOARD_ROOT, SkelVector3(0, 0.5f, 0), SkelVector3(0, 0, 1), 0)});
    EXPECT_TRUE(collision->mJustCollided[P::PART_SKATEBOARD_ROOT]);
    for (int r = 0; r < NUM_SKELETON_COLLISION_PARTS; ++r) {
        EXPECT_EQ(collision->mContactBone[r], P::INVALID_PART_INDEX) << r;
        EXPECT_EQ(collision->mContactForce[r], 0.0f) << r;
    }
    // A tag that names no part is skipped.
    ContactInfo bad = Contact(P::PART_HIPS, SkelVector3(0, 1, 0), SkelVector3(0, 0, 1));
    bad.tag = 24;
    Update({bad});
    EXPECT_EQ(collision->mBadTagContacts, 1u);
    EXPECT_EQ(collision->mNumNormals, 0);
}

TEST_F(SkeletonCollisionTest, DriveStrengthRecoversLinearly) {
    const float t = tuning.mCollision.mCollisionRecoveryTime;
    Update({Contact(P::PART_HIPS, SkelVector3(0, 1, 0), SkelVector3(0, 0, 1))});
    EXPECT_FLOAT_EQ(collision->mDriveStrength, 0.0f);
    EXPECT_TRUE(collision->mCompliantActive);
    for (int step = 1; step <= 40; ++step) {
        Update({});
        EXPECT_NEAR(collision->mDriveStrength, std::min(1.0f, step / 60.0f / t), 1e-4f) << step;
    }
    EXPECT_FLOAT_EQ(collision->mDriveStrength, 1.0f);
    EXPECT_FALSE(collision->mCompliantActive);
    // No recovery time: full strength at once.
    tuning.mCollision.mCollisionRecoveryTime = 0.0f;
    SkeletonCollision instant(state, tuning.mCollision);
    const std::vector<ContactInfo> one{Contact(P::PART_HIPS, SkelVector3(0, 1, 0), SkelVector3(0, 0, 1))};
    instant.Update(*sim, one.data(), 1, kGround, kUp, SkelVector3(0, 0, 0), 1.0f / 60.0f, false, false, false);
    EXPECT_FLOAT_EQ(instant.mDriveStrength, 1.0f);
}

TEST_F(SkeletonCollisionTest, DamageGradesAccumulateOverAWipeout) {
    // The velocity change along the contact normal is the measure; forearms take less to hurt.
    struct Case {
        int part;
        float change;
        eSkeletonDamageLevel level;
        bool broken;
    } cases[] = {
        {P::PART_LEFTFOOT, 1.0f, eDAMAGELEVEL_FINE, false},   {P::PART_LEFTFOOT, 2.0f, eDAMAGELEVEL_BRUISED, false},
        {P::PART_LEFTFOOT, 5.0f, eDAMAGELEVEL_SPRAINED, false}, {P::PART_LEFTFOOT, 9.0f, eDAMAGELEVEL_BROKEN, true},
        {P::PART_LEFTFOREARM, 3.0f, eDAMAGELEVEL_SPRAINED, false}, {P::PART_LEFTFOREARM, 5.0f, eDAMAGELEVEL_BROKEN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.part << " " << c.change);
        other->mVel = SkelVector3(0, 3, 0);
        Update({}, false);  // outside the ragdoll everything heals
        state.mPhysRecord.mVelocityDelta[c.part] = SkelVector3(0, c.change, 0);
        Update({Contact(c.part, SkelVector3(0, 1, 0), kUp, 0)}, true);
        SkeletonCollisionInfo out;
        collision->FillPhysOut_AudioCollisionInfo(out);
        EXPECT_EQ(out.mDamageLevel[c.part], c.level);
        EXPECT_EQ(out.mIsBroken[kCollisionPart[c.part]], c.broken);
        EXPECT_GE(out.mContactForce[kCollisionPart[c.part]], 0.001f);
        EXPECT_LE(out.mContactForce[kCollisionPart[c.part]], 1.0f);
        // A smaller knock later in the same wipeout keeps the grade.
        state.mPhysRecord.mVelocityDelta[c.part] = SkelVector3(0, 0.1f, 0);
        Update({Contact(c.part, SkelVector3(0, 1, 0), kUp, 0)}, true);
        collision->FillPhysOut_AudioCollisionInfo(out);
        EXPECT_EQ(out.mDamageLevel[c.part], c.level);
        EXPECT_LE(out.mContactForceTotalDuringWipeout, 1.0f);
    }
    Update({}, false);
    SkeletonCollisionInfo out;
    collision->FillPhysOut_AudioCollisionInfo(out);
    for (int p = 0; p < kNumParts; ++p) EXPECT_EQ(out.mDamageLevel[p], eDAMAGELEVEL_FINE);
}

TEST_F(SkeletonCollisionTest, OpposingContactsOnCompliantBones) {
    for (int p = 0; p < kNumParts; ++p) collision->SetCompliant(PartIndex(p), true);
    other->mVel = SkelVector3(2, 0, 0);
    state.mPhysRecord.mPosition[P::PART_LEFTHAND] = SkelVector3(0.5f, 1.4f, 0);
    state.mPhysRecord.mPosition[P::PART_RIGHTHAND] = SkelVector3(-0.5f, 1.4f, 0);
    // Something between the hands pushes them apart: each lies behind the other's normal.
    Update({Contact(P::PART_LEFTHAND, SkelVector3(0.4f, 1.4f, 0), SkelVector3(1, 0, 0), 0),
            Contact(P::PART_RIGHTHAND, SkelVector3(-0.4f, 1.4f, 0), SkelVector3(-1, 0, 0), 0)});
    EXPECT_TRUE(collision->mOpposingContacts);
    // Pushed together from outside: the normals oppose but neither bone is behind the other's.
    Update({Contact(P::PART_LEFTHAND, SkelVector3(0.6f, 1.4f, 0), SkelVector3(-1, 0, 0), 0),
            Contact(P::PART_RIGHTHAND, SkelVector3(-0.6f, 1.4f, 0), SkelVector3(1, 0, 0), 0)});
    EXPECT_FALSE(collision->mOpposingContacts);
    // Not compliant: no conflict counts.
    collision->SetCompliant(P::PART_RIGHTHAND, false);
    Update({Contact(P::PART_LEFTHAND, SkelVector3(0.4f, 1.4f, 0), SkelVector3(1, 0, 0), 0),
            Contact(P::PART_RIGHTHAND, SkelVector3(-0.4f, 1.4f, 0), SkelVector3(-1, 0, 0), 0)});
    EXPECT_FALSE(collision->mOpposingContacts);
}

TEST_F(SkeletonCollisionTest, TheGroinAndFaceSpots) {
    state.mPhysRecord.mTransform[P::PART_HIPS] = zt::math::fpu::Matrix44AffineFromTranslation(SkelVector3(0, 1, 0));
    const SkelVector3 groin = SkelVector3(0, 1, 0) + tuning.mCollision.mGroinOffset;
    Update({Contact(P::PART_HIPS, groin, SkelVector3(0, 0, 1))}, true);
    SkeletonCollisionInfo out;
    collision->FillPhysOut_AudioCollisionInfo(out);
    EXPECT_TRUE(out.mIsGroinContact);
    EXPECT_TRUE(out.mHasGroinContacted);
    EXPECT_FALSE(out.mIsFaceContact);
    Update({}, true);
    collision->FillPhysOut_AudioCollisionInfo(out);
    EXPECT_FALSE(out.mIsGroinContact);
    EXPECT_TRUE(out.mHasGroinContacted) << "remembered while wiping out";
    Update({}, false);
    collision->FillPhysOut_AudioCollisionInfo(out);
    EXPECT_FALSE(out.mHasGroinContacted);
}

TEST_F(SkeletonCollisionTest, NormalDisplacementCountsOnlyWherePushedBack) {
    const SkelVector3 d(1, 0.5f, 0);  // the in-plane part is (1, 0, 0)
    // Nothing kept: no displacement counts.
    Update({});
    EXPECT_EQ(collision->CalculateNormalDisplacement(d, kUp), SkelVector3(0, 0, 0));
    // One normal 60 degrees round: the displacement's share along it.
    const float a = 3.14159265f / 3.0f;
    const SkelVector3 n(std::cos(a), 0, std::sin(a));
    Update({Contact(P::PART_HIPS, SkelVector3(0, 1, 0), n)});
    const SkelVector3 r = collision->CalculateNormalDisplacement(d, kUp);
    EXPECT_NEAR(r.x, n.x * 0.5f, 1e-4f);
    EXPECT_NEAR(r.z, n.z * 0.5f, 1e-4f);
    EXPECT_NEAR(r.y, 0.0f, 1e-6f);
    // Normals at +-30 degrees: straight ahead, shortened by cos 0.
    const float b = 3.14159265f / 6.0f;
    Update({Contact(P::PART_HIPS, SkelVector3(0, 1, 0), SkelVector3(std::cos(b), 0, std::sin(b))),
            Contact(P::PART_HIPS, SkelVector3(0, 1, 0), SkelVector3(std::cos(b), 0, -std::sin(b)))});
    const SkelVector3 s = collision->CalculateNormalDisplacement(d, kUp);
    EXPECT_NEAR(s.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.z, 0.0f, 1e-4f);
    // A displacement along the ground normal has no in-plane part to measure.
    EXPECT_EQ(collision->CalculateNormalDisplacement(SkelVector3(0, 2, 0), kUp), SkelVector3(0, 0, 0));
}

}  // namespace
