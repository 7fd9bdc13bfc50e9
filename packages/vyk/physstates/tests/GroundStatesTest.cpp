// The ground states from scripted input on the test rig.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "physout/PhysOut.h"
#include "physskateboard/SkateboardBody.h"
#include "physstates/tests/StatesRig.h"
#include "scaffold/AppStubs.h"
#include "ztmath/Matrix.h"

namespace {

using namespace statestest;
namespace fpu = zt::math::fpu;

class GroundStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.rig.initialised);
        r.rig.Steps(2);
        Vyk::Debug::DebugOverlay::SetRecording(true);
    }
    void TearDown() override { Vyk::Debug::DebugOverlay::SetRecording(false); }

    static bool Recorded(const char* text) {
        for (int i = 0; i < Vyk::Debug::DebugOverlay::GetRecordedCount(); ++i)
            if (std::string(Vyk::Debug::DebugOverlay::GetRecorded(i)->mText) == text) return true;
        return false;
    }
    std::set<int> QueuedTypes() const {
        std::set<int> types;
        for (uint32_t i = 0; i < r.rig.board->GetQueuedForceCount(); ++i) types.insert(r.rig.board->GetQueuedForce(i).mForceType);
        return types;
    }
    // The deck put at its place with the given axes (rows), at rest.
    void PlaceDeck(const Vec3& x, const Vec3& y, const Vec3& z) {
        Mat m = r.Deck();
        m.xAxis = x;
        m.yAxis = y;
        m.zAxis = z;
        r.rig.board->GetSkateboardBody()->SetTransform(m);
    }
    // A hang primitive along x through the deck's feet, 5 cm below the deck.
    void HangOnRail(ProcessedPhysIn& in, bool boardslide = false) {
        const Vec3 at = r.Deck().wAxis - Vec3(0.0f, 0.05f, 0.0f);
        GrindInvestigation& gi = in.mGrindInvestigation;
        gi.mHangPrimitiveExists = true;
        gi.mHangPrimitiveIsBoardslide = boardslide;
        gi.mHangPrimitive.mStartPoint = at - Vec3(2.0f, 0.0f, 0.0f);
        gi.mHangPrimitive.mEndPoint = at + Vec3(2.0f, 0.0f, 0.0f);
        gi.mHangPrimitiveLocation = at;
    }

    StatesRig r;
};

TEST_F(GroundStatesTest, RidingStaysOnTheLevelAndFinite) {
    r.Enter(r.ground);
    r.Steps(30);
    EXPECT_TRUE(r.OutputFinite());
    EXPECT_EQ(r.rig.board->GetSkateboardBody()->GetCollisionInfo().numWheelsInContact, 4);
    EXPECT_TRUE(r.rig.skeleton->GetUsePhysicsTruckTilt()) << "set after 0.05 s in the state";
}

// Coming back to riding from another ground state keeps the manual's share of its force that the
// tuning says; from anywhere else the manual starts again.
TEST_F(GroundStatesTest, ReenteringRidingScalesTheManualOrResetsIt) {
    struct Case {
        ePhysicsState from;
        float share;
    } cases[] = {{PHYSICS_STATE_SLIDE_GROUND, DefaultGroundStateTuning().mManualForceScaleOnGroundEntry},
                 {PHYSICS_STATE_PHYSICS_AIR, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from));
        r.Enter(r.ground);
        r.Steps(20, [](ProcessedPhysIn& in) { in.mBalance = 0.6f; });
        const float built = r.rig.board->GetManualTorque();
        ASSERT_NE(built, 0.0f);
        r.ground.Exit();
        r.Enter(r.ground, c.from);
        EXPECT_FLOAT_EQ(r.rig.board->GetManualTorque(), built * c.share);
    }
}

