#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "ZadivoFormat/DataBase.h"
#include "tests/support/TestPlatform.h"
#include "physskeleton_base/SkeletonData.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"

namespace {

using namespace Vyk::Physics;
using skeletontest::RigImage;
namespace abin = corvalo::tools::abin;
using P = SkeletonDataBase;

constexpr uint32_t kFullChunk = 16 + 24 * 112;

int BoneOf(const Zadivo::HierarchyData* h, const char* name) { return h->GetBone(Util::FastString<30>(name)); }

TEST(SkeletonData, TheSkaterRigBuildsItsPartTables) {
    RigImage rig(abin::MakeSkaterRig());
    SkeletonData data;
    ASSERT_TRUE(rig.Init(data));
    EXPECT_EQ(data.GetError(), SkeletonDataError::kNone);
    EXPECT_EQ(data.mNumAnimBones, 44);  // with the eight twist bones
    EXPECT_EQ(data.GetNumJoints(), 22);

    // Part, its bone's name and its parent part.
    struct Case {
        PartIndex part;
        const char* bone;
        int parent;
    } cases[] = {
        {P::PART_SKATEBOARD_ROOT, "Skateboard_Root", -1}, {P::PART_NECK1, "Neck1", 2},
        {P::PART_NECK, "Neck", 11},                       {P::PART_LEFTHAND, "LeftHand", 4},
        {P::PART_LEFTFOREARM, "LeftForeArm", 5},          {P::PART_LEFTSHOULDER, "LeftShoulder", 11},
        {P::PART_RIGHTSHOULDER, "RightShoulder", 11},     {P::PART_SPINE, "Spine", 23},
        {P::PART_LEFTTOEBASE, "LeftToeBase", 16},         {P::PART_LEFTUPLEG, "LeftUpLeg", 23},
        {P::PART_RIGHTUPLEG, "RightUpLeg", 23},           {P::PART_HIPS, "Hips", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        const int bone = BoneOf(rig.Hierarchy(), c.bone);
        EXPECT_EQ(data.mBoneIds[c.part], bone);
        EXPECT_EQ(data.mPartFromBoneId[bone], c.part);
        EXPECT_EQ(data.mParentPartIdx[c.part], c.parent);
        EXPECT_EQ(data.GetParentBoneId(c.part), c.parent < 0 ? -1 : data.mBoneIds[c.parent]);
        EXPECT_EQ(data.GetParentBone(c.part), c.parent < 0 ? nullptr : data.mBoneHandles[c.parent]);
        EXPECT_EQ(data.mBoneHandles[c.part], &rig.Params()->Bones()[c.part]);
    }
    // Roots get no joint; the others are numbered in part order.
    EXPECT_EQ(data.mPartJointIdx[P::PART_SKATEBOARD_ROOT], -1);
    EXPECT_EQ(data.mPartJointIdx[P::PART_HIPS], -1);
    for (int j = 0; j < 22; ++j) {
        EXPECT_EQ(data.mJointChild[j], j + 1);
        EXPECT_EQ(data.mPartJointIdx[j + 1], j);
        EXPECT_EQ(data.mJointParent[j], data.mParentPartIdx[j + 1]);
    }
    auto children = [&](PartIndex p) {
        std::vector<int> out(data.mChildren[p].childrenPartIdx, data.mChildren[p].childrenPartIdx + data.mChildren[p].numChildren);
        return out;
    };
    EXPECT_EQ(children(P::PART_HIPS), (std::vector<int>{14, 18, 22}));
    EXPECT_EQ(children(P::PART_SPINE3), (std::vector<int>{2, 6, 10}));
    EXPECT_TRUE(children(P::PART_LEFTHAND).empty());
    // Bones without a part.
    for (const char* name : {"Trajectory", "Head", "Truck_Front", "Left_WheelBack", "LeftHand_Reparented", "LeftArmTwist",
                             "RightForeArmTwist1", "LeftUpLegTwist"})
        EXPECT_EQ(data.mPartFromBoneId[BoneOf(rig.Hierarchy(), name)], P::INVALID_PART_INDEX) << name;
    for (int b = 0; b < 44; ++b) EXPECT_EQ(data.mParentIdFromBoneId[b], int32_t(rig.Hierarchy()->Parents()[b]));
    // The volume transforms and the rest pose.
    for (int p = 0; p < kNumParts; ++p) {
        const SkelMatrix round = data.mBoneToVolume[p] * data.mVolumeToBone[p];
        EXPECT_TRUE(zt::math::fpu::IsSimilar(round, IdentityMatrix(), 1e-5f)) << p;
        EXPECT_EQ(data.mPhysicsPoseBuffer[p].wAxis, rig.pose[data.mBoneIds[p]].wAxis) << p;
    }
    // The left forearm's volume lies halfway along it, its long axis along the arm (+x).
    const SkelMatrix& fore = data.mBoneToVolume[P::PART_LEFTFOREARM];
    EXPECT_NEAR(fore.wAxis.x, 0.13f, 1e-5f);
    EXPECT_NEAR(fore.zAxis.x, 1.0f, 1e-5f);
    // The hips' volume stands up the spine with its y axis to the board's nose, which the skeleton
    // takes as the way the animation faces.
    const SkelMatrix& hips = data.mBoneToVolume[P::PART_HIPS];
    EXPECT_NEAR(hips.zAxis.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hips.yAxis.z, 1.0f, 1e-5f);
}

TEST(SkeletonData, TheRigQuaternionsMakeTheirFrames) {
    // The writer's quaternions come back as the rows they were made from.
    const float rows[][3][3] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& r : rows) {
        const std::array<float, 4> q = abin::QuaternionFromRows(r);
        zt::core::be<float> stored[4] = {q[0], q[1], q[2], q[3]};
        const SkelMatrix m = RotationFromStored(stored);
        const SkelVector3 axes[3] = {m.xAxis, m.yAxis, m.zAxis};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(axes[i].x, r[i][0], 1e-5f);
            EXPECT_NEAR(axes[i].y, r[i][1], 1e-5f);
            EXPECT_NEAR(axes[i].z, r[i][2], 1e-5f);
        }
    }
}

