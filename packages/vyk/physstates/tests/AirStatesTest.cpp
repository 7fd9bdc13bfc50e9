// The free-flight state on the test rig: its queries and its jump hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "physdata/Trajectory.h"
#include "physout/PhysOut.h"
#include "physskateboard/SkateboardBody.h"
#include "physstates/PhysState_PhysicsAir.h"
#include "physstates/tests/StatesRig.h"
#include "scaffold/AppStubs.h"
#include "scaffold/SyncLog.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {
// Puts verdicts into the selector as a finished launch would leave them.
struct TrajectorySelectorTestAccess {
    static void SetTargetingGrind(TrajectorySelector& s, bool on) { s.mTargetingGrind = on; }
    static void SetQueryInFlight(TrajectorySelector& s, bool on) { s.mJustStartedQuery = on; }
    static void SetJustChanged(TrajectorySelector& s, bool on) { s.mHasJustChanged = on; }
    // Marks the kept launch, so that a test sees whether the next step launched again.
    static void MarkLaunch(TrajectorySelector& s) { s.mLaunchInfo.timeDelta = -1.0f; }
    static void SetFlight(TrajectorySelector& s, const PredictionResults& r, const zt::math::fpu::Vector3Template<float>& n) {
        s.mWinningResultsCopy = r;
        s.mWinningResults = &s.mWinningResultsCopy;
        s.mWinningTrajectoryCOM = r.mTrajectory;
        s.mWinningData.mTrajectoryLandingNormal = n;
        s.mReady = true;
    }
};
}  // namespace Vyk::Physics

namespace {

using namespace statestest;
namespace fpu = zt::math::fpu;
using Access = Vyk::Physics::TrajectorySelectorTestAccess;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const Vec3 kUp(0.0f, 1.0f, 0.0f);


class AirStatesTest : public ::testing::Test {
protected:
    // The selector's flights start low enough for the predicted landing to be the wheels'.
    static TrajectoryTuning FlightTuning() {
        TrajectoryTuning t = DefaultTrajectoryTuning();
        t.mMaxStartDrop = 2.0f;
        return t;
    }

    AirStatesTest()
        : selector(&r.rig.world.GetOwner(), &r.rig.input, FlightTuning()),
          physicsAir(&r.rig.input, &r.rig.reckoning, r.rig.board.get(), r.rig.skeleton.get(), &r.wipeout, &selector) {
        physicsAir.UseTuning(DefaultAirFlightTuning());
    }
    void SetUp() override {
        ASSERT_TRUE(r.rig.initialised);
        r.rig.Steps(2);
        groundY = r.rig.board->CalculateGroundPos().y;
    }

    // Phase 1 as the controller fills it for a flight: the ground frozen at take-off, gravity and
    // the previous step's up vector; the jump values stay as the test sets them.
    Script Flight(const Script& more = {}) {
        return [this, more](ProcessedPhysIn& in) {
            in.mGroundNormal = kUp;
            in.mGroundPos = Vec3(0.0f, groundY, -10.0f);
            in.mGravity = -9.8f;
            in.mFramesSinceJumpCorrect = framesSinceJumpCorrect;
            in.mLastIntendedJumpVel = intendedJumpVel;
            if (more) more(in);
        };
    }

