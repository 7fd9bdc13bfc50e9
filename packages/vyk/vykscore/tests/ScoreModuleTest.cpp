#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "ScoringFixture.h"
#include "StepScript.h"
#include "dizov/XAllocator.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "tests/support/CountingNew.h"
#include "vykscore/AirCollector.h"
#include "vykscore/GroundCollectors.h"
#include "vykscore/Nursary.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/ScoreModule.h"
#include "vykscore/ScoringMeter.h"
#include "vykscore/ScoringQueries.h"
#include "vykscore/Sequence.h"
#include "vykscore/WipeoutScorer.h"

namespace {

using namespace Vyk::Score;
using scoring_test::SlotRequest;
using scoring_test::StepRow;
using Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
using Vyk::Physics::FILTERED_PHYSICS_STATE_GRIND;
using Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
using Vyk::Physics::FILTERED_PHYSICS_STATE_TELEPORT;
using Vyk::Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
using Vyk::Physics::PhysOutConditionerExternalInput;
namespace sc = scoring_test;

// The demo disc's scoring, with tuning lines replaced.
std::string DemoSources(std::initializer_list<std::pair<const char*, const char*>> replacements = {}) {
    std::string s = sc::DemoScoringSources();
    for (const auto& [from, to] : replacements) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, std::strlen(from), to);
    }
    return s;
}