// A step with the skater's body in collision queues the collision response and nothing else; a
// step without keeps the foot, brake and push forces.
TEST_F(GroundStatesTest, ACollisionStepAddsOnlyTheCollisionResponse) {
    struct Case {
        bool collision;
        std::set<int> expected;
    } cases[] = {
        {true, {kCollisionResponseForce}},
        {false, {kFrontFootForce, kRearFootForce, kBrakeForce, kPushForce, kSpeedConservationForce,
                 kManualCorrectiveForce, kSlideFrictionForce, kPumpForce, kWallForce}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collision);
        r.Enter(r.ground);
        std::set<int> seen;
        r.afterUpdate = [&](StatesRig&) { seen = QueuedTypes(); };
        r.Step([&](ProcessedPhysIn& in) {
            in.mIsSkeletonInCollision = c.collision;
            in.mCollisionHookToHips = Vec3(0.6f, 0.0f, 0.0f);  // the body is pushed off to the side
            in.mSurfaceVelocity = in.mVelocity = Vec3(-2.0f, 0.0f, 0.0f);
            in.mZAxisVelocityDir = Vec3(0.0f, 0.0f, 1.0f);
        });
        r.afterUpdate = {};
        std::set<int> kinds = seen;
        kinds.erase(kAntiTorqueNudge);
        EXPECT_EQ(kinds, c.expected);
        if (c.collision) {
            EXPECT_GT(r.ground.GetCollisionTimer(), 0.0f);
            EXPECT_TRUE(r.ground.IsPushStopRequested()) << "the response opposes the travel";
        } else {
            EXPECT_FALSE(r.ground.IsPushStopRequested());
        }
        EXPECT_TRUE(r.OutputFinite());
    }
}

// Riding up a wall close above the floor: the wall ride ends in a jump off the wall, which sets
// the board's velocity, launches the selector and replaces the step's other forces.
TEST_F(GroundStatesTest, AWallRideNearTheFloorExitsWithAJump) {
    r.Enter(r.ground);
    Vec3 inputVelocity(0.0f, 0.0f, 0.0f);
    uint32_t queued = 99;
    r.afterUpdate = [&](StatesRig& s) {
        inputVelocity = s.rig.input.mVelocity;
        queued = s.rig.board->GetQueuedForceCount();
    };
    r.Step([](ProcessedPhysIn& in) {
        in.mGroundNormal = Vec3(1.0f, 0.0f, 0.0f);  // the wall, as the board reads it
        in.mTimeOnGround = 0.5f;
        in.mVelocity = Vec3(0.0f, 0.0f, 2.0f);
    });
    r.afterUpdate = {};
    const Vec3 jump(1.5f, 0.0f, 2.0f);  // along the wall, pushed off it
    EXPECT_TRUE(r.ground.IsExitingFromWallRide());
    EXPECT_TRUE(r.rig.out.mGround->mWallRideExit);
    EXPECT_TRUE(Recorded("WALL RIDE EXIT"));
    EXPECT_EQ(inputVelocity, jump);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(r.selector.GetLaunchInfo().startVel, jump);
    EXPECT_EQ(r.selector.GetLaunchInfo().velBeforeJump, jump);
    EXPECT_TRUE(r.selector.GetLaunchInfo().playerJumped);
    r.ground.Exit();
    EXPECT_TRUE(Finite(r.rig.board->GetDeckVelocity()));
}

