#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ScoringFixture.h"
#include "StepScript.h"
#include "physout/PhysOut.h"
#include "vykscore/WipeoutScorer.h"

namespace {

using namespace Vyk::Score;
using HoM::WipeoutScorer;
using Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
using Vyk::Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
using Vyk::Physics::PhysOut;
using Vyk::Physics::Vec3;
namespace sc = scoring_test;

// One step of a bail: the physics' state, the centre of mass, whether the body rests on the
// world, and one part's acceleration.
struct BailRow {
    bool mWipingOut = true;
    float mComY = 0.0f;
    bool mResting = true;
    int mHitPart = 0;
    float mAcceleration = 0.0f;
    Vec3 mComVelocity{0.0f, 0.0f, 0.0f};
};

class WipeoutScorerTestBase : public sc::ScorerFixtureTest {
protected:
    void SetUp() override {
        ScorerFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        mScorer = std::make_unique<WipeoutScorer>(mPhysOut.get());
    }
    void Step(const BailRow& bail) {
        sc::StepRow row;
        row.mState = bail.mWipingOut ? FILTERED_PHYSICS_STATE_WIPEOUT : FILTERED_PHYSICS_STATE_GROUND;
        row.mCentreOfMass = {0.0f, bail.mComY, 0.0f};
        row.mComVelocity = bail.mComVelocity;
        row.SetBodyResting(bail.mResting);
        if (bail.mHitPart > 0) row.mBones[bail.mHitPart].mAcceleration = bail.mAcceleration;
        sc::WriteStep(row, *mPhysOut);
        mScorer->Update();
    }
    const Vyk::Physics::PhysOut_Scoring2& Out() const { return *mPhysOut->mScoring2; }
    float Damage(int part) const { return mScorer->GetBoneInfo(part).mDamageAmount; }

