// The attribute decoding and the limb IK reading their tuning from a vault our writer builds.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "code/main/vykattribsys/tests/TuningVaultTest.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physdata/AnimOutPhysIn.h"
#include "physdata/ProcessedPhysIn.h"
#include "physskeleton/AnimAttributes.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/SkeletonIK.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Physics;

const char* const kTuning =
    "collection anim_motion jumping\n  normalise_jump_strength = true\n  jump_strength_low_threshold = 0.25\n"
    "  jump_strength_high_threshold = 0.85\nend\n"
    "collection physics_jump default\n  UseSkeletonJumpAdjust = true\nend\n"
    "collection physics_skeletonik default\n  IKBlendStep = 0.05\n  HandIKFadeDistance = floats 0.2 0.3 0.4 0\nend\n"
    "collection physicsdeck default\n  DeckWidth = 0.22\n  DeckEndLength = 0.12\nend\n"
    "collection physics_animation default\n  IKMaxJointAngle = 170\n  BoardAnimatingThreshold = 0.4\n"
    "  LandingMaxSpeed = 2.5\n  LandingGroundSpring = 140\n  LandingGroundDamping = 17\n  LandingGrindSpring = 210\n"
    "  LandingGrindDamping = 23\n  LandingManualSpring = 110\n  LandingManualDamping = 15\n  LandingRestHeight = 0.88\n"
    "  LandingMinHeight = 0.6\n  LandingGroundEndTime = 0.35\n  LandingGrindSettleTime = 0.2\n"
    "  LandingGrindHeightBand = 0.004\n  LandingManualWeightGraph = floats 0 0 0 0 0 0.1 0.5 0.9 1 0.9 0.4 0\n"
    "  LandingGrindWeightGraph = floats 0 0 0 0 0 0.4 0.8 1.2 1 0.7 0.3 0\n  CoffinDuration = 0.8\n"
    "  CoffinSpeedScale = 2.5\n  CoffinHeightOffset = 0.28\n  CoffinBlendSteps = 12\n"
    "  CoffinOffsetGraph = floats 0 0 0 0 0 0.25 0.5 1 0 -0.07 -0.02 0\nend\n"
    "collection animation default\n  FootDeckHeight = 0.11\n  FootDeckHeightAlt = 0.13\n  PresentPhysicsPose = false\nend\n"
    "collection physics_skeleton default\n  TruckTiltGain = 0.8\n  TruckTiltLimit = 0.25\n  WheelCompressionLimit = 0.015\n"
    "  FeetIKCompressionGraph = floats 0 0 0 0 -0.2 -0.1 -0.05 0 1 0.5 0.25 0\n  FeetIKCompressionThreshold = -0.01\nend\n"
    "collection physics_trajectory default\n  NumTrajectories = 7\n  ConeAngleX = 12\n  ConeAngleZ = 18\nend\n";

class SkeletonVaultTest : public corvalo::test::TuningVaultTest {
public:
    static void SetUpTestSuite() { LoadSuiteVault(CORVALO_ATTRIB_SCHEMA, kTuning, "skeleton/data/db/"); }
};

TEST_F(SkeletonVaultTest, TheJumpIsNormalisedAndTheSkeletonsAdjustUsedAsTheVaultSays) {
    const AnimAttributeTuning t = AnimAttributeTuningFromAttributes();
    EXPECT_TRUE(t.mNormaliseJumpStrength);
    EXPECT_FLOAT_EQ(t.mJumpStrengthLowThreshold, 0.25f);
    EXPECT_FLOAT_EQ(t.mJumpStrengthHighThreshold, 0.85f);
    EXPECT_TRUE(t.mUseSkeletonJumpAdjust);

    AnimOutPhysIn anim(4);
    ASSERT_TRUE(anim.attributes.Add(Zadivo::Attribute(Util::FastString<30>("TrickHeight"), 0.9f)));
    ASSERT_TRUE(anim.attributes.Add(Zadivo::Attribute(Util::FastString<30>("jump"), 1.0f)));
    AnimAttributeSource source;
    source.mAnimOutPhysIn = &anim;
    source.mJumpAdjustX = 0.3f;
    ProcessedPhysIn in;
    AnimOut out;
    ProcessAnimAttributes(source, in, out);
    EXPECT_EQ(in.mJumpStrength, 1.0f);
    EXPECT_EQ(in.mJumpAdjustX, 0.3f);
}

TEST_F(SkeletonVaultTest, TheIKTuningComesFromItsFiveClasses) {
    const SkeletonIKTuning t = SkeletonIKTuningFromAttributes();
    EXPECT_FLOAT_EQ(t.mIKBlendStep, 0.05f);
    EXPECT_FLOAT_EQ(t.mHandIKFadeDistance.y, 0.3f);
    EXPECT_FLOAT_EQ(t.mHandIKFadeDistance.z, 0.4f);
    EXPECT_FLOAT_EQ(t.mDeckWidth, 0.22f);
    EXPECT_FLOAT_EQ(t.mDeckEndLength, 0.12f);
    EXPECT_FLOAT_EQ(t.mIKMaxJointAngle, 170.0f);
    EXPECT_FLOAT_EQ(t.mFootDeckHeight, 0.11f);
    EXPECT_FLOAT_EQ(t.mFootDeckHeightAlt, 0.13f);
}

