// The grind manager over the skate test level: its own state (flicker score, permission, time in
// grind, coping relief) from scripted processed input, and its step on the level's rail and ledge
// with the real rail collision, investigator and geometry analysis in the level's physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physsystems/GrindBalance.h"
#include "physsystems/GrindInvestigator.h"
#include "physsystems/GrindJumper.h"
#include "physsystems/GrindManager.h"
#include "physsystems/GrindUtils.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"
#include "physsystems/tests/GrindTestSupport.h"

namespace {

using namespace grindtest;
namespace fpu = zt::math::fpu;

// Graphs that show which value was read.
const GrindManagerTuning kTuning{
    .mFrictionVsTimeGraph = {{0.0f, 1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f, 4.0f}},
    .mCopingReliefVerticalGraph = {{0.0f, 1.0f, 2.0f, 4.0f}, {0.0f, 0.4f, 0.5f, 0.6f}},
    .mCopingReliefAlongGraph = {{0.0f, 1.0f, 2.0f, 4.0f}, {1.0f, 1.0f, 0.5f, 0.5f}},
};

Mat On5050(float x = 0.0f) { return DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(x, 0.43f, level::kSkateRailZ)); }
// Along the ledge's edge (z), both trucks over it.
Mat OnLedge5050() { return DeckPose(Vec(0, 0, 1), Vec(0, 1, 0), kLedgeEdge + Vec(0, 0.08f, 0)); }
Mat Away() { return DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(-15, 1.0f, 10)); }

class GrindManagerTest : public GrindLevelTest {
protected:
    void SetUp() override {
        GrindLevelTest::SetUp();
        out = std::make_unique<PhysOut>();
        Mat at = world->SpawnTransform();
        at.wAxis.y += DefaultSkateboardTuning().mWheels.mWheelRadius - DefaultSkateboardTuning().mTrucks.mTruckOffsetY;
        reckoning = std::make_unique<Reckoning>(&input);
        board = std::make_unique<Skateboard>(nullptr, &world->GetOwner(), world->GetIsland(), &input, reckoning.get(),
                                             &pumping, at, DefaultSkateboardTuning());
        selector = std::make_unique<TrajectorySelector>(&world->GetOwner(), &input, DefaultTrajectoryTuning());
        wipeout = std::make_unique<Wipeout>(selector.get(), board.get(), nullptr, reckoning.get(), &input,
                                            DefaultWipeoutTuning());
        changer = std::make_unique<PhysicalPlayerStateChanger>(out.get(), &input, board.get(), nullptr,
                                                               DefaultAirStatesTuning());
        manager = std::make_unique<GrindManager>(&input, board.get(), wipeout.get(), changer.get(), selector.get(), kTuning);
        input.mDeckTransform = Away();
    }
    void TearDown() override {
        manager.reset();
        changer.reset();
        wipeout.reset();
        selector.reset();
        board.reset();
        out.reset();
        GrindLevelTest::TearDown();
    }
    // The controller's input phase as far as the grind step: the processed input is reset, the
    // scripted values put back, the manager runs.
    const GrindInvestigation& Step() {
        manager->Update();
        return input.mGrindInvestigation;
    }

    std::unique_ptr<Reckoning> reckoning;
    Pumping pumping;
    std::unique_ptr<PhysOut> out;  // after the asset test's start: it takes physics memory
    std::unique_ptr<Skateboard> board;
    std::unique_ptr<TrajectorySelector> selector;
    std::unique_ptr<Wipeout> wipeout;
    std::unique_ptr<PhysicalPlayerStateChanger> changer;
    std::unique_ptr<GrindManager> manager;
};

TEST_F(GrindManagerTest, BuildsEveryPartAndStartsClear) {
    EXPECT_NE(manager->GetCollision(), nullptr);
    EXPECT_NE(manager->GetMaterialsManager(), nullptr);
    EXPECT_NE(manager->GetInvestigator(), nullptr);
    EXPECT_NE(manager->GetBalance(), nullptr);
    EXPECT_NE(manager->GetEngagement(), nullptr);
    EXPECT_NE(manager->GetControls(), nullptr);
    EXPECT_NE(manager->GetGrindJumper(), nullptr);
    EXPECT_FALSE(manager->GetInvestigation().mIsGrindPossible);
    EXPECT_FALSE(manager->IsGrindForbidden());
    EXPECT_FALSE(manager->IsTooMuchStateFlickering());
    EXPECT_EQ(manager->GetFlickerState(), PHYSICS_STATE_INVALID);
    EXPECT_EQ(manager->GetStateFlickerScore(), 0);
    EXPECT_EQ(manager->GetFlickerAvoidGrindFrames(), 0);
    EXPECT_EQ(manager->GetTimeInGrind(), 0.0f);
    EXPECT_EQ(manager->GetGravityReliefTimer(), 0.0f);
}