class ScoreModuleTestBase : public sc::ScorerFixtureTest {
protected:
    void SetUp() override {
        ScorerFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        mModule = std::make_unique<ScoreModule>(mPhysOut.get());
    }
    void Run(const StepRow& row) {
        sc::WriteStep(row, *mPhysOut);
        sc::WriteInput(row, ++mTick, mInput);
        mModule->Update(mInput);
    }
    void Run(const StepRow& row, int steps) {
        for (int i = 0; i < steps; ++i) Run(row);
    }
    static StepRow Ground() { return StepRow{}; }
    static StepRow Air(const char* name = "", uint32_t bits = 0) {
        StepRow r;
        r.mState = FILTERED_PHYSICS_STATE_AIR;
        r.mWheels = 0;
        r.mName = name;
        r.mName2 = name;
        r.mBits = bits;
        return r;
    }
    static StepRow Wipeout() {
        StepRow r;
        r.mState = FILTERED_PHYSICS_STATE_WIPEOUT;
        r.mWheels = 0;
        return r;
    }
    // A nose manual moving 1/6 of a unit a step (10 units a second) at speed 10.
    StepRow Manual() {
        StepRow r;
        r.mBits = sc::kNoseManual;
        r.mDeckSpeed = 10.0f;
        mDeckZ += 1.0f / 6.0f;
        r.mDeck = {0.0f, 0.0f, mDeckZ};
        return r;
    }
    const Vyk::Physics::PhysOut_Scoring2& Out() const { return *mPhysOut->mScoring2; }
    bool InSequence() const { return mModule->GetScoreHolder()->mSequence->mInSequence; }
    void RandomSteps(uint32_t seed) {
        std::mt19937 random(seed);
        const Vyk::Physics::eFilteredPhysicsState states[] = {FILTERED_PHYSICS_STATE_GROUND, FILTERED_PHYSICS_STATE_AIR,
                                                              FILTERED_PHYSICS_STATE_GRIND, FILTERED_PHYSICS_STATE_WIPEOUT,
                                                              FILTERED_PHYSICS_STATE_TELEPORT};
        const char* names[] = {"", "kickflip", "mutegrab", "nosemanual", "ollie", "fs_50_50", "nonsense"};
        for (int i = 0; i < 3000; ++i) {
            StepRow row;
            row.mState = states[random() % 5];
            row.mWheels = int32_t(random() % 5);
            row.mName = names[random() % 7];
            row.mBits = uint32_t(random() % 256);
            row.mDeck = {float(random() % 100), float(random() % 20), float(random() % 100)};
            row.mDeckSpeed = float(random() % 20);
            row.mPumping = float(random() % 3);
            row.mGrindID = int32_t(random() % 300) - 40;
            row.mInput.mResetSequence = random() % 50 == 0;
            row.mInput.mResetScoring = random() % 200 == 0;
            row.mInput.mMultiplierActive = random() % 10 != 0;
            row.mInput.mManualsAreConnectors = random() % 2 == 0;
            // Cars and people around, and pattern slots armed and dropped now and then.
            row.mInput.mVehicleCount = uint32_t(random() % 3);
            row.mInput.mPedestrianCount = uint32_t(random() % 3);
            for (uint32_t v = 0; v < 2; ++v) {
                row.mInput.mVehicles[v].mTransform.wAxis = {float(random() % 100), 0.0f, float(random() % 100)};
                row.mInput.mVehicles[v].mLength = 4.0f;
                row.mInput.mVehicles[v].mWidth = 2.0f;
                row.mInput.mPedestrians[v].mLegPos = {float(random() % 100), 0.0f, float(random() % 100)};
            }
            const int slot = int(random() % 3);
            row.mInput.mSlots[slot] = SlotRequest(random() % 3);
            row.mInput.mPatterns[slot].mLength = int32_t(random() % 5);
            for (TrickPatternItem& item : row.mInput.mPatterns[slot].mItems) {
                item.mMatchType = ETrickPatterMatchType(random() % 3);
                item.mValue.mTrickType = ETrickType(random() % eTrickTypeMax);
            }
            for (Vyk::Physics::BoneCollisionInfo& bone : row.mBones) {
                bone.mAcceleration = float(random() % 1000) - 100.0f;
                bone.mHitWorld = random() % 2 == 0;
                bone.mContactNormal = {0.0f, 1.0f, 0.0f};
            }
            row.mCentreOfMass = {0.0f, float(random() % 10), 0.0f};
            Run(row);
            const auto& s = Out();
            ASSERT_TRUE(std::isfinite(s.mMomentumMeterMultiplier) && s.mMomentumMeterMultiplier >= 1.0f) << i;
            ASSERT_GE(s.mLineTimerPoints, 0) << i;
            ASSERT_GE(s.mMomentumMeterPoints, 0) << i;
            ASSERT_TRUE(std::isfinite(s.mLineTimerSeconds) && s.mLineTimerSeconds >= 0.0f) << i;
            ASSERT_TRUE(std::isfinite(s.mMomentumMeterSeconds) && s.mMomentumMeterSeconds >= 0.0f) << i;
            ASSERT_TRUE(std::isfinite(s.mDistanceTravelledThisFrame)) << i;
            ASSERT_GE(s.mSessionScore, 0) << i;
            ASSERT_TRUE(std::isfinite(s.mHoM_WipeoutDurationInSeconds) && std::isfinite(s.mHoM_MaxAirTimeInSeconds)) << i;
            for (const HoM::BoneScoringOutData& bone : s.mHoM_IncrementingBoneData.mBones)
                ASSERT_TRUE(bone.mDamageLevel >= HoM::eDamageLevel_Invalid && bone.mDamageLevel < HoM::eDamageLevel_Max) << i;
        }
    }

    std::unique_ptr<ScoreModule> mModule;
    PhysOutConditionerExternalInput mInput;
    uint32_t mTick = 0;
    float mDeckZ = 0.0f;
};

class ScoreModuleTest : public ScoreModuleTestBase {
protected:
    static void SetUpTestSuite() { OpenVault(DemoSources(), "module_demo"); }
};

