// The skater physics controller on the skate test level: what it builds and in which state it
// starts, the world's capacity check, phase 1's bookkeeping (jump gating, ground count, wheel
// flags, ground position, grind legality, the time step), the teleport, and a scripted ride.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>


#include "physskater/tests/ControllerRig.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physstates_base/PhysicsState.h"
#include "interfaces/PhysicalWorldServices.h"
#include "physsystems/GrindManager.h"
#include "physsystems/Wipeout.h"
#include "tests/support/CountingNew.h"
#include "tests/support/FreshProcess.h"

namespace controllertest {
namespace {

constexpr float kPi = 3.14159265f;

float Heading(const Mat& deck) { return std::atan2(deck.zAxis.x, deck.zAxis.z); }

TEST(Controller, StartsInTheGroundStateWithOnlyTheBuiltStatesInTheirSlots) {
    ControllerRig r;
    PhysicalPlayerHiLOD& c = *r.controller;
    ASSERT_TRUE(c.HasBody());
    ASSERT_TRUE(c.GetSkeleton()->IsInitialised());
    EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND) << "entered from sleeping during construction";
    EXPECT_EQ(r.In().mLastPhysicsState, PHYSICS_STATE_SLEEPING);
    for (ePhysicsState s : {PHYSICS_STATE_SLEEPING, PHYSICS_STATE_PHYSICS_GROUND, PHYSICS_STATE_SLIDE_GROUND,
                            PHYSICS_STATE_REVERT_GROUND, PHYSICS_STATE_GROUND_ANIMATION, PHYSICS_STATE_FOLLOW_PATH,
                            PHYSICS_STATE_WIPEOUT_GROUND, PHYSICS_STATE_NONSPECIFIC, PHYSICS_STATE_TELEPORTING,
                            PHYSICS_STATE_PHYSICS_AIR, PHYSICS_STATE_KNOWN_AIR, PHYSICS_STATE_GRIND_BOARDSLIDE,
                            PHYSICS_STATE_GRIND_5050, PHYSICS_STATE_GRIND_TIPSLIDE, PHYSICS_STATE_GRIND_5_O,
                            PHYSICS_STATE_GRIND_BACKSLASH}) {
        ASSERT_NE(c.GetStateObject(s), nullptr) << s;
        EXPECT_EQ(c.GetStateObject(s)->GetType(), s);
    }
    ASSERT_NE(c.GetGrindManager(), nullptr);
    EXPECT_NE(c.GetGrindManager()->GetGrindJumper(), nullptr) << "the nonspecific state launches through it";
    EXPECT_FLOAT_EQ(c.GetWipeout()->mInvincibleTimer, 0.04f);
    EXPECT_EQ(c.GetFramesSinceJump(), 100) << "no jump yet: the first step must not read as one";
    EXPECT_FALSE(c.GetCollideWithWorldOnly()) << "no network query: normal collision";
    EXPECT_FALSE(c.GetSkateboard()->GetTuning().mWheels.mUseWheelDrives)
        << "the world's 50 drives leave no room for the wheel drives beside the ragdoll";

    // A state with no object keeps the current one: every state has its object now, so only a
    // value outside the states has none.
    c.SetPhysicsState(PHYSICS_STATE_INVALID);
    EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
    c.SetPhysicsState(PHYSICS_STATE_PHYSICS_GROUND);

