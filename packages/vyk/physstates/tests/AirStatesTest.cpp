// The two air states on the test rig: free flight with its queries and jump hold, and known air
// along flights the predictor answers on the skate test level or that a test hands the selector.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "physdata/Trajectory.h"
#include "physout/PhysOut.h"
#include "physskateboard/SkateboardBody.h"
#include "physstates/PhysState_KnownAir.h"
#include "physstates/PhysState_PhysicsAir.h"
#include "physstates/tests/StatesRig.h"
#include "physsystems/GrindAirAdjust.h"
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

bool Finite(float f) { return std::isfinite(f); }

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
          adjust(&r.rig.out, &r.rig.input),
          physicsAir(&r.rig.input, &r.rig.reckoning, r.rig.board.get(), r.rig.skeleton.get(), &r.wipeout, &selector),
          knownAir(&r.rig.input, &r.rig.reckoning, r.rig.board.get(), r.rig.skeleton.get(), &r.wipeout, &selector,
                   &adjust) {
        physicsAir.UseTuning(DefaultAirFlightTuning());
        knownAir.UseTuning(DefaultAirFlightTuning());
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

    // A straight or falling flight from the deck's centre of mass, handed to the selector as
    // the predictor's answer; lands at `frame` (no landing for a negative frame).
    PredictionResults FakeFlight(const Vec3& v0, const Vec3& g, int frame) {
        PredictionResults f;
        f.mTrajectory.m_p0 = r.rig.skeleton->GetCentreOfMass();
        f.mTrajectory.m_v0 = v0;
        f.mTrajectory.m_g = g;
        f.mTrajectory.m_T = 2.0f;
        if (frame >= 0) f.SetCollisionIndex(frame);
        else f.mCollisionInfo.mCollisionT = -1.0f;
        return f;
    }
    void GiveFlight(const PredictionResults& f, const Vec3& landingNormal = kUp) {
        Access::SetFlight(selector, f, landingNormal);
    }

    // Physics air from the ground state, the board held on the jump velocity, until the selector
    // has a flight (at most `limit` steps); then known air. The step count in physics air.
    int LaunchIntoKnownAir(int limit = 10) {
        // The ground state's exit gives the board the jump's velocity.
        r.rig.board->SetVelocity(intendedJumpVel);
        r.rig.input.mGroundPosAllStates = r.rig.board->CalculateGroundPos();
        r.Enter(physicsAir, PHYSICS_STATE_PHYSICS_GROUND);
        int steps = 0;
        while (steps < limit && !selector.IsReady()) {
            ++framesSinceJumpCorrect;
            r.Step(Flight());
            ++steps;
        }
        if (!selector.IsReady()) return steps;
        r.rig.input.mNextPhysicsState = PHYSICS_STATE_KNOWN_AIR;
        physicsAir.Exit();
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        return steps;
    }

    bool AirOutputFinite() const {
        const PhysOut_Air& a = *r.rig.out.mAir;
        for (float h : a.mHeightOfCOM)
            if (!Finite(h)) return false;
        return statestest::Finite(a.mTrajApex) && statestest::Finite(a.mTrajCollPosition) &&
               statestest::Finite(a.mTrajCurrentPos) && statestest::Finite(a.mTrajTargetHeading) &&
               statestest::Finite(a.mLandingNormal) && Finite(a.mTrajCollisionTime) && Finite(a.mTrajTotalTime) &&
               Finite(a.mJumpHeight) && Finite(a.mTrajCollisionSpeed) && r.OutputFinite();
    }

    // The air states' logs over a launch and 20 steps of known air.
    uint32_t FlightLog() {
        intendedJumpVel = Vec3(0.0f, 4.5f, 3.0f);
        framesSinceJumpCorrect = 0;
        Vyk::SyncLog log(Vyk::SL_Med, Vyk::SS_Entity, [](const void* b, uint32_t n) {
            uint32_t h = 5381;
            for (uint32_t i = 0; i < n; ++i) h = h * 33u + static_cast<const uint8_t*>(b)[i];
            return h;
        });
        LaunchIntoKnownAir();
        physicsAir.GetSyncLog(log);
        for (int i = 0; i < 20; ++i) {
            r.Step(Flight([&](ProcessedPhysIn&) { selector.Update(); }));
            knownAir.GetSyncLog(log);
        }
        return log.GetCRC();
    }

    StatesRig r;
    TrajectorySelector selector;
    GrindAirAdjust adjust;
    PhysState_PhysicsAir physicsAir;
    PhysState_KnownAir knownAir;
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

// ---- known air over a flight the predictor answered ----

// A jump of (0, 4.5, 3) m/s from the spawn: the deck follows the chosen flight, the board lands
// within 3 steps of the predicted landing, and landing on the ground hands the board the flight's
// velocity along the ground.
TEST_F(AirStatesTest, KnownAirFollowsThePredictedFlightToItsLanding) {
    intendedJumpVel = Vec3(0.0f, 4.5f, 3.0f);
    framesSinceJumpCorrect = 0;
    const int airSteps = LaunchIntoKnownAir();
    ASSERT_TRUE(selector.IsReady()) << "the predictor answers within " << airSteps << " steps";
    EXPECT_LE(airSteps, 3);
    ASSERT_EQ(r.current, &knownAir);
    const PredictionResults& flight = *selector.GetTrajectoryResults();
    const int landingFrame = flight.mCollisionInfo.mCollisionFrame;
    ASSERT_GT(flight.mCollisionInfo.mCollisionT, 0.5f)
        << "from " << flight.mTrajectory.m_p0.x << " " << flight.mTrajectory.m_p0.y << " " << flight.mTrajectory.m_p0.z
        << " at " << flight.mTrajectory.m_v0.x << " " << flight.mTrajectory.m_v0.y << " " << flight.mTrajectory.m_v0.z
        << " to " << flight.mCollisionInfo.mCollisionPos.x << " " << flight.mCollisionInfo.mCollisionPos.y << " "
        << flight.mCollisionInfo.mCollisionPos.z << " n " << flight.mCollisionInfo.mCollisionNormal.y << " board "
        << r.Deck().wAxis.y << " ground " << groundY;
    EXPECT_NEAR(knownAir.GetCollTime(), flight.mCollisionInfo.mCollisionT, 1e-6f);
    EXPECT_NEAR(knownAir.GetLandingNormal().y, 1.0f, 1e-3f);
    EXPECT_TRUE(knownAir.IsLandingHeadingValid());
    EXPECT_NEAR(knownAir.GetLandingHeading().z, 1.0f, 0.05f) << "lands travelling forwards";
    EXPECT_LT(knownAir.GetCollSpeed(), -3.0f) << "coming down onto the plane";
    EXPECT_FALSE(knownAir.StartedFlipped());

    int landedAt = -1;
    float worstFollow = 0.0f;
    for (int step = 0; step < 120 && landedAt < 0; ++step) {
        Vec3 target(0.0f, 0.0f, 0.0f);
        r.afterUpdate = [&](StatesRig& s) { target = s.rig.skeleton->GetPredictedBoardPos(); };
        r.Step(Flight([&](ProcessedPhysIn&) { selector.Update(); }));
        r.afterUpdate = {};
        ASSERT_TRUE(AirOutputFinite()) << step;
        const PhysOut_Air& a = *r.rig.out.mAir;
        EXPECT_TRUE(a.mIsTrajValid);
        EXPECT_EQ(a.mTrajIndex, knownAir.GetTrajIndex());
        if (knownAir.GetTimeInState() > DefaultAirFlightTuning().mTimeToBlendError &&
            r.rig.board->GetSkateboardBody()->GetCollisionInfo().numWheelsInContact == 0)
            worstFollow = std::max(worstFollow, fpu::Magnitude(r.Deck().wAxis - target));
        if (r.rig.board->GetSkateboardBody()->GetCollisionInfo().numWheelsInContact > 0 && knownAir.GetTimeInState() > 0.05f)
            landedAt = knownAir.GetTrajIndex();
    }
    ASSERT_GE(landedAt, 0) << "the board comes down";
    EXPECT_LE(std::abs(landedAt - landingFrame), 3) << "landing frame " << landingFrame;
    EXPECT_LT(worstFollow, 0.02f) << "the deck is on its target after the error has faded";
    EXPECT_GT(r.rig.out.mAir->mJumpHeight, 0.5f);
    EXPECT_TRUE(r.rig.out.mAir->mIsAtApex);
    EXPECT_LT(r.rig.out.mAir->mHeightOfCOM[0], 1.2f) << "the centre of mass is over the landing plane";

    // Landing in physics ground: the flight's velocity along the ground, the body's own into it.
    const int index = std::max(knownAir.GetTrajIndex(), 1);
    const Vec3 along = flight.mTrajectory.m_v0 + flight.mTrajectory.m_g * (float(index) / 60.0f);
    const float intoGround = r.rig.board->GetSkateboardBody()->GetVelocity().y;
    r.rig.input.mGroundNormal = kUp;
    r.rig.input.mNextPhysicsState = PHYSICS_STATE_PHYSICS_GROUND;
    knownAir.Exit();
    const Vec3 v = r.rig.board->GetSkateboardBody()->GetVelocity();
    EXPECT_NEAR(v.x, along.x, 1e-4f);
    EXPECT_NEAR(v.z, along.z, 1e-4f);
    EXPECT_NEAR(v.y, intoGround, 1e-4f);
    EXPECT_NEAR(r.rig.input.mZSpeed, fpu::Dot(v, r.rig.board->GetEffectiveTransform().zAxis), 1e-4f);
    EXPECT_FALSE(selector.IsReady()) << "the selector is reset on the way out";
}

// ---- known air over flights handed to the selector ----

// The landing values of a flight: a flight without a landing, or landing at once, or whose time is
// not a number, gives no flip target, no landing velocity and so no landing heading.
TEST_F(AirStatesTest, KnownAirReadsTheLandingOfTheFlight) {
    const Vec3 g(0.0f, -9.8f, 0.0f);
    struct Case {
        const char* name;
        Vec3 v0;
        int frame;
        bool nanTime;
        float flipTarget;
        bool headingValid;
    } cases[] = {
        {"a second's flight", Vec3(0.0f, 4.0f, 3.0f), 60, false, -2.0f * kPi, true},
        {"half a second", Vec3(0.0f, 2.0f, 3.0f), 30, false, -4.0f * kPi, true},
        {"no landing", Vec3(0.0f, 4.0f, 3.0f), -1, false, 0.0f, false},
        {"landing now", Vec3(0.0f, 4.0f, 3.0f), 0, false, 0.0f, true},
        {"a time that is not a number", Vec3(0.0f, 4.0f, 3.0f), 60, true, 0.0f, false},
        {"too slow along the ground", Vec3(0.0f, 4.0f, 0.5f), 60, false, -2.0f * kPi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionResults f = FakeFlight(c.v0, g, c.frame);
        if (c.nanTime) f.mCollisionInfo.mCollisionT = kNaN;
        GiveFlight(f);
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        EXPECT_NEAR(knownAir.GetBodyFlipSpeedTarget(), c.flipTarget, 1e-4f);
        EXPECT_EQ(knownAir.IsLandingHeadingValid(), c.headingValid);
        EXPECT_TRUE(Finite(knownAir.GetCollSpeed()));
        if (c.frame < 0 || c.nanTime) {
            EXPECT_EQ(knownAir.GetCollSpeed(), 0.0f);
            EXPECT_EQ(knownAir.GetLandingHeading(), Vec3(0.0f, 0.0f, 0.0f));
        }
        if (c.frame > 0 && !c.nanTime) {
            // The velocity over the step before the landing.
            const float t = (float(c.frame) - 1.5f) / 60.0f;
            EXPECT_NEAR(knownAir.GetCollSpeed(), c.v0.y + g.y * t, 1e-3f);
            EXPECT_NEAR(knownAir.GetTimeToApex(), c.v0.y / 9.8f, 1e-4f);
            EXPECT_NEAR(knownAir.GetApexPos().y, f.mTrajectory.m_p0.y + c.v0.y * c.v0.y / (2.0f * 9.8f), 1e-3f);
        }
        // A step of it is finite, with the floor alignment when no landing lies ahead.
        r.Step(Flight());
        EXPECT_TRUE(AirOutputFinite());
        knownAir.Exit();
    }
}

// Body flips start with a grab and a flip input when the flight is long enough; the flip rate
// runs while grabbing and during the hold time.
TEST_F(AirStatesTest, BodyFlipsNeedAGrabAndAirTime) {
    struct Case {
        const char* name;
        bool grab, front, back;
        int frame;
        bool flips;
    } cases[] = {
        {"grab and front flip in a second", true, true, false, 60, true},
        {"grab and back flip in a second", true, false, true, 60, true},
        {"grab and flip in half a second", true, true, false, 30, false},
        {"flip without a grab", false, true, false, 60, false},
        {"grab without a flip", true, false, false, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveFlight(FakeFlight(Vec3(0.0f, 4.0f, 3.0f), Vec3(0.0f, -9.8f, 0.0f), c.frame));
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        ProcessedPhysIn& in = r.rig.input;
        in.mIsGrabbing = c.grab;
        in.mFrontFlip = c.front;
        in.mBackFlip = c.back;
        const float rate = knownAir.CalculateBodyFlipSpeed();
        EXPECT_EQ(knownAir.IsBodyFlipping(), c.flips);
        EXPECT_EQ(r.rig.reckoning.IsFlipping(), c.flips);
        if (c.flips) {
            EXPECT_EQ(r.rig.reckoning.IsFrontFlipping(), c.front);
        }
        EXPECT_NEAR(rate, knownAir.GetBodyFlipSpeedTarget(), 1e-6f) << "grabbing or within the hold time";
        knownAir.Exit();
        EXPECT_FALSE(r.rig.reckoning.IsFlipping());
    }
    // Without a grab the rate stops after the hold time.
    GiveFlight(FakeFlight(Vec3(0.0f, 4.0f, 3.0f), Vec3(0.0f, -9.8f, 0.0f), 60));
    r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
    r.Steps(int(DefaultAirFlightTuning().mFlipHoldTime * 60.0f) + 1, Flight());
    EXPECT_EQ(knownAir.CalculateBodyFlipSpeed(), 0.0f);
    r.rig.input.mWantsAirGrab = true;
    EXPECT_NE(knownAir.CalculateBodyFlipSpeed(), 0.0f);
    knownAir.Exit();
}

// Spin input spins the body, ramped in, and locks the flight's spin direction; without input the
// body turns to the landing heading, or to its opposite beyond SpinAlignMaxAngleDeg, and never
// against the spin it already has.
TEST_F(AirStatesTest, BodySpinFollowsTheInputOrTurnsToTheLandingHeading) {
    const AirFlightTuning t = DefaultAirFlightTuning();
    const Vec3 g(0.0f, -9.8f, 0.0f);
    auto enterWithHeading = [&](float degrees, float landingSpeedZ) {
        const float a = degrees * kPi / 180.0f;
        r.rig.reckoning.ResetBodySpin();
        r.rig.reckoning.UpdateGroundStates(kUp, kUp, Vec3(std::sin(a), 0.0f, std::cos(a)));
        GiveFlight(FakeFlight(Vec3(0.0f, 4.0f, landingSpeedZ), g, 60));
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        r.rig.input.mBodySpin = 0.0f;
    };
    // The heading error the reckoning would have after turning at `rate` for a step.
    auto errorAfter = [&](float rate, const Vec3& towards) {
        Reckoning copy = r.rig.reckoning;
        copy.UpdateAirStates(kUp, 0.0f, rate, 0.0f);
        copy.UpdateAirStates(kUp, 0.0f, rate, 0.0f);
        return Math::AngleBetweenVectors(copy.GetHeading(), towards);
    };

    // Input: s = pi/180 * input * scale, ramped by the graph at half the time in the state.
    enterWithHeading(0.0f, 3.0f);
    r.rig.input.mBodySpin = 0.5f;
    const float s = kPi / 180.0f * 0.5f * t.mBodySpinSpeedScale;
    EXPECT_NEAR(knownAir.CalculateBodySpinSpeed(), s * t.mBodySpinRampGraph.Evaluate(0.0f), 1e-4f);
    EXPECT_NEAR(knownAir.GetBodySpinInputDirection(), s, 1e-4f);
    enterWithHeading(0.0f, 0.5f);  // a new flight: the direction is free again, no heading to align to
    r.rig.input.mBodySpin = -0.5f;
    EXPECT_LT(knownAir.CalculateBodySpinSpeed(), 0.0f);
    r.rig.input.mBodySpin = 0.5f;
    EXPECT_EQ(knownAir.CalculateBodySpinSpeed(), 0.0f) << "no reversing within a flight";
    knownAir.Exit();

    // No input: 30 degrees off turns towards the heading at 1.2 x the angle over the time left.
    const Vec3 landing(0.0f, 0.0f, 1.0f);
    enterWithHeading(30.0f, 3.0f);
    const float toward = knownAir.CalculateBodySpinSpeed();
    EXPECT_NEAR(std::fabs(toward), 1.2f * (30.0f * kPi / 180.0f) / 1.0f, 1e-3f);
    EXPECT_LT(errorAfter(toward, landing), 30.0f * kPi / 180.0f);
    knownAir.Exit();

    // 150 degrees off is beyond 100: the body turns to the opposite heading, 30 degrees away.
    enterWithHeading(150.0f, 3.0f);
    const float away = knownAir.CalculateBodySpinSpeed();
    EXPECT_NEAR(std::fabs(away), std::fabs(toward), 1e-3f);
    EXPECT_LT(away * toward, 0.0f);
    EXPECT_LT(errorAfter(away, -landing), 30.0f * kPi / 180.0f);
    knownAir.Exit();

    // Already spinning the other way: nothing.
    enterWithHeading(30.0f, 3.0f);
    for (int i = 0; i < 30; ++i) r.rig.reckoning.UpdateBodySpin(-toward * 10.0f);
    ASSERT_LT(r.rig.reckoning.GetBodySpinSpeed() * toward, 0.0f);
    EXPECT_EQ(knownAir.CalculateBodySpinSpeed(), 0.0f);
    knownAir.Exit();

    // With input the alignment is off, whatever the heading.
    enterWithHeading(30.0f, 3.0f);
    r.rig.input.mBodySpin = 0.25f;
    EXPECT_NEAR(knownAir.CalculateBodySpinSpeed(), s * 0.5f * t.mBodySpinRampGraph.Evaluate(0.0f), 1e-4f);
    knownAir.Exit();
}

// A flight aimed at a rail starts the grind air adjust on entry; it is activated once, at the
// apex (or when few steps are left), and stopped on the way out.
TEST_F(AirStatesTest, TheGrindAirAdjustStartsOnEntryAndActivatesAtTheApex) {
    for (const bool targeting : {true, false}) {
        SCOPED_TRACE(targeting);
        Access::SetTargetingGrind(selector, targeting);
        GiveFlight(FakeFlight(Vec3(0.0f, 3.0f, 2.0f), Vec3(0.0f, -9.8f, 0.0f), 70));
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        EXPECT_EQ(adjust.mStarted, targeting);
        EXPECT_FALSE(adjust.mActivated);
        int apexStep = -1, activatedStep = -1;
        for (int step = 1; step <= 50 && activatedStep < 0; ++step) {
            const bool apexBefore = knownAir.HasReachedApex();
            r.Step(Flight());
            if (!apexBefore && knownAir.HasReachedApex()) apexStep = step;
            if (knownAir.IsGrindAirAdjustActivated()) activatedStep = step;
        }
        ASSERT_GT(apexStep, 10) << "the board rises first";
        EXPECT_EQ(activatedStep, apexStep + 1) << "the step after the apex was seen";
        EXPECT_EQ(adjust.mActivated, targeting);
        adjust.mActivated = false;
        r.Step(Flight());
        EXPECT_FALSE(adjust.mActivated) << "once per flight";
        adjust.mActivated = targeting;
        knownAir.Exit();
        EXPECT_FALSE(adjust.mStarted);
        EXPECT_FALSE(adjust.mActivated);
    }
    // Without the apex, a landing fewer than kMinFramesToLandForGrindAssist steps (less the 3 in
    // reserve) ahead activates it on the first step.
    Access::SetTargetingGrind(selector, true);
    GiveFlight(FakeFlight(Vec3(0.0f, 3.0f, 2.0f), Vec3(0.0f, -9.8f, 0.0f), 10));
    r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
    r.Step(Flight());
    EXPECT_FALSE(knownAir.HasReachedApex());
    EXPECT_TRUE(knownAir.IsGrindAirAdjustActivated());
    EXPECT_TRUE(adjust.mActivated);
    knownAir.Exit();
}

// Upside down and falling away from the landing normal is a wipeout, unless grabbing.
TEST_F(AirStatesTest, AnUpsideDownFallIsAWipeoutUnlessGrabbing) {
    struct Case {
        const char* name;
        Vec3 up;
        bool grabbing;
        bool wipeout;
    } cases[] = {
        {"upside down", Vec3(0.0f, -1.0f, 0.0f), false, true},
        {"upside down, grabbing", Vec3(0.0f, -1.0f, 0.0f), true, false},
        {"on its side", Vec3(1.0f, 0.0f, 0.0f), false, false},
        {"just past the limit", Vec3(0.97f, -0.25f, 0.0f), false, true},
        {"upright", kUp, false, false},
    };
    GiveFlight(FakeFlight(Vec3(0.0f, 4.0f, 3.0f), Vec3(0.0f, -9.8f, 0.0f), 60));
    r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.wipeout.ClearWipeoutRequests();
        r.rig.input.mUpVector = c.up;
        r.rig.input.mIsGrabbing = c.grabbing;
        knownAir.CheckForUpsideDownFallingWipeout();
        EXPECT_EQ(r.wipeout.mWipeoutRequest[WIPEOUT_UPSIDE_DOWN_FALL], c.wipeout);
    }
    knownAir.Exit();
}

// Landing from known air keeps the flight's speed along the ground, scaled only by the downhill
// share of the landing direction; the body keeps its own velocity into the ground.
TEST_F(AirStatesTest, RestoreVelocityKeepsTheFlightsSpeedAlongTheGround) {
    const AirFlightTuning t = DefaultAirFlightTuning();
    const float c30 = std::cos(kPi / 6.0f), s30 = std::sin(kPi / 6.0f);
    const Vec3 slope(0.0f, c30, s30);           // falls away towards +z
    const Vec3 downhill(0.0f, -s30, c30);
    struct Case {
        const char* name;
        Vec3 normal;
        Vec3 flight;
        float keep;
    } cases[] = {
        {"flat", kUp, Vec3(0.0f, -3.0f, 4.0f), 1.0f},
        {"straight down the slope", slope, downhill * 5.0f, t.mLandingSpeedKeepBySlopeGraph.Evaluate(c30)},
        {"across the slope", slope, Vec3(5.0f, 0.0f, 0.0f), 1.0f},
        {"up the slope", slope, downhill * -5.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveFlight(FakeFlight(c.flight, Vec3(0.0f, 0.0f, 0.0f), 60));
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        const Vec3 body(0.3f, -2.0f, 0.1f);
        r.rig.board->SetVelocity(body);
        r.rig.input.mGroundNormal = c.normal;
        knownAir.RestoreVelocity();
        const Vec3 v = r.rig.board->GetSkateboardBody()->GetVelocity();
        const Vec3 expected = c.normal * fpu::Dot(body, c.normal) + (c.flight - c.normal * fpu::Dot(c.flight, c.normal)) * c.keep;
        EXPECT_NEAR(v.x, expected.x, 1e-3f);
        EXPECT_NEAR(v.y, expected.y, 1e-3f);
        EXPECT_NEAR(v.z, expected.z, 1e-3f);
        knownAir.Exit();
    }
    EXPECT_GT(t.mLandingSpeedKeepBySlopeGraph.Evaluate(c30), 1.0f) << "our slope graph speeds up downhill";

    // Only a landing on the ground takes the flight's velocity.
    for (const ePhysicsState next : {PHYSICS_STATE_PHYSICS_GROUND, PHYSICS_STATE_PHYSICS_AIR, PHYSICS_STATE_WIPEOUT_GROUND}) {
        SCOPED_TRACE(int(next));
        GiveFlight(FakeFlight(Vec3(0.0f, -3.0f, 4.0f), Vec3(0.0f, 0.0f, 0.0f), 60));
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        r.rig.board->SetVelocity(Vec3(1.0f, -2.0f, 0.0f));
        r.rig.input.mGroundNormal = kUp;
        r.rig.input.mNextPhysicsState = next;
        knownAir.Exit();
        const Vec3 v = r.rig.board->GetSkateboardBody()->GetVelocity();
        EXPECT_NEAR(v.z, next == PHYSICS_STATE_PHYSICS_GROUND ? 4.0f : 0.0f, 1e-4f);
    }
}

// The deck's distance from the flight at entry is added to its target and fades out over
// kTimeToBlendError; with no blend time it is dropped at once.
TEST_F(AirStatesTest, TheEntryErrorFadesOverTheBlendTime) {
    for (const float blend : {0.25f, 0.0f}) {
        SCOPED_TRACE(blend);
        AirFlightTuning t = DefaultAirFlightTuning();
        t.mTimeToBlendError = blend;
        knownAir.UseTuning(t);
        // The flight passes 20 cm beside the centre of mass.
        PredictionResults f = FakeFlight(Vec3(0.0f, 2.0f, 3.0f), Vec3(0.0f, -9.8f, 0.0f), 60);
        f.mTrajectory.m_p0 = f.mTrajectory.m_p0 + Vec3(0.2f, 0.0f, 0.0f);
        GiveFlight(f);
        r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
        const Vec3 error = knownAir.GetTrajectoryError();
        EXPECT_NEAR(error.x, -0.2f, 1e-3f);
        for (int step = 1; step <= 20; ++step) {
            Vec3 target(0.0f, 0.0f, 0.0f), onFlight(0.0f, 0.0f, 0.0f);
            const float time = knownAir.GetTimeInState();
            r.afterUpdate = [&](StatesRig& s) {
                target = s.rig.skeleton->GetPredictedBoardPos();
                onFlight = selector.GetBoardPos(knownAir.GetTrajIndex(), {}, s.rig.skeleton->GetSkeletonState().mComToDeckWorldAnim,
                                                {}, {});
            };
            r.Step(Flight());
            r.afterUpdate = {};
            const float w = blend > 0.0f ? std::clamp((blend - time) / blend, 0.0f, 1.0f) : 0.0f;
            EXPECT_NEAR(target.x - onFlight.x, error.x * w, 1e-4f) << step;
            EXPECT_NEAR(target.y - onFlight.y, error.y * w, 1e-4f) << step;
        }
        knownAir.Exit();
    }
}

// The centre of mass's heights over the landing plane start one step behind the current point of
// the flight, at its start while the index is 0.
TEST_F(AirStatesTest, HeightsOfTheCentreOfMassStartOneStepBehind) {
    GiveFlight(FakeFlight(Vec3(0.0f, -1.0f, 2.0f), Vec3(0.0f, 0.0f, 0.0f), 60));
    r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
    ASSERT_EQ(knownAir.GetTrajIndex(), 0) << "the centre of mass is at the flight's start";
    PhysOut out;
    out.Reset();
    knownAir.FillPhysOut(&out);
    const float atStart = out.mAir->mHeightOfCOM[0];
    for (int k = 1; k < PhysOut_Air::kHeightOfCOMCount; ++k)
        EXPECT_NEAR(out.mAir->mHeightOfCOM[k] - out.mAir->mHeightOfCOM[k - 1], -1.0f / 60.0f, 1e-4f) << k;
    r.Steps(5, Flight());
    ASSERT_EQ(knownAir.GetTrajIndex(), 5);
    out.Reset();
    knownAir.FillPhysOut(&out);
    EXPECT_NEAR(out.mAir->mHeightOfCOM[0], atStart - 4.0f / 60.0f, 1e-4f) << "from index 4";
    EXPECT_NEAR(out.mAir->mTrajCollisionTime, 1.0f - 5.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(out.mAir->mTrajTotalTime, 1.0f, 1e-6f);
    EXPECT_NEAR(out.mAir->mTimeInKnownAir, 5.0f / 60.0f, 1e-5f);
    knownAir.Exit();
}

// ---- tuning and determinism ----

// With every tuning word zero (a vault without the classes' values) both states fly and land
// without a number that is not finite.
TEST_F(AirStatesTest, ZeroTuningFliesWithoutNaN) {
    physicsAir.UseTuning(Zeroed<AirFlightTuning>());
    knownAir.UseTuning(Zeroed<AirFlightTuning>());
    intendedJumpVel = Vec3(0.0f, 4.5f, 3.0f);
    framesSinceJumpCorrect = 0;
    LaunchIntoKnownAir();
    for (int step = 0; step < 90; ++step) {
        r.Step(Flight([&](ProcessedPhysIn& in) {
            selector.Update();
            in.mBodySpin = step < 30 ? 0.0f : 0.5f;
            in.mIsGrabbing = in.mFrontFlip = step > 10;
        }));
        ASSERT_TRUE(AirOutputFinite()) << step;
    }
    r.rig.input.mNextPhysicsState = PHYSICS_STATE_PHYSICS_GROUND;
    r.current->Exit();
    EXPECT_TRUE(statestest::Finite(r.rig.board->GetSkateboardBody()->GetVelocity()));

    // And over a flight that lands at once, with no blend time.
    GiveFlight(FakeFlight(Vec3(0.0f, 4.0f, 3.0f), Vec3(0.0f, -9.8f, 0.0f), 0));
    r.Enter(knownAir, PHYSICS_STATE_PHYSICS_AIR);
    r.Steps(5, Flight());
    EXPECT_TRUE(AirOutputFinite());
    EXPECT_TRUE(statestest::Finite(r.rig.skeleton->GetPredictedBoardPos()));
    knownAir.Exit();
}

// The ratios of the air states give 0 for a divisor that is 0, negative or not a number.
TEST(AirRatio, FollowsTheDivisorRule) {
    EXPECT_EQ(AirRatio(1.0f, 0.0f, "zero"), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, kNaN), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, -2.0f), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(AirRatio(1.0f, 4.0f), 0.25f);
}

// Two identical flights in fresh rigs log the same.
TEST_F(AirStatesTest, TwoIdenticalFlightsLogTheSame) {
    struct Twin : AirStatesTest {
        void TestBody() override {}
        uint32_t Log() {
            SetUp();
            return FlightLog();
        }
    };
    const uint32_t first = FlightLog();
    Twin twin;
    EXPECT_EQ(twin.Log(), first);
}

}  // namespace