TEST_F(ScoreModuleTest, NothingScoresBeforeTheFirstGroundContact) {
    Run(Air("kickflip", sc::kTrick), 5);
    EXPECT_FALSE(mModule->IsScoringActive());
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_TELEPORT);
    EXPECT_EQ(mModule->GetCurrentCollector(), static_cast<const Nursary*>(mModule->GetOtherCollector()));
    EXPECT_EQ(Out().mTricksBegun.Size(), 0);
    EXPECT_TRUE(Out().mIsInState_Other);
    StepRow noWheels = Ground();
    noWheels.mWheels = 0;
    Run(noWheels);
    EXPECT_FALSE(mModule->IsScoringActive());
    EXPECT_FALSE(Out().mJustReactivatedScoring);

    Run(Ground());
    EXPECT_TRUE(Out().mJustReactivatedScoring);
    EXPECT_TRUE(mModule->IsScoringActive());
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_GROUND);
    EXPECT_TRUE(Out().mIsInState_Ground);
    Run(Ground());
    EXPECT_FALSE(Out().mJustReactivatedScoring);
}

TEST_F(ScoreModuleTest, AGrindAlsoStartsScoring) {
    StepRow grind;
    grind.mState = FILTERED_PHYSICS_STATE_GRIND;
    grind.mWheels = 0;
    Run(grind);
    EXPECT_TRUE(Out().mJustReactivatedScoring);
    EXPECT_TRUE(Out().mIsInState_Grinding);
}

TEST_F(ScoreModuleTest, ResetReportsItselfAndWaitsForContactAgain) {
    EXPECT_TRUE(Out().mHasBeenReset);  // made with a reset
    Run(Ground());
    EXPECT_FALSE(Out().mHasBeenReset);
    StepRow reset = Air();
    reset.mInput.mResetScoring = true;
    Run(reset);
    EXPECT_TRUE(Out().mHasBeenReset);
    EXPECT_FALSE(mModule->IsScoringActive());
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_TELEPORT);
    Run(Air());
    EXPECT_FALSE(Out().mHasBeenReset);
}

TEST_F(ScoreModuleTest, AnimationsOutlastingTheStateChangeKeepTheirCollector) {
    Run(Ground(), 3);
    Run(Air("kickflip", sc::kTrick));
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_AIR);
    StepRow landing = Ground();
    landing.mName = "kickflip";
    landing.mBits = sc::kTrick;
    Run(landing, 2);  // the flip still plays: still the air
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_AIR);
    EXPECT_EQ(mModule->GetCurrentCollector(), static_cast<const Nursary*>(mModule->GetAirCollector()));
    Run(Ground());
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_GROUND);
    EXPECT_EQ(mModule->GetCurrentCollector(), static_cast<const Nursary*>(mModule->GetGroundCollector()));

    StepRow manual = Manual();
    Run(manual);
    StepRow takeoff = Air("nosemanual", sc::kNoseManual);
    Run(takeoff, 2);  // a ground trick still plays: still the ground
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_GROUND);
    Run(Air());
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_AIR);
}

TEST_F(ScoreModuleTest, AWipeoutEndsTheLineEvenWhenNoneRan) {
    Run(Ground(), 3);
    EXPECT_FALSE(Out().mLineTimerFinished);
    Run(Wipeout());
    EXPECT_TRUE(Out().mLineTimerFinished);
    EXPECT_TRUE(Out().mJustWipedOut);
    EXPECT_FALSE(Out().mWipeoutInterruptedTrick);
    Run(Wipeout());
    EXPECT_FALSE(Out().mLineTimerFinished);
    EXPECT_FALSE(Out().mJustWipedOut);
    // A teleport the physics asks for counts as a wipeout.
    Run(Ground(), 2);
    mPhysOut->Reset();
    sc::WriteStep(Ground(), *mPhysOut);
    mPhysOut->mState->mPhysicsRequestedTeleport = true;
    mModule->Update(mInput);
    EXPECT_EQ(mModule->GetFilteredPhysState(), FILTERED_PHYSICS_STATE_WIPEOUT);
    EXPECT_TRUE(Out().mJustWipedOut);
}