    r.Step();
    EXPECT_EQ(r.Out().mState->mPhysicsState, PHYSICS_STATE_PHYSICS_GROUND) << "state 100 from the first step";
    EXPECT_EQ(r.Out().mState->mPhysicsStateCategory, PHYSICS_CATEGORY_GROUND);
    EXPECT_EQ(r.Out().mState->mUpdateCount, 0);
    EXPECT_EQ(c.GetUpdateCount(), 1);
}

struct NetworkGame : Vyk::INetworkGameQuery {
    explicit NetworkGame(bool on) : on(on) {}
    bool IsNetworkGame() const override { return on; }
    bool on;
};

TEST(Controller, OutsideANetworkGameTheSkaterCollidesWithTheWorldOnly) {
    for (const bool network : {false, true}) {
        ControllerRig r;
        r.controller.reset();
        const NetworkGame query(network);
        Init_IPhysical init = r.Init();
        init.mSimulationData.mNetworkGameQuery = &query;
        r.controller = std::make_unique<PhysicalPlayerHiLOD>(&r.world.GetOwner(), init, r.spawn, 0);
        EXPECT_EQ(r.controller->GetCollideWithWorldOnly(), !network);
        r.Step();
        EXPECT_EQ(r.Out().mState->mCollideWithWorldOnly, !network);
        r.controller->CollideNormally();
        Mat at = r.spawn;
        at.wAxis.z -= 1.0f;
        r.controller->TeleportPlayerNow(at);
        EXPECT_EQ(r.controller->GetCollideWithWorldOnly(), !network) << "chosen again after a teleport";
    }
}

TEST(Controller, AWorldTooSmallForASecondSkaterStopsNamingTheCounts) {
    ControllerRig r;
    const FreeCounts after = r.Free();
    EXPECT_DEATH({ auto second = r.Make(); }, "cannot hold this skater \\(free bodies [0-9]+, joints [0-9]+, drives [0-9]+");
    EXPECT_EQ(r.Free(), after) << "nothing of a second skater was built";
}

TEST(Controller, ItsBodiesLeaveTheWorldAsTheyCameAndTenRespawnsKeepTheCounts) {
    ControllerRig r;
    const FreeCounts built = r.Free();
    r.controller.reset();
    const FreeCounts empty = r.Free();
    const SkaterPhysicsNeeds need = PhysicalPlayerHiLOD::Needs();
    EXPECT_EQ(empty.bodies - built.bodies, need.bodies);
    EXPECT_EQ(empty.joints - built.joints, need.joints);
    EXPECT_EQ(empty.drives - built.drives, need.drives);
    r.controller = r.Make();
    EXPECT_EQ(r.Free(), built);
    for (int i = 0; i < 10; ++i) {
        r.Steps(3);
        Mat at = r.spawn;
        at.wAxis.x += float(i);
        r.controller->TeleportPlayerNow(at);
        r.Steps(2);
    }
    EXPECT_EQ(r.Free(), built);
}

TEST(Controller, AHeldJumpStartsOneJumpAndARelease) {
    ControllerRig r;
    r.Steps(5);
    // (step's jump request, jump accepted: frames since jump 0, request left for the states)
    const struct {
        bool request;
        bool accepted;
    } steps[] = {{true, true}, {true, false}, {true, false}, {true, false}, {false, false}, {true, true}, {false, false}};
    int i = 0;
    for (const auto& s : steps) {
        r.Phase1(s.request ? Attributes{Flag("jump")} : Attributes{});
        EXPECT_EQ(r.controller->GetFramesSinceJump() == 0, s.accepted) << i;
        EXPECT_EQ(r.In().mStartJump, s.accepted) << i << ": a refused request is gone before the state machine";
        EXPECT_EQ(r.In().mGrindIllegal, s.accepted || r.controller->GetGrindIllegal()) << i;
        // Stay on the ground: the air states are not this controller's work.
        r.In().mStartJump = false;
        r.Finish();
        ++i;
    }
}

TEST(Controller, TheSeventhGroundStepConsidersSeveralTrajectories) {
    ControllerRig r;
    for (int step = 1; step <= 8; ++step) {
        r.Step();
        // The ground count reads the previous output.
        // The first step saw the reset record and keeps the initial value.
        EXPECT_EQ(r.controller->GetConsiderMultipleTrajectories(), step == 1 || step - 1 > 6) << step;
    }
}

struct WheelCase {
    bool contact[4];
    bool flipped;
    bool back, front, left, right;
};

TEST(Controller, WheelFlagsSwapOnAnUpsideDownBoard) {
    const WheelCase cases[] = {
        {{true, false, false, false}, false, false, true, true, false},
        {{true, false, false, false}, true, true, false, false, true},  // wheel 0 upside down: back right
        {{false, false, false, true}, false, true, false, false, true},
        {{false, false, false, true}, true, false, true, true, false},
        {{false, true, true, false}, false, true, true, true, true},
        {{false, false, false, false}, true, false, false, false, false},
    };
    ControllerRig r;
    r.Steps(2);
    for (const WheelCase& c : cases) {
        for (int w = 0; w < 4; ++w) r.Out().mCollision->mIsWheelInContact[w] = c.contact[w];
        r.anim.mBoardIsFlipped = c.flipped;
        r.Phase1();
        EXPECT_EQ(r.In().mIsBackWheelInContact, c.back);
        EXPECT_EQ(r.In().mIsFrontWheelInContact, c.front);
        EXPECT_EQ(r.In().mIsLeftWheelInContact, c.left);
        EXPECT_EQ(r.In().mIsRightWheelInContact, c.right);
        r.anim.mBoardIsFlipped = false;
        r.Finish();
    }
}

TEST(Controller, TheGroundPositionFreezesInTheAirAndSkipsTheStepAfterATeleport) {
    ControllerRig r;
    r.Step();
    r.Steps(30, {Push()});
    const Vec3 delta = r.controller->GetGroundPosDelta();
    EXPECT_GT(std::fabs(delta.z) + std::fabs(delta.x), 0.0f) << "a rolling board moves its ground position";

    // The previous output says air: position, delta and damped velocity stay.
    const Vec3 pos = r.controller->GetGroundPos(), vel = r.controller->GetGroundVelDamped();
    r.Out().mState->mPhysicsStateCategory = PHYSICS_CATEGORY_AIR;
    r.Phase1({Push()});
    EXPECT_EQ(r.controller->GetGroundPos().z, pos.z);
    EXPECT_EQ(r.controller->GetGroundVelDamped().z, vel.z);
    EXPECT_EQ(r.In().mGroundPos.z, pos.z);
    EXPECT_EQ(r.controller->GetGroundStateCount(), 0);
    r.Finish();

    // The damped velocity: 0.95 of the old and 0.0500000119 of this step's.
    r.Step({Push()});
    const Vec3 before = r.controller->GetGroundVelDamped();
    r.Phase1({Push()});
    const Vec3 d = r.controller->GetGroundPosDelta();
    EXPECT_FLOAT_EQ(r.controller->GetGroundVelDamped().z, before.z * 0.95f + (d.z / (1.0f / 60.0f)) * 0.0500000119f);
    r.Finish();

    // The step after a teleport moves the ground position but not its delta.
    Mat away = r.spawn;
    away.wAxis.x += 2.0f;
    r.controller->TeleportPlayerNow(away);
    const Vec3 kept = r.controller->GetGroundPosDelta();
    r.Phase1();
    EXPECT_EQ(r.In().mFramesSinceTeleport, 0);
    r.Finish();
    r.Phase1();
    EXPECT_EQ(r.In().mFramesSinceTeleport, 1);
    EXPECT_EQ(r.controller->GetGroundPosDelta().x, kept.x) << "the first step after a teleport";
    r.Finish();
    r.Phase1();
    EXPECT_EQ(r.In().mFramesSinceTeleport, 2);
    r.Finish();
}

TEST(Controller, ATeleportStandsTheSkaterUprightTenCentimetresUp) {
    struct Case {
        Vec3 forward;
        bool identity;
    };
    const Case cases[] = {{{0, 1, 0}, true}, {{0, -1, 0}, true}, {{0.6f, 0.8f, 0}, false}, {{0, 0.5f, -0.8f}, false}};
    for (const Case& c : cases) {
        ControllerRig r;
        r.Steps(3);
        Mat t = r.spawn;
        t.zAxis = c.forward;
        t.wAxis = t.wAxis + Vec3{1.0f, 0.5f, 0.0f};
        r.controller->TeleportPlayerNow(t);
        const Mat deck = r.Deck();
        EXPECT_NEAR(deck.wAxis.y, t.wAxis.y + 0.1f, 1e-4f);
        EXPECT_NEAR(deck.wAxis.x, t.wAxis.x, 1e-4f);
        EXPECT_NEAR(deck.yAxis.y, 1.0f, 1e-5f) << "upright";
        if (c.identity) {
            EXPECT_NEAR(deck.zAxis.z, 1.0f, 1e-5f);
        } else {
            const Vec3 flat = Vec3{c.forward.x, 0.0f, c.forward.z} / std::sqrt(c.forward.x * c.forward.x + c.forward.z * c.forward.z);
            EXPECT_NEAR(deck.zAxis.x, flat.x, 1e-5f);
            EXPECT_NEAR(deck.zAxis.z, flat.z, 1e-5f);
        }
        EXPECT_FLOAT_EQ(r.controller->GetWipeout()->mInvincibleTimer, 0.4f);
        EXPECT_TRUE(r.controller->GetAllowJump());
        r.Step();
        EXPECT_TRUE(OutputFinite(r.Out()));
    }
}

TEST(Controller, AStepLengthThatIsNoNumberCountsAsASixtieth) {
    for (float bad : {0.0f, -0.01f, NAN, INFINITY}) {
        ControllerRig r;
        r.Steps(2, {Push()});
        r.timeDelta = bad;
        r.Phase1({Push()});
        EXPECT_FLOAT_EQ(r.In().mTimeDelta, 1.0f / 60.0f) << bad;
        r.Finish();
        EXPECT_GE(r.controller->GetTimeDeltaFaults(), 1u);
        EXPECT_TRUE(OutputFinite(r.Out())) << bad;
        EXPECT_FLOAT_EQ(r.Out().mPhysics->mTimestep, 1.0f / 60.0f);
    }
}

TEST(Controller, GrindsAreIllegalFromAJumpUntilTheDangerZoneEndsOrTwentyStepsPass) {
    ControllerRig r;
    r.Steps(3);
    r.Phase1({Flag("PrepareJump")});
    EXPECT_TRUE(r.In().mGrindStartIllegal);
    EXPECT_FALSE(r.In().mGrindIllegal);
    r.Finish();
    r.Phase1({Flag("LateTrick"), Flag("DangerZone")});
    EXPECT_TRUE(r.In().mGrindIllegal);
    r.Finish();
    r.Phase1({Flag("DangerZone")});
    EXPECT_TRUE(r.In().mGrindIllegal);
    r.Finish();
    r.Phase1();
    EXPECT_FALSE(r.In().mGrindIllegal) << "the animation's danger zone just ended";
    EXPECT_FALSE(r.In().mGrindStartIllegal);
    r.Finish();

    r.Step({Flag("LateTrick")});
    int steps = 0;
    while (r.controller->GetGrindIllegal() && steps < 40) r.Step(), ++steps;
    EXPECT_EQ(steps, 21) << "the count passes 20 and the flags time out";
}

TEST(Controller, TheHeadingFactorFallsWithSlopeAndRisesWithSpeed) {
    ControllerRig r;
    ProcessedPhysIn& p = r.In();
    struct Case {
        float normalY, zSpeed;
        bool zero;
    };
    p.mGroundNormal = {0, 1, 0};
    p.mZSpeed = 0.0f;
    EXPECT_EQ(r.controller->CalculateHeadingAdjustFactor(), 0.0f) << "no speed, no help";
    p.mZSpeed = 6.0f;
    const float flat = r.controller->CalculateHeadingAdjustFactor();
    EXPECT_FLOAT_EQ(flat, 1.0f);
    p.mZSpeed = -6.0f;
    EXPECT_FLOAT_EQ(r.controller->CalculateHeadingAdjustFactor(), flat) << "either direction";
    p.mGroundNormal = {0, 0.5f, 0.866f};
    EXPECT_LT(r.controller->CalculateHeadingAdjustFactor(), flat);
    p.mGroundNormal = {0, 0.0f, 1.0f};
    EXPECT_EQ(r.controller->CalculateHeadingAdjustFactor(), 0.0f) << "a wall";
    p.mGroundNormal = {0, -1.0f, 0.0f};
    EXPECT_FLOAT_EQ(r.controller->CalculateHeadingAdjustFactor(), flat) << "past 1.2 the slope counts as 0";
    p.mGroundNormal = {0, NAN, 0};
    EXPECT_TRUE(std::isfinite(r.controller->CalculateHeadingAdjustFactor()));
}

// The scripted ride: push, turn, roll; a row a step of the table.
TEST(Controller, PushingAndTurningOnTheTestLevel) {
    ControllerRig r;
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};  // the push animation's 6 m/s
    const float plane = r.world.SpawnTransform().wAxis.y;
    const float rest = r.Deck().wAxis.y - plane;
    struct Row {
        int step;
        ePhysicsState state;
        Vec3 deck;
        float speed;
    };
    std::vector<Row> table;
    for (int i = 0; i < 120; ++i) {
        r.Step({Push()});
        ASSERT_EQ(r.Out().mState->mPhysicsState, PHYSICS_STATE_PHYSICS_GROUND) << r.steps;
        ASSERT_TRUE(OutputFinite(r.Out())) << r.steps;
        table.push_back({r.steps, r.State(), r.Out().mSkateboardReckoning->mDeckPosition, r.Out().mSkateboardMotion->mDeckSpeed});
    }
    EXPECT_GT(r.Out().mSkateboardMotion->mDeckSpeed, 3.0f);
    EXPECT_NEAR(r.Deck().wAxis.y - plane, rest, 0.02f) << "the deck rides on the plane";
    EXPECT_TRUE(r.Out().mSkateboardMotion->mIsPhysicallyPushing);

    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    const float heading = Heading(r.Deck());
    r.Steps(60, {Value("Turn", 0.5f), Value("RawTurn", 0.5f)});
    float turned = std::fabs(Heading(r.Deck()) - heading);
    if (turned > kPi) turned = 2.0f * kPi - turned;
    EXPECT_GT(turned, 20.0f * kPi / 180.0f);
    EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_TRUE(OutputFinite(r.Out()));
    for (size_t i = 1; i < table.size(); ++i) EXPECT_GE(table[i].deck.z - table[0].deck.z, 0.0f) << table[i].step;
}