// Riding on the flat with the stick centred, the ground step twists the deck about its own up axis
// not at all (the anti-flip correction turns it about its other two axes only): rolling, or
// pushing off from rest. A twist there would turn every straight push.
TEST_F(GroundStatesTest, RidingStraightGivesTheDeckNoTwist) {
    struct Case {
        const char* what;
        float speed, turn;
        bool pushing;
    };
    const Case cases[] = {
        {"rolling at 2 m/s", 2.0f, 0.0f, false},
        {"standing, pushing off", 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.Enter(r.ground);
        r.Steps(5, [&](ProcessedPhysIn& in) {
            in.mVelocity = in.mSurfaceVelocity = Vec3(0.0f, 0.0f, 0.0f);
            in.mDeckSpeed = c.speed;
            in.mTurn = in.mRawTurn = c.turn;
            in.mIsGenerallyPushing = c.pushing;
            in.mNumWheelsInContact = 4;
        });
        zt::physics::RigidBody& deck = r.DeckBody();
        deck.ResetForces();
        r.ground.UpdateSkateboard();
        // The body keeps angular accelerations: back to a torque through the inertia.
        const Vec3 torque = fpu::Transform(deck.mTorque, fpu::Inverse(deck.GetWorldSpaceInverseInertia()));
        EXPECT_NEAR(fpu::Dot(torque, r.Deck().yAxis), 0.0f, 0.01f);
    }
}

// A board standing on its four wheels with no stick and no push is held on the heading it came
// to rest on: a small steady twist (as from the contacts' solve) for ten seconds turns it less
// than a degree. With the stick over the hold lets go and the same twist turns it.
TEST_F(GroundStatesTest, AStandingBoardKeepsItsHeading) {
    constexpr float kTwist = 0.0005f;  // rad a step: 17 degrees over the ten seconds if not held
    struct Case {
        const char* what;
        float turn;
        bool turns;
    };
    const Case cases[] = {{"no stick", 0.0f, false}, {"the stick over", 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fresh = std::make_unique<StatesRig>();  // each from a board at rest
        StatesRig& s = *fresh;
        ASSERT_TRUE(s.rig.initialised);
        s.rig.Steps(2);
        s.Enter(s.ground);
        const auto still = [&](ProcessedPhysIn& in) {
            in.mDeckSpeed = 0.0f;
            in.mTurn = in.mRawTurn = c.turn;
            in.mNumWheelsInContact = 4;
            s.rig.board->ApplyAngularDisplacementToDeck(Vec3(0.0f, kTwist, 0.0f));
        };
        s.Steps(10, still);
        const Vec3 from = s.Deck().zAxis;
        float most = 0.0f;
        for (int i = 0; i < 600; ++i) {
            s.Step(still);
            const Vec3 z = s.Deck().zAxis;
            most = std::max(most, std::fabs(std::atan2(fpu::Dot(fpu::Cross(from, z), Vec3(0.0f, 1.0f, 0.0f)), fpu::Dot(from, z))));
        }
        if (c.turns) EXPECT_GT(most * 57.29578f, 1.0f);
        else EXPECT_LT(most * 57.29578f, 1.0f);
    }
}

// A deck knocked against a wall-like face (its contact normal near the ground plane) leaves the
// speed model the speed the knock left, instead of the speed it kept; a deck touching the ground
// or a ramp under it, or no deck contact, keeps the model's target within its tolerance.
TEST_F(GroundStatesTest, ADeckKnockAgainstAWallReseedsTheSpeedModel) {
    struct Case {
        const char* what;
        bool contact;
        Vec3 normal;
        bool reseeded;
    };
    const Case cases[] = {
        {"a bench's side, head on", true, Vec3(0.0f, 0.0f, -1.0f), true},
        {"a wall at a slant", true, Vec3(-0.6f, 0.3f, -0.74f), true},
        {"a kicker's slope", true, Vec3(0.0f, 0.94f, -0.34f), false},
        {"the ground", true, Vec3(0.0f, 1.0f, 0.0f), false},
        {"no deck contact", false, Vec3(0.0f, 0.0f, -1.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.Enter(r.ground);
        r.Steps(5, [](ProcessedPhysIn& in) { in.mVelocity = in.mSurfaceVelocity = Vec3(0.0f, 0.0f, 0.0f); });
        SkateboardBody::CollisionInfo& k = r.rig.board->GetSkateboardBody()->GetCollisionInfo();
        k.inContact[kDeckPart] = c.contact;
        k.contactNormal[kDeckPart] = c.normal;
        r.rig.board->SetTargetSpeed(3.0f);
        r.rig.board->mShouldResetSpeedModel = false;
        r.ground.UpdateSkateboard();
        const float s = std::fabs(r.rig.input.mZSpeed);
        if (c.reseeded)
            EXPECT_NEAR(r.rig.board->GetTargetSpeed(), s, 0.05f);
        else
            EXPECT_GT(r.rig.board->GetTargetSpeed(), s + 0.5f) << "within the tolerance of the kept 3 m/s";
    }
}

// The nudge comes after more than 12 consecutive steps of anti-flip torque, and only while slow.
TEST_F(GroundStatesTest, TheAntiFlipNudgeStartsOnTheThirteenthStepWhileSlow) {
    for (const float speed : {0.5f, 2.0f}) {
        SCOPED_TRACE(speed);
        r.Enter(r.ground);
        int first = -1;
        for (int step = 1; step <= 20; ++step) {
            Vec3 nudge(0.0f, 0.0f, 0.0f);
            r.afterUpdate = [&](StatesRig&) {
                for (uint32_t i = 0; i < r.rig.board->GetQueuedForceCount(); ++i)
                    if (r.rig.board->GetQueuedForce(i).mForceType == kAntiTorqueNudge)
                        nudge = r.rig.board->GetQueuedForce(i).mForce.mWorldSpaceForce;
            };
            r.Step([&](ProcessedPhysIn& in) {
                // A deck rolled on its side, as the anti-flip torque reads it.
                in.mDeckTransform.xAxis = Vec3(0.8f, 0.6f, 0.0f);
                in.mDeckTransform.yAxis = Vec3(-0.6f, 0.8f, 0.0f);
                in.mDeckSpeed = speed;
            });
            EXPECT_EQ(r.ground.GetAntiFlipFrames(), step);
            if (r.ground.IsAntiFlipNudgePresent() && first < 0) {
                first = step;
                EXPECT_NEAR(fpu::Magnitude(nudge), 50.0f, 1e-3f);
                EXPECT_EQ(nudge.y, 0.0f);
                EXPECT_TRUE(r.rig.out.mGround->mAntiFlipNudgePresent);
            }
        }
        r.afterUpdate = {};
        EXPECT_EQ(first, speed < 1.1f ? 13 : -1);
    }
}

// The hang timer counts slow, tilted steps over a hang primitive; the pulse starts when it equals
// 20, pushes for 10 steps and then resets the timer, so the next pulse comes 20 steps later.
TEST_F(GroundStatesTest, TheHangPulseStartsWhenTheTimerEqualsTwenty) {
    r.Enter(r.ground);
    ProcessedPhysIn& in = r.rig.input;
    in.mDeckSpeed = 0.5f;
    HangOnRail(in);
    const float s = std::sqrt(0.5f);
    PlaceDeck(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, s, s), Vec3(0.0f, -s, s));  // pitched 45 degrees
    std::vector<int> pulses;
    for (int step = 1; step <= 60; ++step) {
        r.ground.ManageHangUps();
        if (r.ground.GetHangPulseCountdown() == 9 && r.ground.GetHangTimer() == 20) pulses.push_back(step);
        if (step == 20) {
            // Sideways off the rail towards the deck (which sits at the primitive's location: +s or -s
            // may both be right, but the lift is fixed) and up.
            EXPECT_FLOAT_EQ(r.ground.GetHangupForce().y, 160.0f);
            EXPECT_NEAR(std::fabs(r.ground.GetHangupForce().z), 50.0f, 1e-3f);
            EXPECT_TRUE(Recorded("Hang Pulse"));
        }
        if (step == 29) { EXPECT_EQ(r.ground.GetHangTimer(), 0) << "the pulse's end resets the timer"; }
    }
    EXPECT_EQ(pulses, (std::vector<int>{20, 49}));
    EXPECT_TRUE(Finite(r.ground.GetHangupForce()));

    // Too upright a deck never starts a pulse.
    r.Enter(r.ground);
    PlaceDeck(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
    for (int step = 0; step < 40; ++step) r.ground.ManageHangUps();
    EXPECT_EQ(r.ground.GetHangTimer(), 0);
    EXPECT_EQ(r.ground.GetHangPulseCountdown(), 0);
}

// Hung up on a boardslide edge with anti-flip torque: the request after more than 20 steps, never
// on a ledge or an apex.
TEST_F(GroundStatesTest, AHungUpBoardWipesOutAfterTwentySteps) {
    struct Case {
        eGrindGeometryType geometry;
        bool apex, boardslide;
        int expected;  // first step with the request, -1 for none
    } cases[] = {
        {GRIND_GEOMETRY_TYPE_FAT_RAIL, false, true, 21},
        {GRIND_GEOMETRY_TYPE_THIN_RAIL, false, true, 21},
        {GRIND_GEOMETRY_TYPE_LEDGE, false, true, -1},
        {GRIND_GEOMETRY_TYPE_FAT_RAIL, true, true, -1},
        {GRIND_GEOMETRY_TYPE_FAT_RAIL, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.geometry) * 10 + c.apex);
        r.Enter(r.ground);
        ProcessedPhysIn& in = r.rig.input;
        in.mDeckSpeed = 0.5f;
        HangOnRail(in, c.boardslide);
        in.mGrindInvestigation.mGrindGeometry.mGrindGeometryType = c.geometry;
        in.mGrindInvestigation.mGrindGeometry.mIsApex = c.apex;
        in.mAntiFlipTorque = Vec3(0.0f, 0.0f, 0.01f);
        r.wipeout.ClearWipeoutRequests();
        int first = -1;
        for (int step = 1; step <= 30 && first < 0; ++step) {
            r.ground.ManageHangUps();
            if (r.wipeout.mWipeoutRequest[WIPEOUT_HUNG_UP]) first = step;
        }
        EXPECT_EQ(first, c.expected);
    }
}

// A freshly teleported board is held at its first grounded x and z: until step 45 once the
// player has touched the controls, until step 150 otherwise.
TEST_F(GroundStatesTest, PinningEndsAt45OrAt150) {
    for (const bool controls : {true, false}) {
        SCOPED_TRACE(controls);
        r.Enter(r.ground);
        r.framesSinceTeleport = 0;
        const Vec3 start = r.Deck().wAxis;
        int last = -1;
        float drift = 0.0f;
        for (int step = 0; step < 160; ++step) {
            const int frames = r.framesSinceTeleport;
            r.Step([&](ProcessedPhysIn& in) {
                in.mIsNoInput = !controls;
                in.mSurfaceVelocity = in.mVelocity;
            });
            if (r.ground.IsPinning()) {
                last = frames;
                EXPECT_TRUE(r.rig.out.mGround->mIsPinning);
                drift = std::max(drift, std::hypot(r.Deck().wAxis.x - start.x, r.Deck().wAxis.z - start.z));
            }
        }
        EXPECT_EQ(last, controls ? 44 : 149);
        EXPECT_LT(drift, 0.01f);
        EXPECT_EQ(r.ground.HasPlayerProvidedControls(), controls);
    }
    // A skater that is not a human player is never pinned.
    PhysState_PhysicsGround ai(&r.rig.input, &r.rig.reckoning, r.rig.board.get(), r.rig.skeleton.get(), &r.wipeout,
                               &r.selector, &r.rig.pumping, nullptr, false);
    ai.UseTuning(DefaultGroundStateTuning());
    r.Enter(ai);
    r.framesSinceTeleport = 0;
    r.Steps(5);
    EXPECT_FALSE(ai.IsPinning());
}

// Standing on an edge just over the coping, slow, the deck is tipped back.
TEST_F(GroundStatesTest, AHalfpipeWheelCatchTipsTheBoardBack) {
    struct Case {
        float above;  // deck origin over the primitive along the deck's y axis (m)
        float speed;
        bool expected;
    } cases[] = {{0.05f, 1.0f, true}, {0.2f, 1.0f, false}, {-0.05f, 1.0f, false}, {0.05f, 4.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        r.Enter(r.ground);
        // On its tail: x level, y horizontal, z straight down.
        PlaceDeck(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, -1.0f, 0.0f));
        ProcessedPhysIn& in = r.rig.input;
        HangOnRail(in);
        in.mGrindInvestigation.mHangPrimitiveLocation = r.Deck().wAxis - Vec3(0.0f, 0.0f, c.above);
        in.mDeckSpeed = c.speed;
        Vyk::Debug::DebugOverlay::ClearRecorded();
        r.DeckBody().ResetForces();
        r.ground.ManageHalfpipeWheelCatches();
        EXPECT_EQ(Recorded("halpipe wheel catch"), c.expected);
        EXPECT_EQ(fpu::MagnitudeSquared(r.DeckBody().mTorque) > 0.0f, c.expected);
    }
}

TEST_F(GroundStatesTest, TheBoardIsAtPushableSpeedBelowTheMaximumAndItsMargin) {
    for (const auto& c : {std::pair{5.9f, true}, std::pair{6.0f, false}, std::pair{7.0f, false}}) {
        const float speed = c.first;
        const bool pushable = c.second;
        r.Enter(r.ground);
        r.Step([&](ProcessedPhysIn& in) { in.mAbsBodySpeed = speed; });
        EXPECT_EQ(r.rig.out.mSkateboardMotion->mIsAtPushableSpeed, pushable) << speed;
    }
}

// The slide's steering displacement about the ground normal: proportional to the heading error
// (turned about +-n when the target lies behind), plus the carried spin.
TEST_F(GroundStatesTest, SlideSteeringIsAProportionalDerivativeTurnAboutTheNormal) {
    const GroundStateTuning& g = DefaultGroundStateTuning();
    const SlideSurfaceTuning& s = DefaultSlideSurfaceTuning();
    struct Case {
        float slide;
        Vec3 bodyZ;
        float hardness, spin;
        float expectedY;
    };
    const float f0 = g.mSlideWheelHardnessBase, f1 = 1.0f;
    const float sin30 = 0.5f;
    const Case cases[] = {
        {0.0f, Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f},                         // on target
        {0.0f, Vec3(1.0f, 0.0f, 0.0f), 0.0f, 0.0f, -f0 * s.mSlideTurnRate},       // 90 degrees off
        {0.0f, Vec3(1.0f, 0.0f, 0.0f), 1.0f, 0.0f, -f1 * s.mSlideTurnRate},       // hard wheels turn harder
        {0.5f, Vec3(1.0f, 0.0f, 0.0f), 0.0f, 2.0f, 2.0f * s.mSlideSpinCarry},     // slid to the side: spin only
        {0.0f, Vec3(0.0f, 0.0f, -1.0f), 0.0f, 0.0f, f0 * s.mSlideTurnRate},       // behind: +n
        {0.0f, Vec3(0.5f, 0.0f, -std::sqrt(0.75f)), 0.0f, 0.0f, -f0 * s.mSlideTurnRate},  // behind, cross y < 0: -n
        {1.0f / 6.0f, Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f, sin30 * f0 * s.mSlideTurnRate},  // 30 degrees to go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slide * 10 + c.bodyZ.x);
        ProcessedPhysIn& in = r.rig.input;
        in.mGroundNormal = Vec3(0.0f, 1.0f, 0.0f);
        in.mVelocity = Vec3(0.0f, 0.0f, 4.0f);
        in.mSlide = c.slide;
        in.mBodyZAxis = c.bodyZ;
        in.mWheelHardness = c.hardness;
        in.mDeckAngularVelocity = Vec3(0.0f, c.spin, 0.0f);
        const Vec3 d = r.slide.CalcSlideSteer();
        EXPECT_NEAR(d.y, c.expectedY * g.mSlideTurnScale, 1e-6f);
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_EQ(d.z, 0.0f);
    }
}

TEST_F(GroundStatesTest, ASlideCollisionQueuesOnlyTheResponse) {
    r.Enter(r.slide, PHYSICS_STATE_PHYSICS_GROUND);
    std::set<int> seen;
    r.afterUpdate = [&](StatesRig&) { seen = QueuedTypes(); };
    r.Step([](ProcessedPhysIn& in) {
        in.mSlide = 0.3f;
        in.mIsSkeletonInCollision = true;
        in.mCollisionHookToHips = Vec3(0.6f, 0.0f, 0.0f);
        in.mSurfaceVelocity = in.mVelocity = Vec3(-2.0f, 0.0f, 0.0f);
    });
    EXPECT_EQ(seen, (std::set<int>{kCollisionResponseForce}));
    r.Step([](ProcessedPhysIn& in) { in.mSlide = 0.3f; });
    r.afterUpdate = {};
    EXPECT_EQ(seen, (std::set<int>{kFrontFootForce, kRearFootForce, kWallForce, kPowerSlideForce}));
    EXPECT_TRUE(r.OutputFinite());
}

// The revert waits for its start delay; from rest (a creep of up to 2^-4 m/s, as a standing board
// on its wheels has, counts as rest) its reference is the skater's facing and it turns with
// direction -1, moving it follows the travel direction.
TEST_F(GroundStatesTest, ARevertStartsAfterItsDelayFromRestOrFromTravel) {
    struct Case {
        float speedAlongDeck;  // m/s along the deck's z axis
        float expectedScalar;
    } cases[] = {{0.0f, -1.0f}, {0.06f, -1.0f}, {-0.06f, -1.0f}, {0.07f, -1.0f}, {-0.07f, 1.0f}, {3.0f, -1.0f}, {-3.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedAlongDeck);
        r.rig.input.mStartRevert = 1.0f;
        r.Enter(r.revert, PHYSICS_STATE_PHYSICS_GROUND);
        int started = -1;
        Mat effective;
        Vec3 velocity;
        for (int step = 1; step <= 12; ++step) {
            r.Step([&](ProcessedPhysIn& in) {
                velocity = in.mVelocity = r.Deck().zAxis * c.speedAlongDeck;
                effective = in.mEffectiveTransform;
            });
            if (r.revert.HasStarted() && started < 0) {
                started = step;
                const Vec3 expected = std::fabs(c.speedAlongDeck) > 0.0625f ? velocity : effective.zAxis;
                EXPECT_EQ(r.revert.GetVelStart(), expected);
            }
        }
        // 0.1 s of delay: the state has counted six steps before the seventh starts it.
        EXPECT_EQ(started, 7);
        EXPECT_EQ(r.revert.GetDirectionScalar(), c.expectedScalar);
        EXPECT_TRUE(r.rig.out.mState->mIsReverting);
        EXPECT_TRUE(r.OutputFinite());
    }
}

// The angle still to turn decides: below the stop angle the revert ends, and so it does past
// 4.5 rad (more than half a turn the wrong way).
TEST_F(GroundStatesTest, ARevertEndsAtItsStopAngleOrPastFourAndAHalfRadians) {
    RevertTuning t = DefaultRevertTuning();
    t.mRevertStartDelay = 0.0f;
    r.revert.UseTuning(t);
    struct Case {
        float theta;  // angle from the reference to the revert's deck direction
        bool reverting;
    } cases[] = {{-3.0f, true}, {-1.0f, true}, {-0.1f, false}, {1.7f, false}, {1.9f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theta);
        PlaceDeck(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
        ProcessedPhysIn& in = r.rig.input;
        in.mStartRevert = 1.0f;
        in.mVelocity = Vec3(0.0f, 0.0f, 3.0f);
        in.mGroundNormal = Vec3(0.0f, 1.0f, 0.0f);
        in.mDeckAngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
        r.Enter(r.revert, PHYSICS_STATE_PHYSICS_GROUND);
        r.revert.Update();  // starts at once: reference the travel, deck direction -z
        ASSERT_TRUE(r.revert.HasStarted());
        ASSERT_TRUE(r.revert.IsReverting());
        // The revert's deck direction is -z of the deck; put it at theta from the reference.
        const Vec3 a(std::sin(c.theta), 0.0f, std::cos(c.theta));
        PlaceDeck(fpu::Cross(Vec3(0.0f, 1.0f, 0.0f), -a), Vec3(0.0f, 1.0f, 0.0f), -a);
        const Vec3 torque = r.revert.CalcRevertTorque();
        EXPECT_EQ(r.revert.IsReverting(), c.reverting);
        EXPECT_TRUE(Finite(torque));
        EXPECT_LE(r.revert.GetRemainingAngle(), 0.0f) << "counted in the revert's sense";
    }
}

TEST_F(GroundStatesTest, ARevertNeverTurnsFasterThanAsked) {
    RevertTuning t = DefaultRevertTuning();
    t.mRevertStartDelay = 0.0f;
    r.revert.UseTuning(t);
    PlaceDeck(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
    ProcessedPhysIn& in = r.rig.input;
    in.mStartRevert = 1.0f;
    in.mVelocity = Vec3(0.0f, 0.0f, 3.0f);
    in.mGroundNormal = Vec3(0.0f, 1.0f, 0.0f);
    r.Enter(r.revert, PHYSICS_STATE_PHYSICS_GROUND);
    r.revert.Update();
    for (const auto& [spin, zero] : {std::pair{0.0f, false}, std::pair{30.0f, true}, std::pair{-30.0f, false}}) {
        in.mDeckAngularVelocity = Vec3(0.0f, spin, 0.0f);
        const Vec3 torque = r.revert.CalcRevertTorque();
        EXPECT_EQ(fpu::MagnitudeSquared(torque) == 0.0f, zero) << spin;
        if (!zero) { EXPECT_GT(torque.y, 0.0f) << "towards the revert's rate"; }
    }
}

TEST_F(GroundStatesTest, ARevertEndsAfterItsLongestTime) {
    r.rig.input.mStartRevert = -1.0f;
    r.Enter(r.revert, PHYSICS_STATE_PHYSICS_GROUND);
    int ended = -1;
    for (int step = 1; step <= 80 && ended < 0; ++step) {
        r.Step([](ProcessedPhysIn& in) { in.mVelocity = Vec3(0.0f, 0.0f, 0.0f); });
        if (!r.revert.IsReverting()) ended = step;
    }
    EXPECT_GT(ended, 0);
    EXPECT_LE(ended, 61);
    EXPECT_EQ(r.revert.GetRevertDirection(), -1.0f);
}

// A ground jump launches the board once a wheel touches; the state reports the jump it made.
TEST_F(GroundStatesTest, TheAnimatedGroundStateLaunchesAGroundJump) {
    for (const bool wheels : {true, false}) {
        SCOPED_TRACE(wheels);
        r.Enter(r.animation, PHYSICS_STATE_PHYSICS_GROUND);
        r.Step([&](ProcessedPhysIn& in) {
            in.mStartJump = true;
            in.mJumpNormal = Vec3(0.0f, 1.0f, 0.0f);
            in.mJumpStrength = 1.0f;
            in.mGroundPos = in.mCentreOfMass;  // the whole jump height is left to rise
            if (!wheels) in.mNumWheelsInContact = 0;
        });
        EXPECT_EQ(r.animation.JumpedThisFrame(), wheels);
        EXPECT_EQ(r.rig.out.mAir->mStateTriggeredJump, wheels);
        if (wheels) {
            EXPECT_GT(r.animation.GetJumpVel().y, 0.5f);
            EXPECT_EQ(r.rig.out.mAir->mStateIntendedJumpVel, r.selector.GetLaunchInfo().startVel);
            EXPECT_TRUE(r.selector.GetLaunchInfo().playerJumped);
            EXPECT_GT(r.rig.out.mSkateboardMotion->mDeckVelocity.y, 0.2f);
        }
        r.animation.Exit();
        EXPECT_TRUE(r.OutputFinite());
    }
}

TEST_F(GroundStatesTest, FollowingAPathMovesTheDeckTowardsTheWantedPlace) {
    r.Enter(r.followPath);
    const Vec3 start = r.Deck().wAxis;
    r.Steps(10, [&](ProcessedPhysIn& in) {
        in.mAIPhysicsInput.mDoDeckPosition = true;
        in.mAIPhysicsInput.mDesiredDeckTransform = r.Deck();
        in.mAIPhysicsInput.mDesiredDeckTransform.wAxis = start + Vec3(0.0f, 0.0f, 1.0f);
    });
    EXPECT_GT(r.Deck().wAxis.z - start.z, 0.5f);
    EXPECT_TRUE(r.OutputFinite());
}

}  // namespace