TEST_F(ScoreModuleTest, RawScorablesReportTheirStartAndEnd) {
    Run(Ground(), 3);
    Run(Air("kickflip", sc::kTrick));
    EXPECT_EQ(Out().mRawScorableStarted, eScorableID_kickflip);
    EXPECT_EQ(Out().mRawScorableEnded, eScorableID_INVALID);
    Run(Air("kickflip", sc::kTrick));
    EXPECT_EQ(Out().mRawScorableStarted, eScorableID_INVALID);
    Run(Air("mutegrab", sc::kGrabbing));
    EXPECT_EQ(Out().mRawScorableEnded, eScorableID_kickflip);
    EXPECT_EQ(Out().mRawScorableStarted, eScorableID_mutegrab);
    Run(Air());
    EXPECT_EQ(Out().mRawScorableEnded, eScorableID_mutegrab);
    EXPECT_EQ(Out().mRawScorableStarted, eScorableID_INVALID);
}

TEST_F(ScoreModuleTest, DistanceIsMeasuredFromTheStepAfterScoringStarts) {
    StepRow a = Ground();
    a.mDeck = {0.0f, 0.0f, 1.0f};
    Run(a);  // the contact: scoring starts, nothing measured yet
    EXPECT_EQ(Out().mDistanceTravelledThisFrame, 0.0f);
    StepRow b = Ground();
    b.mDeck = {3.0f, 0.0f, 5.0f};
    Run(b);
    EXPECT_FLOAT_EQ(Out().mDistanceTravelledThisFrame, 5.0f);
    StepRow c = Wipeout();
    c.mDeck = {3.0f, 0.0f, 9.0f};
    mPhysOut->Reset();
    sc::WriteStep(c, *mPhysOut);
    mPhysOut->mState->mIsWipingOut = true;
    mModule->Update(mInput);
    EXPECT_EQ(Out().mDistanceTravelledThisFrame, 0.0f);
}

// A manual of about 1300 points ended on the ground. The multiplier paid is the one before the
// sequence fed the momentum meter (1), though the meter then reaches its first tier (1000
// points: x2) and stokes the line timer.
TEST_F(ScoreModuleTest, TheFirstSequenceIsPaidAtTheMultiplierBeforeItAndStartsTheLine) {
    Run(Ground(), 3);
    for (int i = 0; i < 480; ++i) Run(Manual());
    EXPECT_TRUE(InSequence());
    int steps = 0;
    while (!Out().mSequenceCompleted && steps < 20) {
        Run(Ground());
        ++steps;
    }
    ASSERT_TRUE(Out().mSequenceCompleted);
    const uint32_t banked = Out().mFinishedSequenceScore;
    EXPECT_GT(banked, 1000u);
    EXPECT_EQ(Out().mMomentumMeterMultiplier, 2.0f);
    EXPECT_EQ(uint32_t(Out().mLineScore), banked);  // x1, not x2
    EXPECT_TRUE(Out().mJustStartedLineTimer);
    EXPECT_EQ(uint32_t(Out().mLineTimerPoints), banked);
    EXPECT_EQ(Out().mBankedPointChangeThisFrame, int32_t(banked));
}

TEST_F(ScoreModuleTest, AGroundSequenceHoldsTheLineForTheHoldSecondsThenLetsItDrain) {
    Run(Ground(), 3);
    for (int i = 0; i < 480; ++i) Run(Manual());
    for (int i = 0; i < 20 && !Out().mSequenceCompleted; ++i) Run(Ground());
    ASSERT_GT(Out().mLineTimerPoints, 1000);
    EXPECT_EQ(mModule->GetGroundHoldLimit(), 60u);

    // A tap on the ground begins a sequence; pumping keeps it going without a scoring trick.
    StepRow tap = Ground();
    tap.mBits = sc::kTrick;
    Run(tap);
    StepRow pump = Ground();
    pump.mPumping = 1.0f;
    int held = 0, steps = 0;
    float heldPoints = -1.0f;
    while (!Out().mLineTimerFinished && steps < 2000) {
        Run(pump);
        ++steps;
        ASSERT_TRUE(InSequence()) << steps;
        if (mModule->GetGroundHoldFrames() > 0) {
            const float points = mModule->GetLineTimer()->GetPoints();
            if (held == 0) heldPoints = points;
            EXPECT_EQ(points, heldPoints);  // held where it stood, just above one point
            EXPECT_GT(points, 1.0f);
            ++held;
        }
    }
    EXPECT_EQ(held, 60);
    EXPECT_TRUE(Out().mLineTimerFinished);
    EXPECT_LE(heldPoints, 1.001f + 200.0f / 60.0f);
}