TEST_F(GrindManagerTest, TheStepPublishesTheRecordInTheProcessedInput) {
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    const GrindInvestigation& r = Step();
    ASSERT_TRUE(r.mIsGrindPossible);
    EXPECT_EQ(r.mGrindType, GRIND_TYPE_5050);
    EXPECT_EQ(std::memcmp(&r, &manager->GetInvestigation(), sizeof(r)), 0);
    EXPECT_NEAR(r.mGrindDir.x, 1.0f, 1e-5f);
}

// Four changes into a boardslide a step apart pass 151; grinding comes back on the 90th step
// after the score has fallen to 151.
TEST_F(GrindManagerTest, FourBoardslideEntriesForbidGrindsUntil90StepsAfterTheScoreFalls) {
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    const ePhysicsState flicker[] = {PHYSICS_STATE_GRIND_BOARDSLIDE, PHYSICS_STATE_PHYSICS_GROUND,
                                     PHYSICS_STATE_GRIND_BOARDSLIDE, PHYSICS_STATE_PHYSICS_GROUND,
                                     PHYSICS_STATE_GRIND_BOARDSLIDE, PHYSICS_STATE_PHYSICS_GROUND,
                                     PHYSICS_STATE_GRIND_BOARDSLIDE};
    const int scores[] = {49, 48, 97, 96, 145, 144, 193};
    for (int i = 0; i < 7; ++i) {
        SetState(flicker[i]);
        const bool possible = Step().mIsGrindPossible;
        EXPECT_EQ(manager->GetStateFlickerScore(), scores[i]) << i;
        EXPECT_EQ(possible, i < 6) << i;
    }
    EXPECT_TRUE(manager->IsTooMuchStateFlickering());
    EXPECT_EQ(manager->GetFlickerAvoidGrindFrames(), 90);
    // Held in the boardslide the score falls a step at a time; at 151 the countdown starts.
    int step = 0;
    while (manager->GetStateFlickerScore() > 151) {
        const GrindInvestigation& r = Step();
        ASSERT_FALSE(r.mIsGrindPossible);
        EXPECT_TRUE(r.mHangPrimitiveExists);
        ASSERT_LT(++step, 100);
    }
    EXPECT_EQ(step, 42);
    EXPECT_FALSE(manager->IsTooMuchStateFlickering());
    EXPECT_EQ(manager->GetFlickerAvoidGrindFrames(), 89);
    // That step was the first of 90 without grinds.
    for (int i = 2; i < 90; ++i) ASSERT_FALSE(Step().mIsGrindPossible) << i;
    EXPECT_TRUE(Step().mIsGrindPossible) << "the 90th step";
    EXPECT_FALSE(manager->IsGrindForbidden());
}

TEST_F(GrindManagerTest, FlickerScoreByStateEntered) {
    struct Case {
        ePhysicsState state;
        int added;
    };
    const Case cases[] = {{PHYSICS_STATE_GRIND_BOARDSLIDE, 50}, {PHYSICS_STATE_GRIND_TIPSLIDE, 50},
                          {PHYSICS_STATE_GRIND_BACKSLASH, 50},  {PHYSICS_STATE_GRIND_5_O, 20},
                          {PHYSICS_STATE_GRIND_5050, 0},        {PHYSICS_STATE_PHYSICS_AIR, 0},
                          {PHYSICS_STATE_NONSPECIFIC, 0}};
    for (const Case& c : cases) {
        manager = std::make_unique<GrindManager>(&input, board.get(), wipeout.get(), changer.get(), selector.get(), kTuning);
        OnGround();
        Step();
        SetState(c.state);
        Step();
        EXPECT_EQ(manager->GetStateFlickerScore(), std::max(c.added - 1, 0)) << int(c.state);
        Step();
        EXPECT_EQ(manager->GetStateFlickerScore(), std::max(c.added - 2, 0)) << "no change, no score";
        EXPECT_EQ(manager->GetFlickerState(), c.state);
    }
    // Between 50-50 and the ground the score never grows.
    for (int i = 0; i < 20; ++i) {
        SetState(i % 2 ? PHYSICS_STATE_GRIND_5050 : PHYSICS_STATE_PHYSICS_GROUND);
        Step();
    }
    EXPECT_EQ(manager->GetStateFlickerScore(), 0);
}