// The bail: the wipeout in the step that asks for it, the wipeout's audio once, the respawn
// request after the automatic respawn time, the actor's respawn transform taken as a teleport.
TEST(Controller, ABailWipesOutRespawnsAndRidesAgain) {
    ControllerRig r;
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};
    r.Steps(40, {Push()});
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    r.Step({Flag("Wipeout")});
    EXPECT_EQ(r.Out().mState->mPhysicsState, PHYSICS_STATE_WIPEOUT_GROUND) << "in the step that asked";
    EXPECT_TRUE(r.Out().mState->mIsWipingOut);
    EXPECT_TRUE(r.Out().mAudio->mJustWipedOut);
    int wipedOutSteps = 1, inWipeout = 1;
    while (r.State() == PHYSICS_STATE_WIPEOUT_GROUND && inWipeout < 400) {
        r.Step();
        ++inWipeout;
        if (r.Out().mAudio->mJustWipedOut) ++wipedOutSteps;
        ASSERT_TRUE(OutputFinite(r.Out())) << inWipeout;
    }
    EXPECT_EQ(wipedOutSteps, 1);
    ASSERT_EQ(r.State(), PHYSICS_STATE_TELEPORTING);
    // The automatic respawn after 3 s, counted from the state's entry.
    EXPECT_GE(inWipeout, 180);
    EXPECT_LE(inWipeout, 190);

    // The actor answers with its respawn transform in the next record.
    Mat respawn = r.spawn;
    respawn.wAxis.z -= 2.0f;  // behind the spawn, on the open plane
    r.anim.mExternalPlayerResetActive = true;
    r.anim.mExternalPlayerReset.mTransform = respawn;
    r.Step();
    r.anim.mExternalPlayerResetActive = false;
    EXPECT_TRUE(r.Out().mState->mIsTeleportFinished);
    r.Step();
    EXPECT_EQ(r.Out().mState->mPhysicsState, PHYSICS_STATE_PHYSICS_GROUND) << "the step after the teleport finished";
    EXPECT_EQ(r.controller->GetStateCount(), 1);
    EXPECT_TRUE(OutputFinite(r.Out()));

    // Respawned, the board stands still and the skater rides on: no thrown board, no second respawn.
    for (int i = 0; i < 30; ++i) {
        r.Step();
        ASSERT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND) << i;
        ASSERT_LT(r.Out().mSkateboardMotion->mDeckSpeed, 2.0f) << i;  // the 0.1 m drop, not a throw
        ASSERT_FALSE(r.Out().mState->mPhysicsRequestedTeleport) << i;
    }
    EXPECT_NEAR(r.Deck().wAxis.z, respawn.wAxis.z, 0.1f);
}

