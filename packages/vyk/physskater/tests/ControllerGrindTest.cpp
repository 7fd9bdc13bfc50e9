// The controller with the grind manager and the five grind states over the skate test level's
// rail, loaded into the rail database by the game asset manager.

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <memory>
#include <vector>

#include "packages/vyk/physsystems/tests/GrindTestSupport.h"
#include "physskater/tests/ControllerRig.h"
#include "physsystems/GrindManager.h"

namespace {

using namespace controllertest;
namespace level = corvalo::tools::level;

class ControllerGrindTest : public grindtest::GrindLevelTest {
protected:
    void SetUp() override {
        GrindLevelTest::SetUp();
        r = std::make_unique<ControllerRig>();
    }
    void TearDown() override {
        r.reset();
        GrindLevelTest::TearDown();
    }
    std::unique_ptr<ControllerRig> r;
};

// The board put down on the rail, rolling along it: the controller's grind manager finds the
// rail in its input phase, the state changer starts the 50-50 and the controller runs the object
// in its slot, whose output says it grinds the level's rail.
TEST_F(ControllerGrindTest, AGrindStartsThroughTheController) {
    r->Steps(2);
    ASSERT_EQ(r->State(), PHYSICS_STATE_PHYSICS_GROUND);
    Skateboard& board = *r->controller->GetSkateboard();
    board.TeleportReset(grindtest::DeckPose(Vec3(1, 0, 0), Vec3(0, 1, 0),
                                            Vec3(0.0f, level::kSkateRailHeight + 0.03f, level::kSkateRailZ)));
    board.SetVelocity(Vec3(3, 0, 0));
    r->Step();
    const GrindInvestigation& g = r->In().mGrindInvestigation;
    ASSERT_TRUE(g.mIsGrindPossible);
    EXPECT_EQ(r->State(), PHYSICS_STATE_GRIND_5050);
    EXPECT_EQ(r->controller->GetPhysicsState(), r->controller->GetStateObject(PHYSICS_STATE_GRIND_5050));
    const PhysOut_Grinds& o = *r->Out().mGrinds;
    EXPECT_TRUE(o.mIsGrinding);
    EXPECT_EQ(o.mGrindSubstate, GRIND_SUBSTATE_CONTACT);
    EXPECT_EQ(o.mGrindType, GRIND_TYPE_5050);
    EXPECT_EQ(o.mGrindPathedGuid, g.mGrindPrimitive.mSplineGuid);
    EXPECT_NEAR(o.mGrindPosition.z, level::kSkateRailZ, 0.05f);
    EXPECT_STREQ(r->controller->GetPhysicsState()->GetTypeString(), "Grind 5050 Contact");
    EXPECT_TRUE(OutputFinite(r->Out()));
}

// One step of the ride onto the rail.
struct RailRow {
    int step;
    ePhysicsState state;
    Vec3 deck;
    float speed;
    bool targeting, grinding;
    eFilteredPhysicsState filtered;
    float railDistance;  // the deck from the rail's line, across it
};

class RailRide : public grindtest::GrindLevelTest {
protected:
    void SetUp() override {
        GrindLevelTest::SetUp();
        r = std::make_unique<ControllerRig>();
        r->script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        if (::testing::Test::HasFailure()) Print();
        r.reset();
        GrindLevelTest::TearDown();
    }
    void Print() const {
        printf("step state deck(x y z) speed targeting grinding filtered railDistance\n");
        for (const RailRow& w : table)
            printf("%4d %3d (%6.2f %5.2f %6.2f) %5.2f %d %d %d %5.3f\n", w.step, int(w.state), w.deck.x, w.deck.y,
                   w.deck.z, w.speed, w.targeting, w.grinding, int(w.filtered), w.railDistance);
    }
    const RailRow& Step(const Attributes& a = {}) {
        r->Step(a);
        const PhysOut& o = r->Out();
        const Vec3 d = o.mSkateboardReckoning->mDeckPosition;
        const float dy = d.y - level::kSkateRailHeight, dz = d.z - level::kSkateRailZ;
        table.push_back({r->steps, o.mState->mPhysicsState, d, o.mSkateboardMotion->mDeckSpeed,
                         o.mAir->mIsTargetingGrind, o.mGrinds->mIsGrinding, o.mFiltered->mFilteredPhysicsState,
                         std::sqrt(dy * dy + dz * dz)});
        EXPECT_TRUE(OutputFinite(o)) << r->steps;
        return table.back();
    }
    // Rolling along the rail's line from `startX`, pushed up to speed, then the ollie from `ollieX`:
    // the board pitched while "PrepareJump" is held, then "jump" held.
    void Ride(float startX, float ollieX) {
        // A fresh skater spawned on the rail's line, facing along it.
        const float y = r->spawn.wAxis.y;
        r->controller.reset();
        r->spawn = grindtest::DeckPose(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(startX, y, level::kSkateRailZ));
        r->controller = r->Make();
        r->Steps(2);
        r->script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};  // the push animation's 6 m/s
        for (int i = 0; i < 400 && r->Deck().wAxis.x < ollieX - 0.5f; ++i) Step({Push()});
        r->script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
        r->script.mBoardPitch = 0.6f;
        for (int i = 0; i < 6; ++i) Step({Flag("PrepareJump")});
        for (int i = 0; i < 20; ++i) {
            Step({Flag("jump")});
            if (i == 1) r->script.mBoardPitch = 0.0f;
        }
        for (int i = 0; i < 200; ++i) Step();
    }
    std::unique_ptr<ControllerRig> r;
    std::vector<RailRow> table;
};