TEST_F(GrindManagerTest, GrindPermission) {
    struct Case {
        const char* what;
        void (*setup)(ProcessedPhysIn&);
        bool forbidden;
    };
    const Case cases[] = {
        {"nothing held", [](ProcessedPhysIn&) {}, false},
        {"braking", [](ProcessedPhysIn& p) { p.mIsGenerallyBraking = true; }, true},
        {"pushing", [](ProcessedPhysIn& p) { p.mIsGenerallyPushing = true; }, true},
        {"grind illegal", [](ProcessedPhysIn& p) { p.mGrindIllegal = true; }, true},
        {"animation danger zone", [](ProcessedPhysIn& p) { p.mAnimationDangerZone = true; }, true},
        {"grind start illegal on the ground", [](ProcessedPhysIn& p) { p.mGrindStartIllegal = true; }, true},
        {"grind start illegal in a grind",
         [](ProcessedPhysIn& p) {
             p.mGrindStartIllegal = true;
             p.mPhysicsState = PHYSICS_STATE_GRIND_5050;
             p.mPhysicsCategory = PHYSICS_CATEGORY_GRIND;
         },
         false},
        {"just into the air: the state changer prevents it",
         [](ProcessedPhysIn& p) {
             p.mLastPhysicsState = PHYSICS_STATE_PHYSICS_AIR;
             p.mStateTimer = 0.05f;
         },
         true},
    };
    for (const Case& c : cases) {
        std::memset(static_cast<void*>(&input), 0, sizeof(input));
        input.mDeckTransform = On5050();
        Moving(Vec(3, 0, 0));
        OnGround();
        input.mTimeDelta = kDt;
        c.setup(input);
        changer = std::make_unique<PhysicalPlayerStateChanger>(out.get(), &input, board.get(), nullptr,
                                                               DefaultAirStatesTuning());
        manager = std::make_unique<GrindManager>(&input, board.get(), wipeout.get(), changer.get(), selector.get(), kTuning);
        const GrindInvestigation& r = Step();
        EXPECT_EQ(manager->IsGrindForbidden(), c.forbidden) << c.what;
        EXPECT_EQ(r.mIsGrindPossible, !c.forbidden) << c.what;
        EXPECT_TRUE(r.mHangPrimitiveExists || r.mIsGrindPossible) << c.what;
    }
}

TEST_F(GrindManagerTest, TimeInGrindDrivesTheFrictionScalar) {
    SetState(PHYSICS_STATE_GRIND_5050);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_NEAR(manager->GetTimeInGrind(), 0.5f, 1e-5f);
    EXPECT_NEAR(Step().mFrictionTimeScalar, 1.0f + 31.0f / 60.0f, 1e-4f) << "graph 1 + t at t = 31/60";
    SetState(PHYSICS_STATE_NONSPECIFIC);
    Step();
    EXPECT_NEAR(manager->GetTimeInGrind(), 32.0f / 60.0f, 1e-5f) << "the non-specific state counts";
    SetState(PHYSICS_STATE_PHYSICS_AIR);
    EXPECT_EQ(Step().mFrictionTimeScalar, 1.0f);
    EXPECT_EQ(manager->GetTimeInGrind(), 0.0f);
}

// Riding up into a rail from the ground, steeply: the grind states get a little gravity relief.
TEST_F(GrindManagerTest, CopingReliefCountsDownToExactlyZero) {
    input.mDeckTransform = On5050();
    Moving(Vec(2, 1, 0));  // vertical approach 1; 1 up, 2 along the rail
    const GrindInvestigation& r = Step();
    ASSERT_TRUE(r.mIsGrindPossible);
    EXPECT_EQ(r.mGrindEntryType, GRIND_ENTRY_RIDE_INTO_COPING);
    // 0.4 s by the vertical 1, times 0.5 by the speed 2 along, less this step.
    EXPECT_NEAR(r.mGravityReliefTimer, 0.2f - kDt, 1e-6f);
    input.mDeckTransform = Away();
    int steps = 0;
    while (manager->GetGravityReliefTimer() > 0.0f) {
        const float before = manager->GetGravityReliefTimer();
        EXPECT_EQ(Step().mGravityReliefTimer, std::max(before - kDt, 0.0f));
        ASSERT_LT(++steps, 20);
    }
    EXPECT_LE(steps, 12);
    EXPECT_EQ(Step().mGravityReliefTimer, 0.0f) << "and stays there";
    // In a grind no relief starts.
    input.mDeckTransform = On5050();
    SetState(PHYSICS_STATE_GRIND_5050);
    EXPECT_TRUE(Step().mIsGrindPossible);
    EXPECT_EQ(manager->GetGravityReliefTimer(), 0.0f);
}