    std::unique_ptr<WipeoutScorer> mScorer;
};

// The demo disc's tuning: neighbours share half the damage; levels 10 .. 320 points above damage
// 1, 2, 4, 8, 16, 32; air time and duration 100 points a second; drop and speed 10 a unit;
// damage 0.01 of an acceleration.
class WipeoutScorerTest : public WipeoutScorerTestBase {
protected:
    static void SetUpTestSuite() { OpenVault(sc::DemoScoringSources(), "wipeouts_demo"); }
};

TEST_F(WipeoutScorerTest, AGroundBailScoresSpeedDurationAndBonesOnly) {
    BailRow first;
    first.mComVelocity = {3.0f, 0.0f, 4.0f};  // 5 units a second: 50 points
    first.mHitPart = 12;
    first.mAcceleration = 300.0f;  // damage 3 on part 12
    Step(first);
    EXPECT_FALSE(Out().mHoM_BailCompleted);
    EXPECT_EQ(Out().mHoM_IncrementingScore, 50u + 40u + 1u);  // one step: 1.67 duration points
    for (int i = 0; i < 29; ++i) Step({});
    EXPECT_EQ(Out().mHoM_IncrementingScore, 50u + 40u + 50u);  // half a second
    EXPECT_EQ(Out().mHoM_IncrementingBoneData.mBones[11].mDamageLevel, HoM::eDamageLevel_Bruise);

    BailRow over;
    over.mWipingOut = false;
    Step(over);
    const auto& s = Out();
    EXPECT_TRUE(s.mHoM_BailCompleted);
    EXPECT_EQ(s.mHoM_Score, 140u);  // bones 20 + 10 + 10, duration 50, speed 50: no fall
    EXPECT_EQ(s.mHoM_MaxAirDrop, 0.0f);
    EXPECT_EQ(s.mHoM_MaxAirTimeInSeconds, 0.0f);
    EXPECT_FLOAT_EQ(s.mHoM_WipeoutDurationInSeconds, 0.5f);
    EXPECT_FLOAT_EQ(s.mHoM_WipeoutSpeed, 5.0f);
    for (int part = 1; part <= 23; ++part) {
        HoM::EDamageLevel want = HoM::eDamageLevel_Invalid;
        if (part == 12) want = HoM::eDamageLevel_Bruise;
        if (part == 11 || part == 13) want = HoM::eDamageLevel_Scrape;
        EXPECT_EQ(s.mHoM_BoneData.mBones[part - 1].mDamageLevel, want) << part;
    }
    Step(over);
    EXPECT_FALSE(Out().mHoM_BailCompleted);  // reported in the ending step only
}

TEST_F(WipeoutScorerTest, DamageHalvesAlongTheChainStopsAtATenthAndNeverFlowsBack) {
    BailRow hit;
    hit.mHitPart = 12;
    hit.mAcceleration = 300.0f;
    Step(hit);
    const struct {
        int part;
        float damage;
    } cases[] = {{12, 3.0f}, {11, 1.5f}, {13, 1.5f}, {10, 0.75f}, {14, 0.75f}, {9, 0.375f}, {15, 0.375f},
                 {8, 0.1875f}, {16, 0.1875f}, {7, 0.0f}, {17, 0.0f}, {1, 0.0f}, {23, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Damage(c.part), c.damage) << c.part;

    // A small knock (damage 0.1) hurts nothing.
    BailRow knock;
    knock.mHitPart = 3;
    knock.mAcceleration = 10.0f;
    Step(knock);
    EXPECT_EQ(Damage(3), 0.0f);
}

TEST_F(WipeoutScorerTest, TwoBouncesAddTwoDropsAndKeepTheLargerAir) {
    BailRow start;  // on the ground: no speed
    Step(start);
    // First air: 30 steps up to 10, landing at 0 (half a second: 50; drop 10: 100).
    for (int i = 1; i <= 30; ++i) {
        BailRow r;
        r.mResting = false;
        r.mComY = i <= 15 ? float(i) * 10.0f / 15.0f : 10.0f - float(i - 15) * 0.5f;
        Step(r);
    }
    Step({});
    EXPECT_EQ(mScorer->mScore, 150);
    // Second air: 12 steps up to 5 (0.2 s: 20; drop 5: 50).
    for (int i = 1; i <= 12; ++i) {
        BailRow r;
        r.mResting = false;
        r.mComY = i <= 6 ? float(i) * 5.0f / 6.0f : 5.0f - float(i - 6) * 0.5f;
        Step(r);
    }
    Step({});
    EXPECT_EQ(mScorer->mScore, 150 + 70);
    BailRow over;
    over.mWipingOut = false;
    Step(over);
    EXPECT_FLOAT_EQ(Out().mHoM_MaxAirDrop, 10.0f);
    EXPECT_FLOAT_EQ(Out().mHoM_MaxAirTimeInSeconds, 0.5f);
    EXPECT_FLOAT_EQ(Out().mHoM_WipeoutDurationInSeconds, 45.0f / 60.0f);
    EXPECT_EQ(Out().mHoM_Score, 220u + 75u);  // falls + 0.75 s
}

TEST_F(WipeoutScorerTest, ANewBailStartsFromNothing) {
    BailRow hit;
    hit.mHitPart = 12;
    hit.mAcceleration = 300.0f;
    hit.mComVelocity = {10.0f, 0.0f, 0.0f};
    Step(hit);
    BailRow over;
    over.mWipingOut = false;
    Step(over);
    Step({});
    EXPECT_EQ(Damage(12), 0.0f);
    EXPECT_EQ(Out().mHoM_IncrementingScore, 1u);  // no speed, no bones: one step of duration
}

// Tuning of our own for the limits: part 1 -> 2 -> 3 -> 1 at factor 2, part 2 also straight back to
// 1, part 1 also to the root (0) and to parts that do not exist; thresholds 1 .. 6 on parts 4 and 5.
std::string EdgeTuning() {
    auto bone = [](const std::string& links) {
        return "0  " + links + "  1 1.0  2 2.0  3 3.0  4 4.0  5 5.0  6 6.0";
    };
    const std::string none = "-1 0.0";
    std::string bones[23];
    for (std::string& b : bones) b = bone(none + " " + none + " " + none + " " + none);
    bones[0] = bone("2 2.0  0 1.0  30 5.0  -5 5.0");
    bones[1] = bone("3 2.0  1 0.5  " + none + " " + none);
    bones[2] = bone("1 2.0  " + none + " " + none + " " + none);
    bones[4] = "0  -1 0.0 -1 0.0 -1 0.0 -1 0.0  100 0.0  200 -1.0  300 nan  400 4.0  -50 5.0  -60 6.0";
    std::string list;
    for (const std::string& b : bones) list += " " + b;
    return "collection scoring_wipeouts default\n  Bones = words" + list +
           "\n  PointsByWipeoutDuration = floats 0 0 1 0  0 1 2 3 4 5 6 7  0 0 0 0 0 0 0 0\n"
           "  DamagePerAcceleration = 1\nend\n";
}

class WipeoutTuningTest : public WipeoutScorerTestBase {
protected:
    static void SetUpTestSuite() { OpenVault(EdgeTuning(), "wipeouts_edges"); }
};

TEST_F(WipeoutTuningTest, ACycleOfFactorTwoEndsAtTheDepthBound) {
    static_assert(WipeoutScorer::kMaxDamageDepth == 8);
    BailRow hit;
    hit.mHitPart = 1;
    hit.mAcceleration = 1.0f;
    Step(hit);
    // 1 (depth 0) -> 2 -> 3 -> 1 (3) -> 2 -> 3 -> 1 (6) -> 2 -> 3 (8): amounts double each link;
    // the root takes part 1's amount at each visit; the way back from 2 to 1 is never taken.
    EXPECT_FLOAT_EQ(Damage(1), 1.0f + 8.0f + 64.0f);
    EXPECT_FLOAT_EQ(Damage(2), 2.0f + 16.0f + 128.0f);
    EXPECT_FLOAT_EQ(Damage(3), 4.0f + 32.0f + 256.0f);
    EXPECT_FLOAT_EQ(Damage(0), 1.0f + 8.0f + 64.0f);
    for (int part = 4; part <= 23; ++part) EXPECT_EQ(Damage(part), 0.0f) << part;
}

TEST_F(WipeoutTuningTest, ADamageEqualToAThresholdStaysBelowIt) {
    const struct {
        float damage;
        HoM::EDamageLevel level;
    } cases[] = {{1.0f, HoM::eDamageLevel_Invalid}, {1.5f, HoM::eDamageLevel_Scrape}, {2.0f, HoM::eDamageLevel_Scrape},
                 {2.01f, HoM::eDamageLevel_Bruise}, {6.0f, HoM::eDamageLevel_BreakPart}, {7.0f, HoM::eDamageLevel_BreakAll},
                 {std::numeric_limits<float>::quiet_NaN(), HoM::eDamageLevel_Invalid}};
    for (const auto& c : cases) {
        Step({});  // a new bail each time: the last one ends
        BailRow over;
        over.mWipingOut = false;
        Step(over);
        BailRow hit;
        hit.mHitPart = 4;
        hit.mAcceleration = c.damage;
        Step(hit);
        EXPECT_EQ(Out().mHoM_IncrementingBoneData.mBones[3].mDamageLevel, c.level) << c.damage;
    }
}

TEST_F(WipeoutTuningTest, LevelsWithoutAPositiveThresholdAreSkippedAndNegativePointsClampTheTotal) {
    BailRow hit;
    hit.mHitPart = 5;
    hit.mAcceleration = 5.5f;  // passes 4 (Dislocate, 400) and 5 (BreakPart, -50)
    Step(hit);
    EXPECT_EQ(Out().mHoM_IncrementingBoneData.mBones[4].mDamageLevel, HoM::eDamageLevel_BreakPart);
    EXPECT_EQ(mScorer->GetBoneScore(), -50);
    EXPECT_EQ(Out().mHoM_IncrementingScore, 0u);
    hit.mAcceleration = 1.0f;  // 6.5: BreakAll, -60
    Step(hit);
    EXPECT_EQ(mScorer->GetBoneScore(), -60);
    hit.mHitPart = 5;
    hit.mAcceleration = 0.0f;
    Step(hit);
    EXPECT_EQ(Out().mHoM_IncrementingScore, 0u);
}

}  // namespace