TEST_F(ScoreModuleTest, AWipeoutBanksTheSequenceAtItsFactorBelowOne) {
    Run(Ground(), 3);
    for (int i = 0; i < 60; ++i) Run(Manual());
    StepRow pump = Ground();
    pump.mPumping = 1.0f;
    Run(pump, 5);  // the manual ends and is banked; pumping keeps the sequence
    ASSERT_TRUE(InSequence());
    const float sequence = mModule->GetScoreHolder()->GetSequenceScore();
    ASSERT_GT(sequence, 100.0f);
    Run(Wipeout());
    EXPECT_TRUE(Out().mSequenceCompleted);
    EXPECT_EQ(Out().mFinishedSequenceScore, uint32_t(sequence * 0.5f));
    EXPECT_TRUE(Out().mLineTimerFinished);
}

TEST_F(ScoreModuleTest, AWipeoutInTheAirInterruptsTheTrick) {
    Run(Ground(), 3);
    Run(Air("kickflip", sc::kTrick), 3);
    Run(Wipeout());
    EXPECT_TRUE(Out().mWipeoutInterruptedTrick);
    EXPECT_TRUE(Out().mJustWipedOut);
}

class ScoreModuleFactorAboveOneTest : public ScoreModuleTestBase {
protected:
    static void SetUpTestSuite() {
        OpenVault(DemoSources({{"WipeoutSequenceFactor = 0.5", "WipeoutSequenceFactor = 1.5"}}), "module_factor");
    }
};

TEST_F(ScoreModuleFactorAboveOneTest, AFactorOfOneOrMoreIsNotApplied) {
    Run(Ground(), 3);
    for (int i = 0; i < 60; ++i) Run(Manual());
    StepRow pump = Ground();
    pump.mPumping = 1.0f;
    Run(pump, 5);
    const float sequence = mModule->GetScoreHolder()->GetSequenceScore();
    ASSERT_GT(sequence, 100.0f);
    Run(Wipeout());
    EXPECT_TRUE(Out().mSequenceCompleted);
    EXPECT_EQ(Out().mFinishedSequenceScore, uint32_t(sequence));
}

TEST_F(ScoreModuleTest, StepsAllocateNothing) {
    const StepRow busy[] = {Ground(), Manual(), Air("kickflip", sc::kTrick), Air("mutegrab", sc::kGrabbing), Ground(),
                            Wipeout()};
    Run(Ground());  // tuning and tables touched once
    const dizov::XAllocator& allocator = *dizov::XAllocator::Instance();
    auto heapAllocs = [&] {
        uint64_t n = 0;
        for (uint32_t h = 0; h < allocator.GetNumHeaps(); ++h)
            if (const dizov::tHeapInfo* info = allocator.GetHeapInfo(h)) n += info->mNumAllocs;
        return n;
    };
    const uint64_t heapBefore = heapAllocs();
    const uint64_t newsBefore = corvalo::test::HostAllocations();
    for (int i = 0; i < 600; ++i) {
        StepRow row = busy[(i / 20) % 6];
        row.mDeck = {0.0f, 0.0f, float(i) * 0.1f};
        Run(row);
    }
    EXPECT_EQ(heapAllocs(), heapBefore);
    EXPECT_EQ(corvalo::test::HostAllocations(), newsBefore);
}

// Random steps through the module; every output stays a number in its range.
TEST_F(ScoreModuleTest, RandomStepsKeepEveryOutputInRange) { RandomSteps(110); }

