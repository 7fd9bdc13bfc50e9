// The camera and audio records decoded field by field from what their providers write, and the
// audio trick tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <cstdint>

#include "activitymanager/ActivityManager.h"
#include "code/sim/provideables/AudioProvideable.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "physout/PhysOut.h"
#include "phystypes/AnimOutTrickData.h"

namespace {

using Vyk::AudioProvideable;

template <size_t N> uint32_t Word(const uint8_t (&b)[N], size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
template <size_t N> float Float(const uint8_t (&b)[N], size_t at) { return std::bit_cast<float>(Word(b, at)); }
template <size_t N> int32_t Int(const uint8_t (&b)[N], size_t at) { return int32_t(Word(b, at)); }
// A bit field of a word, counted from the most significant bit.
uint32_t Bits(uint32_t word, unsigned from, unsigned width) { return word >> (32 - from - width) & ((1u << width) - 1); }

TEST(CameraRecord, TheFrameLiesAsInMemoryWithThreePadBytes) {
    Vyk::CameraCore::CameraFrame frame;
    frame.mMatrix.wAxis = {1, 2, 3};
    frame.mMatrixPrevious.xAxis = {0, 0, -1};
    frame.mVelocity = {4, 5, 6};
    frame.mAngularVelocity.z = 7;
    frame.mFOV = 0.8f;
    frame.mNearPlane = 0.25f;
    frame.mMotionBlurMultiplier = 2.0f;
    frame.mCameraIndexOverride = -3;
    frame.mHardCut = true;
    uint8_t bytes[Vyk::CameraProvideable::kCapacity];
    std::fill(std::begin(bytes), std::end(bytes), uint8_t(0xEE));
    Vyk::CameraProvideable::WriteFrame(frame, bytes);
    static_assert(sizeof bytes == 140);
    EXPECT_EQ(Float(bytes, 0), 1.0f) << "identity rows first";
    EXPECT_EQ(Float(bytes, 36), 1.0f);
    EXPECT_EQ(Float(bytes, 44), 3.0f);
    EXPECT_EQ(Float(bytes, 56), -1.0f);
    EXPECT_EQ(Float(bytes, 100), 5.0f);
    EXPECT_EQ(Float(bytes, 116), 7.0f);
    EXPECT_EQ(Float(bytes, 120), 0.8f);
    EXPECT_EQ(Float(bytes, 124), 0.25f);
    EXPECT_EQ(Float(bytes, 128), 2.0f);
    EXPECT_EQ(Int(bytes, 132), -3);
    EXPECT_EQ(Word(bytes, 136), 0x01000000u) << "the flag, then zero padding";
}

TEST(AudioTricks, TypesAndScrapesByPackedName) {
    const struct {
        const char* name;
        int32_t type;
        bool scrape;
    } cases[] = {
        {"Kickflip", 0, false},      {"KICKFLIP", 0, false},        {"kickflip3", 0, false},
        {"n_kickflip4", 14, false},  {"N_360InwardHeelflip", 27, false}, {"Nollie", 29, false},
        {"latebackfootheelflip", 15, false}, {"latefsshuv", 30, false}, {"heelflip4", 1, false},
        {"PopShuvit", 2, true},      {"n_fs360popshuvit", 23, true}, {"360Flip", 10, true},
        {"Laserflip", 11, false},    {"Boneless", -1, false},       {"", -1, false},
    };
    for (const auto& c : cases) {
        const Util::FastString<36> name(c.name);
        EXPECT_EQ(Vyk::GetTrickType(name), c.type) << c.name;
        EXPECT_EQ(Vyk::TrickWithScrape(name), c.scrape) << c.name;
    }
}

class AudioRecordTest : public ::testing::Test {
protected:
    // Other cases of this binary leave the back end made; these start without it.
    void SetUp() override { dizov::SingletonHolder<Vyk::BE::BackEndManager>::Destroy(); }
    void TearDown() override {
        Vyk::ActivityManager::sMainChallenge = nullptr;
        Vyk::ActivityManager::sMainChallengeType = 0;
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Destroy();
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    }
    void Write() {
        AudioProvideable::WriteGlobal(out, global);
        AudioProvideable::WriteSkater(out, skater);
    }
    Vyk::Physics::PhysOut out;
    uint8_t global[AudioProvideable::kGlobalSize];
    uint8_t skater[AudioProvideable::kSkaterSize];
};

TEST_F(AudioRecordTest, TheGlobalPartNamesTheChallengeAndTheMode) {
    out.mIntents->mIsPlayerProvidingInput = true;
    Write();
    EXPECT_EQ(Int(global, 0), 54) << "no main challenge";
    EXPECT_EQ(Bits(Word(global, 4), 0, 1), 1u);
    EXPECT_EQ(Bits(Word(global, 4), 5, 3), 6u) << "no game interface";
    EXPECT_EQ(Word(global, 4) & 0x78FFFFFFu, 0u) << "ranks and padding";

    int challenge = 0;
    Vyk::ActivityManager::sMainChallenge = &challenge;
    Vyk::ActivityManager::sMainChallengeType = 17;
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_QuickPlay;
    out.mIntents->mIsPlayerProvidingInput = false;
    Write();
    EXPECT_EQ(Int(global, 0), 17);
    EXPECT_EQ(Word(global, 4), uint32_t(Vyk::BE::GM_QuickPlay) << 24);
}

TEST_F(AudioRecordTest, FieldsLandAtTheirOffsets) {
    out.mSkeleton->mSkeletonHipsPos = {1, 2, 3};
    out.mSystemReckoning->mCentreOfMassVelocity = {3, 0, 4};
    out.mSkateboardMotion->mDeckVelocity = {7, 8, 9};
    out.mAudio->mGrindType = Vyk::Physics::eGrindType(3);
    out.mCollision->mNumWheelsInContact = 2;
    out.mAir->mJumpHeight = 1.25f;
    out.mAudio->mJumpFraction = 0.75f;
    out.mSkeleton->mSkeletonFootLVelDeckSpace = {-5, -2, 3};
    out.mSkateboardReckoning->mWheelPos[3] = {10, 11, 12};
    out.mSkateboardReckoning->mEffectiveTransform.yAxis = {0, 0.5f, 0.25f};
    out.mAudio->mAveragedSkeletonCollisionInfo.mSlideSpeed[7] = 6.5f;
    out.mAudio->mAveragedSkeletonCollisionInfo.mIsFaceContact = true;
    out.mAudio->mAveragedSkeletonCollisionInfo.mSkaterImpact = 9.0f;
    out.mScoring2->mLineScore = 1234;
    out.mScoring2->mBankedPointChangeThisFrame = -20;
    out.mState->mIsWipingOut = true;
    out.mSkateboardMotion->mWheelHardness = 0.25f;
    out.mCollision->mIsBackTruckInContact = true;
    Write();
    EXPECT_EQ(Float(skater, 0), 1.0f);
    EXPECT_EQ(Float(skater, 8), 3.0f);
    EXPECT_EQ(Float(skater, 92), 9.0f);
    EXPECT_EQ(Int(skater, 96), 3);
    EXPECT_EQ(Int(skater, 100), 2);
    EXPECT_EQ(Float(skater, 112), 5.0f) << "the speed is the velocity's length";
    EXPECT_EQ(Float(skater, 132), 1.25f);
    EXPECT_EQ(Float(skater, 136), -1.0f) << "not starting to jump";
    EXPECT_EQ(Float(skater, 220), 2.0f);
    EXPECT_EQ(Float(skater, 228), 5.0f) << "the larger of |x| and |z|";
    EXPECT_EQ(Float(skater, 160 + 36 + 8), 12.0f);
    EXPECT_EQ(Float(skater, 268 + 28), 6.5f);
    EXPECT_EQ(skater[332], 0);
    EXPECT_EQ(skater[333], 1);
    EXPECT_EQ(Float(skater, 340), 9.0f);
    EXPECT_EQ(Float(skater, 404), 0.5f) << "the up axis";
    EXPECT_EQ(Int(skater, 420), 0) << "a negative banked change";
    EXPECT_EQ(Int(skater, 428), 1234);
    EXPECT_EQ(Word(skater, 156), 1u << 28 | 1u << 26) << "wiping out, soft wheels";
    EXPECT_EQ(Word(skater, 152), 1u) << "the back truck";

    out.mAir->mIsStartingToJump = true;
    out.mScoring2->mBankedPointChangeThisFrame = 30;
    Write();
    EXPECT_EQ(Float(skater, 136), 0.75f);
    EXPECT_EQ(Int(skater, 420), 30);
}

TEST_F(AudioRecordTest, LandingLevelsKeepTheirLowTenBitsAndOnlyLandedWheelsCount) {
    auto& landing = out.mAudio->mWheelLanding;
    landing.mLanded[0] = true, landing.mImpactStrength[0] = 0.5f;
    landing.mLanded[1] = true, landing.mImpactStrength[1] = 1.5f;
    landing.mLanded[2] = false, landing.mImpactStrength[2] = 0.9f;
    landing.mLanded[3] = true, landing.mImpactStrength[3] = 0.001f;
    Write();
    const uint32_t w148 = Word(skater, 148), w152 = Word(skater, 152);
    EXPECT_EQ(Bits(w148, 9, 4), 0b1101u);
    EXPECT_EQ(Bits(w148, 13, 10), 500u);
    EXPECT_EQ(Bits(w152, 0, 10), 476u);
    EXPECT_EQ(Bits(w152, 10, 10), 0u) << "did not land";
    EXPECT_EQ(Bits(w152, 20, 10), 1u);
}

TEST_F(AudioRecordTest, OnlyATrickBeingPerformedGivesATypeAndAScrape) {
    Write();
    EXPECT_EQ(Bits(Word(skater, 148), 7, 2), 0u);
    EXPECT_EQ(Int(skater, 344), 0);
    out.mTrick->mCurrentTrickName = "FSPopShuvit";
    Write();
    EXPECT_EQ(Bits(Word(skater, 148), 7, 2), 3u) << "performing, with a scrape";
    EXPECT_EQ(Int(skater, 344), 3);
    out.mTrick->mCurrentTrickName = "Boneless";
    Write();
    EXPECT_EQ(Bits(Word(skater, 148), 7, 2), 2u);
    EXPECT_EQ(Int(skater, 344), -1);
}

}  // namespace
