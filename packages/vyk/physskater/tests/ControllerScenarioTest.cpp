// The scripted ride of the skate test level through the controller, in the sim world's phase
// order: push, turn, an ollie on the flat, an ollie off the kicker, a bail and the respawn. Every
// step is a row of one table (step, state, deck position, output fields); the checks read it and
// the table is printed when one fails.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "physskater/tests/ControllerRig.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/SkeletonBody.h"
#include "physstates/PhysicsStatesTuning.h"
#include "phystypes/PhysicsStates.h"

namespace controllertest {
namespace {

constexpr float kPi = 3.14159265f;

struct Row {
    int step;
    ePhysicsState state;
    Vec3 deck;
    float speed, jumpHeight, trajTotalTime;
    eFilteredPhysicsState filtered;
    int wheels;
    bool jumpAccepted, justWipedOut, ragdoll, teleportFinished;
};

class Ride {
public:
    Ride() { r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f}; }
    ~Ride() {
        if (!::testing::Test::HasFailure()) return;
        printf("step state deck(x y z) speed jumpHeight trajTotal filtered wheels jump wiped ragdoll teleported\n");
        for (const Row& w : table)
            printf("%4d %3d (%6.2f %5.2f %6.2f) %5.2f %5.2f %5.2f %d %d %d %d %d %d\n", w.step, int(w.state), w.deck.x,
                   w.deck.y, w.deck.z, w.speed, w.jumpHeight, w.trajTotalTime, int(w.filtered), w.wheels,
                   w.jumpAccepted, w.justWipedOut, w.ragdoll, w.teleportFinished);
    }

    const Row& Step(const Attributes& a = {}) {
        r.Phase1(a);
        const bool accepted = r.In().mStartJump;
        r.Finish();
        const PhysOut& o = r.Out();
        table.push_back({r.steps, o.mState->mPhysicsState, o.mSkateboardReckoning->mDeckPosition,
                         o.mSkateboardMotion->mDeckSpeed, o.mAir->mJumpHeight, o.mAir->mTrajTotalTime,
                         o.mFiltered->mFilteredPhysicsState, int(o.mCollision->mNumWheelsInContact), accepted,
                         o.mAudio->mJustWipedOut, r.controller->GetSkeleton()->GetSkeletonBody()->IsRagdoll(), o.mState->mIsTeleportFinished});
        EXPECT_TRUE(OutputFinite(o)) << r.steps;
        return table.back();
    }
    void Push(int n) {
        r.script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};  // the push animation's 6 m/s
        for (int i = 0; i < n; ++i) Step({controllertest::Push()});
        r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    }

    // The ollie: the board pitched by the animation while "PrepareJump" is held, then "jump" held
    // for 20 steps (the pitch let go after two), then rolling until back on the ground.
    void Ollie(const char* where) {
        SCOPED_TRACE(where);
        r.script.mBoardPitch = 0.6f;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Step({Flag("PrepareJump")}).state, PHYSICS_STATE_GROUND_ANIMATION) << r.steps;
        const size_t start = table.size();
        for (int i = 0; i < 20; ++i) {
            Step({Flag("jump")});
            if (i == 1) r.script.mBoardPitch = 0.0f;
        }
        for (int i = 0; i < 120 && table.back().state != PHYSICS_STATE_PHYSICS_GROUND; ++i) Step();
        for (int i = 0; i < 6; ++i) Step();

        int accepted = 0;
        size_t jump = 0;
        for (size_t i = start; i < table.size(); ++i)
            if (table[i].jumpAccepted) ++accepted, jump = i;
        ASSERT_EQ(accepted, 1) << "a held jump starts one jump";
        const ePhysicsState next = table[jump + 1].state;
        EXPECT_TRUE(next == PHYSICS_STATE_PHYSICS_AIR || next == PHYSICS_STATE_KNOWN_AIR) << table[jump + 1].step;
        size_t known = jump;
        while (known < table.size() && table[known].state != PHYSICS_STATE_KNOWN_AIR) ++known;
        ASSERT_LT(known, table.size()) << "never in known air";
        EXPECT_LE(known - jump, 8u) << "known air within 8 steps";
        float height = 0.0f;
        size_t landing = known;
        while (landing < table.size() && table[landing].state != PHYSICS_STATE_PHYSICS_GROUND)
            height = std::max(height, table[landing++].jumpHeight);
        ASSERT_LT(landing, table.size()) << "never landed";
        EXPECT_GT(height, 0.0f);
        // The flight is predicted from the board as the step before the first air step left it.
        const float predicted = table[known].trajTotalTime * 60.0f;
        const float flown = float(table[landing].step - table[jump].step + 1);
        EXPECT_NEAR(flown, predicted, 3.0f) << "landing in 100 at " << table[landing].step;
        bool ground = false;
        for (size_t i = landing; i < table.size() && i <= landing + 4; ++i)
            ground = ground || table[i].filtered == FILTERED_PHYSICS_STATE_GROUND;
        EXPECT_TRUE(ground) << "the filtered state on the ground within 4 steps";
    }

    ControllerRig r;
    std::vector<Row> table;
};