// The level's mixed script, 600 steps: pushes, turns, a jump request and a bail; nothing is NaN.
void RunMixedScript(ControllerRig& r, int steps, const std::function<void(int)>& after) {
    static const Attributes push{Push()}, turn{Value("Turn", 0.5f), Value("RawTurn", 0.5f)}, jump{Flag("jump")},
        bail{Flag("Wipeout")}, none;
    for (int i = 0; i < steps; ++i) {
        const int at = r.steps;
        const Attributes& a = at < 120 ? push : at < 180 ? turn : (at >= 200 && at < 220) ? jump : at == 300 ? bail : none;
        r.script.mTrajectoryStep = at < 120 ? Vec3{0.0f, 0.0f, 0.1f} : Vec3{0.0f, 0.0f, 0.0f};
        r.Step(a);
        if (after) after(i);
    }
}

TEST(Controller, SixHundredScriptedStepsGiveNoNaN) {
    ControllerRig r;
    RunMixedScript(r, 600, [&](int i) { ASSERT_TRUE(OutputFinite(r.Out())) << i; });
}

TEST(Controller, ASteadyStepAllocatesNothing) {
    ControllerRig r;
    RunMixedScript(r, 60, {});
    const uint64_t before = corvalo::test::HostAllocations();
    RunMixedScript(r, 240, {});
    EXPECT_EQ(corvalo::test::HostAllocations(), before);

    // An ollie with the board animated: ground animation, both air states and the landing.
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};
    r.Steps(60, {Push()});
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    bool known = false;
    const Attributes prepare{Flag("PrepareJump")}, jump{Flag("jump")}, none;
    const uint64_t ollie = corvalo::test::HostAllocations();
    r.script.mBoardPitch = 0.6f;
    r.Steps(6, prepare);
    for (int i = 0; i < 80; ++i) {
        r.Step(i < 20 ? jump : none);
        if (i == 1) r.script.mBoardPitch = 0.0f;
        known = known || r.State() == PHYSICS_STATE_KNOWN_AIR;
    }
    EXPECT_EQ(corvalo::test::HostAllocations(), ollie);
    EXPECT_TRUE(known) << "the ollie went through known air";
    EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
}