TEST(SkeletonData, TheDemoDatabaseFormCarriesTheRig) {
    const std::vector<uint8_t> bytes = abin::SkaterRigDatabase(abin::MakeSkaterRig());
    skeletontest::AlignedBytes block(bytes);
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    ASSERT_TRUE(db.SetDBContent(block.data(), block.size, Zadivo::E_DONT_DELETE));
    const Zadivo::HierarchyData* h = db.GetHierarchy();
    const Zadivo::PhysicsParamData_* params = db.GetPhysicsParam(Util::FastString<36>(abin::kSkaterRigPhysicsName));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(params, nullptr);
    RigImage rig(abin::MakeSkaterRig());
    SkeletonData data;
    EXPECT_TRUE(data.Init(h, params, kFullChunk, rig.pose.data()));
    EXPECT_EQ(BoneOf(h, "Trajectory"), 0);
}

TEST(SkeletonData, TheDemoDiscCarriesTheRig) {
    const std::string file = corvalo::test::ReadHostFile(std::filesystem::path(CORVALO_DEMO_DISC) / "data/anim/SkaterRig.abin");
    ASSERT_FALSE(file.empty());
    skeletontest::AlignedBytes block(std::vector<uint8_t>(file.begin(), file.end()));
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    ASSERT_TRUE(db.SetDBContent(block.data(), block.size, Zadivo::E_DONT_DELETE));
    const Zadivo::PhysicsParamData_* params = db.GetPhysicsParam(Util::FastString<36>("phys_Tpose"));
    ASSERT_NE(params, nullptr);
    RigImage rig(abin::MakeSkaterRig());
    SkeletonData data;
    EXPECT_TRUE(data.Init(db.GetHierarchy(), params, kFullChunk, rig.pose.data()));
    EXPECT_EQ(data.mNumAnimBones, 44);  // with the eight twist bones
}

