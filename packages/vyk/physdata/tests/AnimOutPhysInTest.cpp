#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/XAllocator.h"
#include "physdata/AnimOutPhysIn.h"

namespace {

using namespace Vyk::Physics;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

// Keeps the tag and size of every block, and counts the blocks still out.
class TaggingAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int, unsigned int, unsigned int) override {
        tags.push_back(name);
        sizes.push_back(size);
        ++outstanding;
        // Dirty bytes, so a buffer left unfilled would show.
        void* block = ::operator new(size, std::align_val_t(16));
        std::memset(block, 0xCD, size);
        return block;
    }
    void Free(void* block, size_t) override {
        --outstanding;
        ::operator delete(block, std::align_val_t(16));
    }
    std::vector<std::string> tags;
    std::vector<size_t> sizes;
    int outstanding = 0;
};

bool IsIdentity(const Mat& m) {
    const Mat id = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    return std::memcmp(&m, &id, sizeof(Mat)) == 0;
}

TEST(AnimOutPhysInTest, PoseBuffersAreTaggedIdentityAndGivenBack) {
    for (int32_t bones : {1, 2, 57, AnimOutPhysIn::kMaxBones}) {
        TaggingAllocator allocator;
        {
            AnimOutPhysIn in(bones, allocator);
            EXPECT_EQ(allocator.tags, (std::vector<std::string>{"PoseBuffer", "LocalPoseBuffer"})) << bones;
            for (size_t size : allocator.sizes) EXPECT_EQ(size, sizeof(Mat) * size_t(bones));
            EXPECT_EQ(in.mSize, bones);
            for (int32_t i = 0; i < bones; ++i) {
                EXPECT_TRUE(IsIdentity(in.poseBuffer[i])) << bones << " bone " << i;
                EXPECT_TRUE(IsIdentity(in.localPoseBuffer[i])) << bones << " bone " << i;
            }
        }
        EXPECT_EQ(allocator.outstanding, 0) << bones;
    }
}

TEST(AnimOutPhysInTest, StartsWithTheConstructionValues) {
    AnimOutPhysIn in(20);  // the physics category
    EXPECT_GE(dizov::XAllocator::Instance()->GetBlockSize(in.poseBuffer), sizeof(Mat) * 20);
    for (bool flag : {in.mBoardIsFlipped, in.mIsRidingSwitch, in.mIsRidingFakie, in.mIsWeightForwards,
                      in.mIsRegularStance, in.mLivingWorldImpulseActive, in.mAIPhysicsInputActive,
                      in.mExternalPlayerResetActive, in.mPreventManualRespawn, in.mIsForceBraking})
        EXPECT_FALSE(flag);
    EXPECT_EQ(in.mTimeDelta, 1.0f / 60.0f);
    EXPECT_EQ(in.mCompression, 0.5f);
    EXPECT_EQ(in.mTruckTightness, 0.0f);
    EXPECT_EQ(in.mWheelHardness, 0.0f);
    EXPECT_EQ(in.motionGraphIntents.Size(), 0u);
    EXPECT_EQ(in.attributes.Count(), 0u);
    EXPECT_FALSE(in.mAIPhysicsInput.mValidTrajectory);
}

TEST(AnimOutPhysInTest, AttributesStopAtThirty) {
    AnimOutPhysIn in(1);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(in.attributes.Add(Zadivo::Attribute("Crouch", float(i))));
    EXPECT_FALSE(in.attributes.Add(Zadivo::Attribute("Crouch", 99.0f)));
    EXPECT_EQ(in.attributes.Count(), 30u);
    EXPECT_EQ((in.attributes.end() - 1)->GetFloat(), 29.0f);
}

TEST(AnimOutPhysInDeathTest, BoneCountsOutsideTheRigAreRefused) {
    for (int32_t bones : {0, -1, AnimOutPhysIn::kMaxBones + 1}) {
        TaggingAllocator allocator;
        EXPECT_DEATH({ AnimOutPhysIn in(bones, allocator); }, "bone count") << bones;
    }
}

}  // namespace