// The level-3 digest of every step of the mixed script, folded into one number.
uint32_t ScriptDigest() {
    ControllerRig r;
    uint32_t folded = 0;
    RunMixedScript(r, 600, [&](int) { folded = folded * 31u + r.Digest(Vyk::SL_High); });
    return folded;
}

// Run by the determinism test in a fresh process of this binary.
TEST(ControllerDigest, PrintsTheScriptsDigest) {
    if (!std::getenv("CORVALO_CONTROLLER_DIGEST")) GTEST_SKIP() << "run by TwoFreshProcessesGiveTheSameDigest";
    std::printf("controller digest %08x\n", ScriptDigest());
}

uint32_t DigestFromAFreshProcess() {
    unsigned digest = 0;
    bool found = false;
    for (const std::string& line :
         corvalo::test::FreshProcessLines("CORVALO_CONTROLLER_DIGEST", "ControllerDigest.PrintsTheScriptsDigest"))
        if (std::sscanf(line.c_str(), "controller digest %x", &digest) == 1) found = true;
    return found ? digest : 0;
}

TEST(ControllerDigest, TwoFreshProcessesGiveTheSameDigest) {
    const uint32_t first = DigestFromAFreshProcess(), second = DigestFromAFreshProcess();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ScriptDigest(), first) << "and this process agrees";
}

TEST(ControllerDigest, TheMediumLevelLogsTheControllerAndTheOtherLevelsNothing) {
    ControllerRig r;
    r.Steps(3, {Push()});
    Vyk::SyncLog none(Vyk::SL_Low, Vyk::SS_Entity, Fnv);
    r.controller->GetSyncLog(none);
    EXPECT_EQ(none.GetCRC(), 0u);
    const uint32_t med = r.Digest(Vyk::SL_Med), high = r.Digest(Vyk::SL_High);
    EXPECT_NE(med, 0u);
    EXPECT_NE(med, high);
    r.Step({Push()});
    EXPECT_NE(r.Digest(Vyk::SL_Med), med) << "the counters moved";
}

}  // namespace
}  // namespace controllertest