TEST_F(SkeletonVaultTest, TheSkeletonsOwnTuningComesFromItsFourClasses) {
    const SkeletonStepTuning t = SkeletonStepTuningFromAttributes();
    EXPECT_FLOAT_EQ(t.mBoardAnimatingThreshold, 0.4f);
    EXPECT_FALSE(t.mPresentPhysicsPose);
    EXPECT_FLOAT_EQ(t.mTruckTiltGain, 0.8f);
    EXPECT_FLOAT_EQ(t.mTruckTiltLimit, 0.25f);
    EXPECT_FLOAT_EQ(t.mWheelCompressionLimit, 0.015f);
    EXPECT_FLOAT_EQ(t.mFeetIKCompressionX[0], -0.2f);
    EXPECT_FLOAT_EQ(t.mFeetIKCompressionY[1], 0.5f);
    EXPECT_FLOAT_EQ(t.mFeetIKCompressionThreshold, -0.01f);
    EXPECT_EQ(t.mNumTrajectories, 7);
    EXPECT_FLOAT_EQ(t.mConeAngleX, 12.0f);
    EXPECT_FLOAT_EQ(t.mConeAngleZ, 18.0f);
}

TEST_F(SkeletonVaultTest, TheLandingSpringComesFromPhysicsAnimation) {
    const LandingAdjustTuning t = SkeletonStepTuningFromAttributes().mLanding;
    EXPECT_FLOAT_EQ(t.mMaxLandingSpeed, 2.5f);
    EXPECT_FLOAT_EQ(t.mGroundSpring, 140.0f);
    EXPECT_FLOAT_EQ(t.mGroundDamping, 17.0f);
    EXPECT_FLOAT_EQ(t.mGrindSpring, 210.0f);
    EXPECT_FLOAT_EQ(t.mGrindDamping, 23.0f);
    EXPECT_FLOAT_EQ(t.mManualSpring, 110.0f);
    EXPECT_FLOAT_EQ(t.mManualDamping, 15.0f);
    EXPECT_FLOAT_EQ(t.mRestHeight, 0.88f);
    EXPECT_FLOAT_EQ(t.mMinHeight, 0.6f);
    EXPECT_FLOAT_EQ(t.mGroundEndTime, 0.35f);
    EXPECT_FLOAT_EQ(t.mGrindSettleTime, 0.2f);
    EXPECT_FLOAT_EQ(t.mGrindHeightBand, 0.004f);
    EXPECT_FLOAT_EQ(t.mManualWeightX[1], 0.1f);
    EXPECT_FLOAT_EQ(t.mManualWeightY[2], 0.4f);
    EXPECT_FLOAT_EQ(t.mGrindWeightX[3], 1.2f);
    EXPECT_FLOAT_EQ(t.mGrindWeightY[1], 0.7f);
    EXPECT_FLOAT_EQ(t.mCoffinDuration, 0.8f);
    EXPECT_FLOAT_EQ(t.mCoffinSpeedScale, 2.5f);
    EXPECT_FLOAT_EQ(t.mCoffinHeightOffset, 0.28f);
    EXPECT_EQ(t.mCoffinBlendSteps, 12);
    EXPECT_FLOAT_EQ(t.mCoffinOffsetX[1], 0.25f);
    EXPECT_FLOAT_EQ(t.mCoffinOffsetY[1], -0.07f);
}

// The demo disc carries our landing values.
class SkeletonDemoVaultTest : public assets::test::GameAssetTest {
protected:
    void TearDown() override {
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        corvalo::test::UnloadVault(mVault);
        GameAssetTest::TearDown();
    }
    Attrib::Vault* mVault = nullptr;
};

TEST_F(SkeletonDemoVaultTest, TheDemoDiscHoldsOurLandingValues) {
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    const std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    assets::test::StartOnce();
    std::string error;
    mVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources.c_str(), "skeleton/demo/data/db/", error);
    ASSERT_NE(mVault, nullptr) << error;
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    const LandingAdjustTuning read = SkeletonStepTuningFromAttributes().mLanding;
    const LandingAdjustTuning& ours = DefaultSkeletonStepTuning().mLanding;
    static_assert(sizeof(LandingAdjustTuning) % 4 == 0);
    for (size_t i = 0; i < sizeof read / 4; ++i) {
        uint32_t a, b;
        std::memcpy(&a, reinterpret_cast<const char*>(&read) + 4 * i, 4);
        std::memcpy(&b, reinterpret_cast<const char*>(&ours) + 4 * i, 4);
        EXPECT_EQ(a, b) << "word " << i;
    }
}

}  // namespace