TEST_F(GrindManagerTest, AVerticalApproachOfExactly085StartsNoRelief) {
    input.mDeckTransform = On5050();
    const Vec rail(1, 0, 0);
    // An across part whose unit vector rises exactly 0.85, and one just steeper.
    Vec v(3, 0.85f, std::sqrt(1.0f - 0.85f * 0.85f));
    for (int i = 0; i < 64 && GrindUtils::CalcVerticalApproach(rail, v) != 0.85f; ++i)
        v.z = std::nextafter(v.z, GrindUtils::CalcVerticalApproach(rail, v) > 0.85f ? 1.0f : 0.0f);
    ASSERT_EQ(GrindUtils::CalcVerticalApproach(rail, v), 0.85f);
    Moving(v);
    ASSERT_TRUE(Step().mIsGrindPossible);
    EXPECT_EQ(manager->GetGravityReliefTimer(), 0.0f);
    Moving(Vec(3, 0.86f, std::sqrt(1.0f - 0.86f * 0.86f)));
    ASSERT_TRUE(Step().mIsGrindPossible);
    EXPECT_GT(manager->GetGravityReliefTimer(), 0.0f);
}

TEST_F(GrindManagerTest, TheGeometryIsMeasuredOnlyForAPossibleGrind) {
    const GrindGeometry none;
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    input.mIsGenerallyBraking = true;
    const GrindInvestigation forbidden = Step();
    EXPECT_FALSE(forbidden.mIsGrindPossible);
    EXPECT_TRUE(forbidden.mHangPrimitiveExists);
    EXPECT_EQ(std::memcmp(&forbidden.mGrindGeometry, &none, sizeof(none)), 0) << "zero from the reset";
    input.mIsGenerallyBraking = false;

    const GrindInvestigation rail = Step();
    ASSERT_TRUE(rail.mIsGrindPossible);
    EXPECT_EQ(rail.mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_THIN_RAIL);
    EXPECT_NEAR(rail.mGrindGeometry.mPrimitiveDir.x, 1.0f, 1e-5f);
    EXPECT_NEAR(rail.mGrindGeometry.mUpmostNormal.y, 1.0f, 1e-5f);

    input.mDeckTransform = OnLedge5050();
    Moving(Vec(0, 0, 3));
    const GrindInvestigation ledge = Step();
    ASSERT_TRUE(ledge.mIsGrindPossible);
    EXPECT_EQ(ledge.mGrindType, GRIND_TYPE_5050);
    EXPECT_EQ(ledge.mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_LEDGE);
    EXPECT_NEAR(ledge.mGrindGeometry.mHighSideDir.x, 1.0f, 1e-3f) << "towards the ledge's top";
}

TEST_F(GrindManagerTest, FillPhysOutCarriesTheHangPrimitiveAndTheJump) {
    input.mDeckTransform = On5050();
    input.mIsGenerallyBraking = true;
    Step();
    out->Reset();
    manager->FillPhysOut(out.get());
    EXPECT_TRUE(out->mGrinds->mHangPrimitiveExists);
    EXPECT_FALSE(out->mGrinds->mDidJump);
    input.mDeckTransform = Away();
    Step();
    manager->FillPhysOut(out.get());
    EXPECT_FALSE(out->mGrinds->mHangPrimitiveExists);
}

}  // namespace