float Heading(const Mat& deck) { return std::atan2(deck.zAxis.x, deck.zAxis.z); }

TEST(Scenario, PushTurnAndOllieOnTheFlat) {
    Ride ride;
    ControllerRig& r = ride.r;
    const float plane = r.world.SpawnTransform().wAxis.y;
    const float rest = r.Deck().wAxis.y - plane;
    EXPECT_EQ(ride.Step().state, PHYSICS_STATE_PHYSICS_GROUND) << "100 from the first step";
    ride.Push(120);
    for (const Row& w : ride.table) ASSERT_EQ(w.state, PHYSICS_STATE_PHYSICS_GROUND) << w.step;
    EXPECT_GT(ride.table.back().speed, 3.0f);
    EXPECT_NEAR(r.Deck().wAxis.y - plane, rest, 0.02f) << "the deck rides on the plane";

    ride.Ollie("on the flat");

    const float heading = Heading(r.Deck());
    for (int i = 0; i < 60; ++i) ride.Step({Value("Turn", 0.5f), Value("RawTurn", 0.5f)});
    float turned = std::fabs(Heading(r.Deck()) - heading);
    if (turned > kPi) turned = 2.0f * kPi - turned;
    EXPECT_GT(turned, 20.0f * kPi / 180.0f);
}

TEST(Scenario, OllieOffTheKicker) {
    Ride ride;
    ControllerRig& r = ride.r;
    // Straight at the kicker (z 5 to 8) until the deck is high on it.
    for (int i = 0; i < 400 && r.Deck().wAxis.z < 6.6f; ++i) ride.Push(1);
    ASSERT_GE(r.Deck().wAxis.z, 6.6f);
    EXPECT_EQ(ride.table.back().state, PHYSICS_STATE_PHYSICS_GROUND);
    ride.Ollie("off the kicker");
}

// The bail: the wipeout in the step that asks for it with the ragdoll set up, the wipeout's audio
// for one step, the teleport request after the automatic respawn time, then the actor's respawn
// transform taken, upright and 0.1 m up, and the ground state the step after the teleport finished.
TEST(Scenario, BailAndRespawn) {
    Ride ride;
    ControllerRig& r = ride.r;
    ride.Push(60);
    const Row& bail = ride.Step({Flag("Wipeout")});
    EXPECT_EQ(bail.state, PHYSICS_STATE_WIPEOUT_GROUND) << "in the step that asked";
    EXPECT_TRUE(bail.ragdoll);
    const size_t bailed = ride.table.size() - 1;
    for (int i = 0; i < 400 && ride.table.back().state == PHYSICS_STATE_WIPEOUT_GROUND; ++i) ride.Step();
    ASSERT_EQ(ride.table.back().state, PHYSICS_STATE_TELEPORTING);
    int wiped = 0;
    for (size_t i = bailed; i < ride.table.size(); ++i) wiped += ride.table[i].justWipedOut;
    EXPECT_EQ(wiped, 1) << "the wipeout's audio for one step";
    const float respawnTime = DefaultWipeoutStateTuning().mAutoRespawnTime;
    const int inWipeout = int(ride.table.size() - 1 - bailed);
    EXPECT_GE(inWipeout, int(respawnTime * 60.0f));
    EXPECT_LE(inWipeout, int(respawnTime * 60.0f) + 10);

    Mat respawn = r.spawn;
    respawn.wAxis.z -= 2.0f;
    respawn.wAxis.x += 1.0f;
    r.anim.mExternalPlayerResetActive = true;
    r.anim.mExternalPlayerReset.mTransform = respawn;
    ride.Step();
    r.anim.mExternalPlayerResetActive = false;
    for (int i = 0; i < 10 && !ride.table.back().teleportFinished; ++i) ride.Step();
    ASSERT_TRUE(ride.table.back().teleportFinished);
    const size_t finished = ride.table.size() - 1;
    const Row& back = ride.Step();
    EXPECT_EQ(back.state, PHYSICS_STATE_PHYSICS_GROUND) << "the step after the teleport finished";
    EXPECT_NEAR(back.deck.x, respawn.wAxis.x, 0.02f);
    EXPECT_NEAR(back.deck.y, respawn.wAxis.y + 0.1f, 0.02f) << "lifted 0.1 m";
    EXPECT_NEAR(back.deck.z, respawn.wAxis.z, 0.02f);
    EXPECT_GT(r.Deck().yAxis.y, 0.99f) << "upright";
    for (int i = 0; i < 60; ++i) ride.Step();
    int completes = 0;
    for (size_t i = bailed; i < ride.table.size(); ++i) completes += ride.table[i].teleportFinished;
    EXPECT_EQ(completes, 1) << "one teleport completed, one message from the output modules";
    for (size_t i = finished + 1; i < ride.table.size(); ++i) {
        EXPECT_EQ(ride.table[i].state, PHYSICS_STATE_PHYSICS_GROUND) << ride.table[i].step;
        EXPECT_LT(ride.table[i].speed, 2.0f) << ride.table[i].step;
    }
}

}  // namespace
}  // namespace controllertest