    StatesRig r;
    TrajectorySelector selector;
    PhysState_PhysicsAir physicsAir;
    float groundY = 0.0f;
    int framesSinceJumpCorrect = 1000;
    Vec3 intendedJumpVel{0.0f, 0.0f, 0.0f};
};

// ---- physics air ----

// The first step queries (the timer starts at 0); the next query follows 7 steps later, or on
// the first step after that on which the skeleton is clear, the state valid and no query flying.
TEST_F(AirStatesTest, PhysicsAirQueriesOnItsFirstStepAndEverySeventhAfter) {
    enum Block { kNone, kContact, kInvalidState, kInFlight };
    struct Case {
        const char* name;
        Block block;
        int blockedStep;
        std::vector<int> launches;
    } cases[] = {
        {"free", kNone, 0, {1, 8, 15}},
        {"skeleton touching when due", kContact, 8, {1, 9, 16}},
        {"state invalid when due", kInvalidState, 8, {1, 9, 16}},
        {"a query still flying when due", kInFlight, 8, {1, 9, 16}},
        {"touching on the first step", kContact, 1, {2, 9, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.Enter(physicsAir, PHYSICS_STATE_PHYSICS_GROUND);
        std::vector<int> launches;
        for (int step = 1; step <= 17; ++step) {
            Access::MarkLaunch(selector);
            Access::SetQueryInFlight(selector, c.block == kInFlight && step == c.blockedStep);
            r.Step(Flight([&](ProcessedPhysIn& in) {
                if (step != c.blockedStep) return;
                if (c.block == kContact) in.mIsSkeletonInContact = true;
                if (c.block == kInvalidState) in.mPhysicsState = PHYSICS_STATE_INVALID;
            }));
            if (selector.GetLaunchInfo().timeDelta != -1.0f) launches.push_back(step);
        }
        EXPECT_EQ(launches, c.launches);
        physicsAir.Exit();
    }
}

// Within 12 steps of a jump the board is held on the jump's velocity, unless it strays: more
// than 3 m/s short vertically keeps the actual vertical speed; 3 m/s or more sideways keeps the
// actual direction at no more than the jump's horizontal speed.
TEST_F(AirStatesTest, CalcVelFromJumpHoldsTheJumpWithinItsTolerances) {
    intendedJumpVel = Vec3(0.0f, 4.0f, 3.0f);
    const int n = 6;
    const float expectedY = 4.0f - 9.8f * float(n) / 60.0f;
    struct Case {
        const char* name;
        Vec3 actual;
        Vec3 result;
    } cases[] = {
        {"on the jump", Vec3(0.0f, expectedY, 3.0f), Vec3(0.0f, expectedY, 3.0f)},
        {"2.9 short vertically: fixed", Vec3(0.0f, expectedY - 2.9f, 3.0f), Vec3(0.0f, expectedY, 3.0f)},
        {"3 short vertically: left", Vec3(0.0f, expectedY - 3.0f, 3.0f), Vec3(0.0f, expectedY - 3.0f, 3.0f)},
        {"above the jump: fixed", Vec3(0.0f, expectedY + 5.0f, 3.0f), Vec3(0.0f, expectedY, 3.0f)},
        {"2.9 sideways: fixed", Vec3(2.9f, expectedY, 3.0f), Vec3(0.0f, expectedY, 3.0f)},
        {"3 sideways: left, clamped", Vec3(3.0f, expectedY, 3.0f), Vec3(3.0f / std::sqrt(2.0f), expectedY, 3.0f / std::sqrt(2.0f))},
        {"knocked slower: left as it is", Vec3(0.5f, expectedY, -0.5f), Vec3(0.5f, expectedY, -0.5f)},
    };
    r.Enter(physicsAir, PHYSICS_STATE_PHYSICS_GROUND);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessedPhysIn& in = r.rig.input;
        Flight()(in);
        in.mVelocity = c.actual;
        const Vec3 v = physicsAir.CalcVelFromJump(n);
        EXPECT_NEAR(v.x, c.result.x, 1e-4f);
        EXPECT_NEAR(v.y, c.result.y, 1e-4f);
        EXPECT_NEAR(v.z, c.result.z, 1e-4f);
    }

    // The board is given that velocity on the 11th step after the jump, not on the 12th.
    for (const int frames : {11, 12}) {
        SCOPED_TRACE(frames);
        framesSinceJumpCorrect = frames;
        r.Enter(physicsAir, PHYSICS_STATE_PHYSICS_GROUND);
        Vec3 set(9.0f, 9.0f, 9.0f), hold(0.0f, 0.0f, 0.0f);
        r.afterUpdate = [&](StatesRig& s) {
            set = s.rig.board->GetSkateboardBody()->GetVelocity();
            hold = physicsAir.CalcVelFromJump(frames);
        };
        r.Step(Flight([&](ProcessedPhysIn&) { r.rig.board->SetVelocity(Vec3(0.0f, 0.0f, 0.0f)); }));
        r.afterUpdate = {};
        if (frames < PhysState_PhysicsAir::kJumpCorrectionSteps) {
            EXPECT_NEAR(set.y, hold.y, 1e-4f);
            EXPECT_NEAR(set.z, hold.z, 1e-4f);
        } else {
            EXPECT_GT(std::fabs(set.y - hold.y), 1.0f) << "the board keeps the world's velocity";
        }
        physicsAir.Exit();
    }
}

// The query's start velocity: the held jump velocity just after a jump; after known air the
// centre of mass's velocity less a step of gravity, times 0.96; otherwise the skeleton's.
TEST_F(AirStatesTest, PhysicsAirLaunchesWithTheJumpTheCarriedOverOrTheBoardVelocity) {
    intendedJumpVel = Vec3(0.0f, 4.0f, 3.0f);
    const Vec3 com(0.5f, 2.0f, 4.0f);
    struct Case {
        const char* name;
        int framesSinceJump;
        ePhysicsState from;
    } cases[] = {
        {"just jumped", 3, PHYSICS_STATE_PHYSICS_GROUND},
        {"from known air", 1000, PHYSICS_STATE_KNOWN_AIR},
        {"off an edge", 1000, PHYSICS_STATE_PHYSICS_GROUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framesSinceJumpCorrect = c.framesSinceJump - 1;
        Access::SetQueryInFlight(selector, false);  // the last case's query is never answered
        r.Enter(physicsAir, c.from);
        EXPECT_EQ(physicsAir.CameFromKnownAir(), c.from == PHYSICS_STATE_KNOWN_AIR);
        ++framesSinceJumpCorrect;
        Vec3 boardVelocity(0.0f, 0.0f, 0.0f), held(0.0f, 0.0f, 0.0f);
        r.Step(Flight([&](ProcessedPhysIn& in) {
            in.mCentreOfMassVelocity = com;
            boardVelocity = in.mVelocity;
            held = physicsAir.CalcVelFromJump(in.mFramesSinceJumpCorrect);
        }));
        const TrajectoryLaunchInfo& l = selector.GetLaunchInfo();
        const Vec3 expected = c.framesSinceJump < 12                 ? held
                              : c.from == PHYSICS_STATE_KNOWN_AIR ? (com + Vec3(0.0f, -0.163333341f, 0.0f)) * 0.96f
                                                                     : boardVelocity;
        EXPECT_NEAR(l.startVel.x, expected.x, 1e-5f);
        EXPECT_NEAR(l.startVel.y, expected.y, 1e-5f);
        EXPECT_NEAR(l.startVel.z, expected.z, 1e-5f);
        EXPECT_EQ(l.numTrajectories, 1);
        EXPECT_FALSE(l.playerJumped);
        physicsAir.Exit();
        EXPECT_FALSE(physicsAir.CameFromKnownAir());
    }
}

// With the correction on, the board is pushed against the animated centre of mass's move.
TEST_F(AirStatesTest, TheCentreOfMassCorrectionPushesTheBoard) {
    AirFlightTuning t = DefaultAirFlightTuning();
    Vec3 velocity[2];
    for (const bool on : {false, true}) {
        StatesRig s;
        s.rig.Steps(2);
        PhysState_PhysicsAir air(&s.rig.input, &s.rig.reckoning, s.rig.board.get(), s.rig.skeleton.get(), &s.wipeout,
                                 &s.selector);
        t.mAirUseCOMCorrection = on;
        air.UseTuning(t);
        s.Enter(air, PHYSICS_STATE_PHYSICS_GROUND);
        s.Steps(2, Flight());
        // The skater stands up in the animation: the centre of mass rises against the deck.
        s.rig.script = ragdolltest::ScriptedAnimSource(corvalo::tools::abin::MakeSkaterRig(),
                                                       ragdolltest::ScriptedAnimSource::kBind);
        s.Step(Flight());
        velocity[on] = s.rig.board->GetDeckVelocity();
        const Vec3 delta = s.rig.skeleton->GetSkeletonState().mComToDeckWorldAnimDelta;
        if (on) {
            EXPECT_GT(fpu::MagnitudeSquared(delta), 0.0f) << "the riding animation moves the centre of mass";
        }
    }
    EXPECT_GT(fpu::Magnitude(velocity[1] - velocity[0]), 1e-4f);
}

// The ratios of the air states give 0 for a divisor that is 0, negative or not a number.
TEST(AirRatio, FollowsTheDivisorRule) {
    EXPECT_EQ(AirRatio(1.0f, 0.0f, "zero"), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, kNaN), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, -2.0f), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, 4.0f), 0.25f);
}

}  // namespace