// The whole step with every part: the balance, the engagement, the controls and the jumper on
// the record the investigator found and the manager measured.
namespace {

TEST_F(GrindManagerTest, AFiftyFiftyFromTheGroundGoesThroughEveryPart) {
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0.5f));  // 9.5 degrees off the rail
    input.mGrindUpDown = 1.0f;
    const GrindInvestigation& r = Step();
    ASSERT_TRUE(r.mIsGrindPossible);
    EXPECT_EQ(r.mGrindType, GRIND_TYPE_5050);
    EXPECT_EQ(r.mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_THIN_RAIL);
    // Balance: from the ground the normal is the skater's up made square to the rail.
    EXPECT_NEAR(r.mGrindNormal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(r.mTargetUpVector.y, 1.0f, 1e-5f);
    EXPECT_EQ(r.mExitTiltAngleDeg, 0.0f);
    EXPECT_FALSE(r.mBalanceRequestsAutoExit);
    // Engagement: a 50-50 from the ground keeps a fifth of the across speed less.
    EXPECT_TRUE(r.mShouldGrindStateEngage);
    EXPECT_NEAR(r.mEngagementVelocity.x, 3.0f, 1e-5f);
    EXPECT_NEAR(r.mEngagementVelocity.z, 0.4f, 1e-5f);
    EXPECT_NEAR(r.mGrindImpactSpeed, 0.1f, 1e-5f);
    // Controls: the up-down input cubed, smoothed by 0.91.
    EXPECT_NEAR(r.mTruckGrindControlUD, 0.09f, 1e-5f);
    EXPECT_EQ(r.mTruckGrindControlLR, 0.0f);
    // The jumper keeps the rail; a jump off it shows in the output until the next step.
    EXPECT_EQ(manager->GetGrindJumper()->GetGrindGeometryType(), GRIND_GEOMETRY_TYPE_THIN_RAIL);
    manager->GetGrindJumper()->LaunchSkateboard(0.0f, 3.0f);
    out->Reset();
    manager->FillPhysOut(out.get());
    EXPECT_TRUE(out->mGrinds->mDidJump);
    EXPECT_NEAR(manager->GetGrindJumper()->GetJumpEnergyFraction(), 0.4f, 1e-5f);
    Step();
    manager->FillPhysOut(out.get());
    EXPECT_FALSE(out->mGrinds->mDidJump);
}

// Held on the ledge in a 50-50 the lean starts after 2 s and tips the normal towards the low
// side until the balance asks for the exit; on the thin rail nothing leans.
TEST_F(GrindManagerTest, AFiftyFiftyHeldOnTheLedgeLeansOffIt) {
    input.mDeckTransform = OnLedge5050();
    Moving(Vec(0, 0, 3));
    SetState(PHYSICS_STATE_GRIND_5050);
    float lastTilt = 0.0f;
    int exitStep = 0;
    for (int step = 1; step <= 300 && !exitStep; ++step) {
        const GrindInvestigation& r = Step();
        ASSERT_TRUE(r.mIsGrindPossible) << step;
        EXPECT_EQ(r.mGrindEntryType, GRIND_ENTRY_STAY_IN_GRIND);
        EXPECT_FALSE(r.mShouldGrindStateEngage) << "already grinding";
        if (step <= 120) {
            ASSERT_EQ(r.mExitTiltAngleDeg, 0.0f) << step;
        } else {
            ASSERT_GT(r.mExitTiltAngleDeg, lastTilt) << step;
            EXPECT_LT(r.mGrindNormal.x, 0.0f) << "towards the low side";
        }
        lastTilt = r.mExitTiltAngleDeg;
        if (r.mBalanceRequestsAutoExit) exitStep = step;
    }
    ASSERT_NE(exitStep, 0);
    EXPECT_GT(lastTilt, GrindBalance::kProbeTiltDeg) << "the probe finds the ground below the low side";
    EXPECT_LE(lastTilt, GrindBalance::kAutoExitTiltDeg);

    manager = std::make_unique<GrindManager>(&input, board.get(), wipeout.get(), changer.get(), selector.get(), kTuning);
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    for (int step = 1; step <= 200; ++step) {
        const GrindInvestigation& r = Step();
        ASSERT_TRUE(r.mIsGrindPossible);
        ASSERT_EQ(r.mExitTiltAngleDeg, 0.0f) << step;
    }
}

// The lean the balance left last step reaches the tweak: on a thin rail a grind is refused when
// the rail's high side is against it.
TEST_F(GrindManagerTest, LastStepsLeanRefusesAGrindAgainstIt) {
    input.mDeckTransform = On5050();
    Moving(Vec(3, 0, 0));
    SetState(PHYSICS_STATE_GRIND_5050);
    ASSERT_TRUE(Step().mIsGrindPossible);
    const GrindInvestigation measured = manager->GetInvestigation();
    manager->GetBalance()->mExitTiltAngleDeg = 5.0f;
    manager->GetBalance()->mHighSideDir = measured.mGrindGeometry.mHighSideDir * -1.0f;
    EXPECT_FALSE(Step().mIsGrindPossible);
    manager->GetBalance()->mExitTiltAngleDeg = 5.0f;
    manager->GetBalance()->mHighSideDir = measured.mGrindGeometry.mHighSideDir;
    EXPECT_TRUE(Step().mIsGrindPossible);
}

}  // namespace