TEST(SkeletonData, BrokenRigsAreRefusedAndBuildNothing) {
    struct Case {
        abin::SkaterRigFault fault;
        SkeletonDataError error;
    } cases[] = {
        {abin::SkaterRigFault::kWrongBoneCount, SkeletonDataError::kBoneCount},
        {abin::SkaterRigFault::kUnknownBone, SkeletonDataError::kUnknownBone},
        {abin::SkaterRigFault::kDuplicateBone, SkeletonDataError::kDuplicateBone},
        {abin::SkaterRigFault::kTooManyChildren, SkeletonDataError::kTooManyChildren},
        {abin::SkaterRigFault::kTooManyJoints, SkeletonDataError::kTooManyJoints},
        {abin::SkaterRigFault::kParentCycle, SkeletonDataError::kParentCycle},
        {abin::SkaterRigFault::kTooManyAnimBones, SkeletonDataError::kTooManyAnimBones},
        {abin::SkaterRigFault::kNotFinite, SkeletonDataError::kBadValue},
    };
    RigImage good(abin::MakeSkaterRig());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        RigImage broken(abin::BrokenSkaterRig(c.fault));
        SkeletonData fresh;
        EXPECT_FALSE(broken.Init(fresh));
        EXPECT_EQ(fresh.GetError(), c.error);
        EXPECT_EQ(fresh.mHir, nullptr);
        EXPECT_EQ(fresh.mBoneIds[0], -1);
        // A refused rig leaves the tables of an earlier one alone.
        SkeletonData kept;
        ASSERT_TRUE(good.Init(kept));
        const int32_t hips = kept.mBoneIds[P::PART_HIPS];
        EXPECT_FALSE(broken.Init(kept));
        EXPECT_EQ(kept.mHir, good.Hierarchy());
        EXPECT_EQ(kept.mBoneIds[P::PART_HIPS], hips);
        EXPECT_EQ(kept.GetNumJoints(), 22);
    }
    // A parent index outside the hierarchy.
    abin::SkaterRig outside = abin::MakeSkaterRig();
    outside.hierarchy.parents[5] = 77;
    RigImage bad(outside);
    SkeletonData data;
    EXPECT_FALSE(bad.Init(data));
    EXPECT_EQ(data.GetError(), SkeletonDataError::kBadParent);
    // A chain through a later bone whose own parent lies far outside: refused before any chain is
    // followed into it.
    abin::SkaterRig later = abin::MakeSkaterRig();
    later.hierarchy.parents[5] = 6;
    later.hierarchy.parents[6] = 1 << 24;
    RigImage farOut(later);
    SkeletonData chained;
    EXPECT_FALSE(farOut.Init(chained));
    EXPECT_EQ(chained.GetError(), SkeletonDataError::kBadParent);
    EXPECT_FALSE(data.Init(nullptr, good.Params(), kFullChunk, good.pose.data()));
    EXPECT_EQ(data.GetError(), SkeletonDataError::kNoData);
}

TEST(SkeletonData, ATruncatedChunkIsRefused) {
    RigImage rig(abin::MakeSkaterRig());
    for (uint32_t size : {0u, 4u, 15u, 16u, 17u, 16u + 112u, kFullChunk - 1}) {
        SkeletonData data;
        EXPECT_FALSE(data.Init(rig.Hierarchy(), rig.Params(), size, rig.pose.data())) << size;
        EXPECT_EQ(data.GetError(), SkeletonDataError::kChunkTooShort) << size;
    }
    SkeletonData data;
    EXPECT_TRUE(data.Init(rig.Hierarchy(), rig.Params(), kFullChunk, rig.pose.data()));
}

// Byte flips and cuts of the physics chunk: Init either refuses or builds tables that stay inside
// their arrays.
TEST(SkeletonData, FlippedAndCutChunksNeverBuildBrokenTables) {
    const abin::SkaterRig desc = abin::MakeSkaterRig();
    std::mt19937 random(93);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        RigImage rig(desc);
        const int flips = 1 + int(random() % 6);
        for (int f = 0; f < flips; ++f) rig.params.data()[random() % rig.params.size] ^= uint8_t(1u << (random() % 8));
        const uint32_t size = round % 5 == 0 ? uint32_t(random() % (rig.params.size + 1)) : rig.params.size;
        SkeletonData data;
        if (!data.Init(rig.Hierarchy(), rig.Params(), size, rig.pose.data())) continue;
        ++accepted;
        EXPECT_LE(data.GetNumJoints(), 22);
        for (int p = 0; p < kNumParts; ++p) {
            EXPECT_GE(data.mBoneIds[p], 0);
            EXPECT_LT(data.mBoneIds[p], data.mNumAnimBones);
            EXPECT_GE(int(data.mParentPartIdx[p]), -1);
            EXPECT_LT(int(data.mParentPartIdx[p]), kNumParts);
            EXPECT_LE(data.mChildren[p].numChildren, 3);
        }
    }
    EXPECT_GT(accepted, 0) << "some flips land in values the skeleton accepts";
}

}  // namespace