bool IsGrind(ePhysicsState s) { return s >= PHYSICS_STATE_GRIND_BOARDSLIDE && s <= PHYSICS_STATE_GRIND_BACKSLASH; }

bool IsAir(ePhysicsState s) { return s == PHYSICS_STATE_PHYSICS_AIR || s == PHYSICS_STATE_KNOWN_AIR; }

// Pushed along the rail's line from 9 m before its middle, the ollie at 4.5 m before it flies onto
// the rail: targeting the grind in the air, the 50-50 within 3 steps of the deck reaching the rail,
// held with the filtered state GRIND and the deck on the rail's line while it slides along, then
// off the rail (the involuntary exit or the air) and back on the ground in 100.
TEST_F(RailRide, AnOllieAlongTheRailLandsInAFiftyFiftyAndHoldsIt) {
    Ride(-9.0f, -4.5f);
    size_t first = 0;
    while (first < table.size() && !IsGrind(table[first].state)) ++first;
    ASSERT_LT(first, table.size()) << "never grinds";
    EXPECT_EQ(table[first].state, PHYSICS_STATE_GRIND_5050) << "the parallel approach";
    ASSERT_GT(first, 0u);
    EXPECT_TRUE(IsAir(table[first - 1].state)) << "onto the rail from the air";

    bool targeted = false;
    size_t touch = first;
    for (size_t i = 0; i < first; ++i) {
        if (IsAir(table[i].state) && table[i].targeting) targeted = true;
        if (touch == first && IsAir(table[i].state) && table[i].railDistance <= 0.1f &&
            std::fabs(table[i].deck.x) < level::kSkateRailHalfX)
            touch = i;
    }
    EXPECT_TRUE(targeted) << "targeting the grind in the air";
    EXPECT_LE(first - touch, 3u) << "the grind within 3 steps of reaching the rail at " << table[touch].step;

    size_t held = first;
    while (held < table.size() && table[held].grinding && IsGrind(table[held].state) &&
           table[held].filtered == FILTERED_PHYSICS_STATE_GRIND)
        ++held;
    EXPECT_GE(held - first, 30u) << "held from " << table[first].step << " to " << table[held - 1].step;
    for (size_t i = first; i < first + 30 && i < held; ++i)
        EXPECT_LE(table[i].railDistance, 0.1f) << "the deck on the rail's line at " << table[i].step;
    EXPECT_GT(table[first + 20].deck.x, table[first].deck.x + 0.3f) << "sliding along the rail";

    ASSERT_LT(held, table.size()) << "still grinding";
    const ePhysicsState off = table[held].state;
    EXPECT_TRUE(off == PHYSICS_STATE_NONSPECIFIC || IsAir(off)) << "left at " << table[held].step << " to " << int(off);
    size_t ground = held;
    while (ground < table.size() && table[ground].state != PHYSICS_STATE_PHYSICS_GROUND) {
        EXPECT_FALSE(IsGrind(table[ground].state)) << table[ground].step;
        ++ground;
    }
    EXPECT_LT(ground, table.size()) << "back on the ground in 100";
}

}  // namespace