// Tuning that data could hold: negative and infinite rates, a NaN multiplier, a huge hold, an
// infinite damage rate and a cycle of links that double the damage.
class ScoreModuleBadTuningTest : public ScoreModuleTestBase {
protected:
    static void SetUpTestSuite() {
        OpenVault(DemoSources({{"LineTimerPointsPerSecond = 200", "LineTimerPointsPerSecond = -200"},
                               {"MomentumPointsPerSecond = 100", "MomentumPointsPerSecond = inf"},
                               {"MomentumTier1Multiplier = 2", "MomentumTier1Multiplier = nan"},
                               {"MomentumMaxPoints = 4000", "MomentumMaxPoints = inf"},
                               {"GroundSequenceHoldsLineSeconds = 1", "GroundSequenceHoldsLineSeconds = 1e30"},
                               {"LandedSwitchFactor = 1.5", "LandedSwitchFactor = nan"},
                               {"DamagePerAcceleration = 0.01", "DamagePerAcceleration = inf"},
                               {"Bones = words 0 2 0.5", "Bones = words 0 2 2.0"},
                               {"0 1 0.5 3 0.5", "0 1 2.0 3 2.0"}}),
                  "module_bad");
    }
};

TEST_F(ScoreModuleBadTuningTest, RandomStepsKeepEveryOutputInRange) {
    EXPECT_EQ(mModule->GetGroundHoldLimit(), 0xFFFFFFFFu);  // saturated
    RandomSteps(7);
}
// A standing take-off into an air with a kickflip on its first 12 steps: the flip ends in the air (the
// queries answer the air's height then), the landing pays flip and air metrics together two
// steps later, below the first momentum tier (no line starts).
TEST_F(ScoreModuleTest, AKickflipEndsInTheAirAndIsPaidWithTheAirOnLanding) {
    Run(Ground(), 3);
    float z = 0.0f;
    int endedAt = -1;
    for (int i = 0; i < 40; ++i) {
        StepRow r = Air(i < 12 ? "kickflip" : "", i < 12 ? uint32_t(sc::kTrick) : 0u);
        z += 0.1f;
        r.mDeck = {0.0f, i < 20 ? float(i) * 0.1f : float(40 - i) * 0.1f, z};
        Run(r);
        float height = -1.0f;
        const bool answered = GetCompletedTrick_Metric(mPhysOut.get(), eTrickMetricTypeHeight, height);
        if (WasTrickCompleted(mPhysOut.get())) {
            endedAt = i;
            ASSERT_EQ(Out().mTricksEnded.Size(), 1);
            EXPECT_EQ(Out().mTricksEnded[0].GetScorableID(), eScorableID_kickflip);
            EXPECT_TRUE(answered);
            EXPECT_EQ(height, Out().mAirHeightToPeak);
            EXPECT_GT(height, 1.0f);
        }
    }
    EXPECT_EQ(endedAt, 12);
    int completedAt = -1;
    for (int i = 0; i < 6; ++i) {
        StepRow r = Ground();
        r.mDeck = {0.0f, 0.0f, z};
        Run(r);
        if (!Out().mSequenceCompleted) continue;
        completedAt = i;
        const AirPeriodData& air = Out().mAirFinishedData;
        EXPECT_TRUE(Out().mAirFinished);
        const float metrics = air.mHorizontalDistancePoints + air.mHeightToPeakPoints + air.mTotalHeightGainPoints +
                              air.mPlayerSpinPoints + air.mPlayerFlipPoints;
        EXPECT_GT(metrics, 0.0f);
        EXPECT_EQ(Out().mFinishedSequenceScore, uint32_t(150.0f + metrics));  // 300 base x 0.5, a standing take-off
        EXPECT_EQ(Out().mBankedPointChangeThisFrame, int32_t(Out().mFinishedSequenceScore));
        EXPECT_EQ(Out().mLineScore, 0);
        EXPECT_EQ(Out().mMomentumMeterMultiplier, 1.0f);
    }
    EXPECT_EQ(completedAt, 2);
}

}  // namespace
