// The scripted grind rides on the controller rig with the demo vault's tuning: an ollie onto the
// test level's rail held as a 50-50 to the rail's end, a jump out of the 50-50, and a grind along
// the ledge's edge. Each ride is one table of steps (state, deck, its distance to the grind line,
// the grind flags, the named grind and the output's grind section), checked as a whole. Then the
// same rail ride for determinism (two fresh processes), for allocations while grinding and with a
// vault whose every value is zero.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "packages/vyk/assets/tests/TuningVaultTest.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/physsystems/tests/GrindTestSupport.h"
#include "physout/GrindNameTable.h"
#include "physskater/tests/ControllerRig.h"
#include "physskater/tests/GrindScenario.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "tests/support/CountingNew.h"
#include "tests/support/FreshProcess.h"

namespace {

using namespace controllertest;
namespace level = corvalo::tools::level;
namespace beat = grindscenario;
using grindscenario::GrindTypeOf;
using grindscenario::IsAir;
using grindscenario::IsGrind;


enum class Line { kRail, kLedge };

// One step of a ride.
struct GrindRow {
    int step;
    ePhysicsState state;
    Vec3 deck;
    float speed;
    float lineDistance;  // the deck from the grind line, across it
    bool targeting, grinding;
    eFilteredPhysicsState filtered;
    int tableIndex;         // of the output's chromosome; -1 for none
    int scoringTableIndex;  // of its scoring chromosome, which names the scorable trick
    SkatingGrindName name;
    Vyk::Score::EScorableID scorable;
    // The output's grind section.
    eGrindType type;
    eGrindSubstate substate;
    Vec3 grindPosition, grindNormal;
    bool ledge, didJump, stateJump;
    tAudioSurfaceType surface;
    uint64_t guid;
    Vec3 jumpVel;
};

const char* DisplayName(int index) { return index >= 0 ? GrindNameTable[size_t(index)] : "-"; }

class GrindRide : public grindtest::GrindLevelTest {
protected:
    void TearDown() override {
        if (::testing::Test::HasFailure() || std::getenv("CORVALO_GRIND_TABLE")) Print();
        r.reset();
        if (mVault) {
            dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
            corvalo::test::UnloadVault(mVault);
        }
        GrindLevelTest::TearDown();
    }

    // The demo vault, or one whose every value is zero.
    void LoadVault(bool demo) {
        assets::test::StartOnce();
        std::string error;
        mVault = demo ? corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, assets::test::TuningVaultTest::ReadText(CORVALO_DEMO_SKATER_DB),
                                                            "grindride/demo/data/db/", error)
                      : corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, assets::test::TuningVaultTest::EmptyCollections(),
                                                            "grindride/zero/data/db/", error);
        ASSERT_NE(mVault, nullptr) << error;
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }

    // A fresh skater on the line's start, facing along it, on a level whose static collision
    // has the sim world's all-zero material.
    void Spawn(Line line) {
        mLine = line;
        r = std::make_unique<ControllerRig>();
        static const zt::physics::Material kSimWorldGround(0.0f, 0.0f, 0.0f);
        const Qe::Physics::GroundPool& ground = r->world.GetJungle().mGroundPool;
        for (Qe::Physics::GroundPool::Iterator it = ground.Begin(); it != ground.End(); ++it)
            (*it)->m_partList[0].m_material = &kSimWorldGround;
        const float y = r->spawn.wAxis.y;
        r->controller.reset();
        r->spawn = line == Line::kRail
                       ? grindtest::DeckPose(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(beat::kRailStartX, y, level::kSkateRailZ))
                       : grindtest::DeckPose(Vec3(std::sin(beat::kLedgeStartHeading), 0, std::cos(beat::kLedgeStartHeading)), Vec3(0, 1, 0),
                                             Vec3(level::kSkateLedgeMinX + beat::kLedgeLineOffsetX, y, beat::kLedgeStartZ));
        r->controller = r->Make();
        r->script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
        r->Steps(2);
    }

    float Along(const Vec3& p) const { return mLine == Line::kRail ? p.x : p.z; }
    float LineDistance(const Vec3& d) const {
        const float a = mLine == Line::kRail ? d.z - level::kSkateRailZ : d.x - level::kSkateLedgeMinX;
        const float b = d.y - (mLine == Line::kRail ? level::kSkateRailHeight : level::kSkateLedgeHeight);
        return std::sqrt(a * a + b * b);
    }

    const GrindRow& Step(const Attributes& a = {}) {
        const bool wasGrinding = IsGrind(r->State());
        const uint64_t before = corvalo::test::HostAllocations();
        r->Step(a);
        if (wasGrinding && IsGrind(r->State())) {
            grindAllocations += corvalo::test::HostAllocations() - before;
            ++grindSteps;
        }
        const PhysOut& o = r->Out();
        const PhysOut_Grinds& g = *o.mGrinds;
        const Vec3 d = o.mSkateboardReckoning->mDeckPosition;
        const int index = GrindTableIndex(g.mGrindChromosome), scoring = GrindTableIndex(g.mGrindChromosome_Scoring);
        table.push_back({r->steps, o.mState->mPhysicsState, d, o.mSkateboardMotion->mDeckSpeed, LineDistance(d),
                         o.mAir->mIsTargetingGrind, g.mIsGrinding, o.mFiltered->mFilteredPhysicsState, index, scoring,
                         g.mSkatingGrindName, g.mGrindScorableID, g.mGrindType, g.mGrindSubstate, g.mGrindPosition,
                         g.mGrindNormal, g.mIsGrindingLedge, g.mDidJump, o.mAir->mStateTriggeredJump,
                         g.mGrindAudioSurfaceType, g.mGrindPathedGuid, o.mAir->mStateIntendedJumpVel});
        EXPECT_TRUE(OutputFinite(o)) << r->steps;
        EXPECT_TRUE(Finite(g.mGrindPosition) && Finite(g.mGrindNormal) && Finite(g.mGrindSkew) &&
                    Finite(g.mGrindPrimitiveDir) && Finite(g.mGrindCrouch) && Finite(g.mGrindImpactSpeed))
            << r->steps;
        return table.back();
    }

    // Pushed along the line, the ollie, then the ride out; with `jumpAfter` >= 0 "jump" is held
    // again once the skater has ground that many steps.
    void Ride(int jumpAfter = -1) {
        table.reserve(size_t(beat::kMaxPushSteps + beat::kPrepareSteps + beat::kJumpSteps + beat::kRideOutSteps));
        const float ollie = mLine == Line::kRail ? beat::kRailOllieX : beat::kLedgeOllieZ;
        r->script.mTrajectoryStep = {0.0f, 0.0f, beat::kPushTrajectoryStep};
        for (int i = 0; i < beat::kMaxPushSteps && Along(r->Deck().wAxis) < ollie; ++i) Step({Push()});
        r->script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
        r->script.mBoardPitch = beat::kOlliePitch;
        for (int i = 0; i < beat::kPrepareSteps; ++i) Step({Flag("PrepareJump")});
        for (int i = 0; i < beat::kJumpSteps; ++i) {
            Step({Flag("jump")});
            if (i + 1 == beat::kPitchReleaseAfter) r->script.mBoardPitch = 0.0f;
        }
        int grinding = 0, jumpSteps = 0;
        for (int i = 0; i < beat::kRideOutSteps; ++i) {
            const bool jump = jumpAfter >= 0 && grinding >= jumpAfter && jumpSteps < beat::kJumpSteps;
            jumpSteps += jump;
            const GrindRow& w = Step(jump ? Attributes{Flag("jump")} : Attributes{});
            grinding += IsGrind(w.state);
        }
    }

    size_t FirstGrind() const {
        size_t i = 0;
        while (i < table.size() && !IsGrind(table[i].state)) ++i;
        return i;
    }
    // The end of the run of grinding rows from `first`.
    size_t HeldUntil(size_t first) const {
        size_t i = first;
        while (i < table.size() && table[i].grinding && IsGrind(table[i].state) &&
               table[i].filtered == FILTERED_PHYSICS_STATE_GRIND)
            ++i;
        return i;
    }

    // Each grinding row: the named grind is the table's entry for its chromosome and the scorable
    // trick the entry for its scoring chromosome (which settles a few steps later), the output's
    // grind section describes the row's state, and the deck stays over the line.
    void ExpectGrindRows(size_t first, size_t end, bool ledge) {
        for (size_t i = first; i < end; ++i) {
            const GrindRow& w = table[i];
            ASSERT_GE(w.tableIndex, 0) << w.step;
            ASSERT_GE(w.scoringTableIndex, 0) << w.step;
            EXPECT_EQ(w.name, SkatingGrindNames[size_t(w.tableIndex)]) << w.step;
            EXPECT_EQ(w.scorable, ScorableIDNames[size_t(w.scoringTableIndex)]) << w.step;
            EXPECT_NE(w.scorable, Vyk::Score::eScorableID_INVALID) << w.step;
            EXPECT_EQ(w.type, GrindTypeOf(w.state)) << w.step;
            EXPECT_EQ(w.substate, GRIND_SUBSTATE_CONTACT) << w.step;
            EXPECT_EQ(w.ledge, ledge) << w.step;
            EXPECT_EQ(w.guid, table[first].guid) << w.step;
            EXPECT_LE(w.lineDistance, 0.1f) << "the deck on the grind line at " << w.step;
        }
        EXPECT_NE(table[first].guid, kNoSplineGuid);
    }

    void Print() const {
        std::printf("step state deck(x y z) speed line targ grind filt | type sub ledge surf jump | name (display) scorable\n");
        for (const GrindRow& w : table) {
            char name[40] = "-";
            w.name.ToUpperString(name);
            std::printf("%4d %3d (%6.2f %5.3f %6.2f) %5.2f %5.3f %d %d %d | %2d %d %d %3d %d%d (%5.2f) | %s (%s) %d\n", w.step,
                        int(w.state), w.deck.x, w.deck.y, w.deck.z, w.speed, w.lineDistance, w.targeting, w.grinding,
                        int(w.filtered), int(w.type), int(w.substate), w.ledge, int(w.surface), w.didJump, w.stateJump,
                        w.jumpVel.y, name, DisplayName(w.tableIndex), int(w.scorable));
        }
    }

    Attrib::Vault* mVault = nullptr;
    Line mLine = Line::kRail;
    std::unique_ptr<ControllerRig> r;
    std::vector<GrindRow> table;
    uint64_t grindAllocations = 0;  // host allocations in steps that begin and end grinding
    int grindSteps = 0;
};

// Pushed along the rail's line, the ollie 2 m before the rail's start flies onto it: targeting
// the grind in the air, the 50-50 within 3 steps of the deck reaching the rail, held with the
// filtered state GRIND, a named grind and the deck on the rail's line to the rail's end, then off
// (601 or the air) and back on the ground in 100.
TEST_F(GrindRide, AnOllieOntoTheRailGrindsAFiftyFiftyToItsEnd) {
    LoadVault(true);
    Spawn(Line::kRail);
    Ride();
    const size_t first = FirstGrind();
    ASSERT_LT(first, table.size()) << "never grinds";
    ASSERT_GT(first, 0u);
    EXPECT_EQ(table[first].state, PHYSICS_STATE_GRIND_5050) << "the parallel approach";
    EXPECT_TRUE(IsAir(table[first - 1].state)) << "onto the rail from the air";

    bool targeted = false;
    size_t touch = first;
    for (size_t i = 0; i < first; ++i) {
        if (IsAir(table[i].state) && table[i].targeting) targeted = true;
        if (touch == first && IsAir(table[i].state) && table[i].lineDistance <= 0.1f &&
            std::fabs(table[i].deck.x) < level::kSkateRailHalfX)
            touch = i;
    }
    EXPECT_TRUE(targeted) << "targeting the grind in the air";
    EXPECT_LE(first - touch, 3u) << "the grind within 3 steps of reaching the rail at " << table[touch].step;

    const size_t held = HeldUntil(first);
    EXPECT_GE(held - first, 30u) << "held from " << table[first].step << " to " << table[held - 1].step;
    ExpectGrindRows(first, held, false);
    EXPECT_EQ(table[first].surface, tAudioSurfaceType(level::kSkateRailSurface & 0x7F)) << "the rail's sound";
    EXPECT_GT(table[held - 1].deck.x, level::kSkateRailHalfX - 0.25f) << "carried to the rail's end";
    EXPECT_GT(table[held - 1].speed, 1.0f) << "still sliding at the end";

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

// "jump" held again after 20 grinding steps: the 50-50 launches the board with its vertical jump
// (2.5 m/s, 1.03 times along the rail's up), the output says the state jumped, and the deck rises
// off the rail.
TEST_F(GrindRide, AJumpOutOfTheFiftyFiftyRisesWithItsVerticalJump) {
    LoadVault(true);
    Spawn(Line::kRail);
    Ride(beat::kGrindJumpAfter);
    const size_t first = FirstGrind();
    ASSERT_LT(first, table.size()) << "never grinds";
    size_t jump = first;
    while (jump < table.size() && !table[jump].stateJump) ++jump;
    ASSERT_LT(jump, table.size()) << "no jump out of the grind";
    const GrindRow& w = table[jump];
    EXPECT_EQ(w.state, PHYSICS_STATE_GRIND_5050);
    EXPECT_GE(int(jump - first), beat::kGrindJumpAfter);
    EXPECT_TRUE(w.didJump) << "the jumper launched the board";
    EXPECT_NEAR(w.jumpVel.y, 1.03f * 2.5f, 0.05f) << "the 50-50's vertical jump along the rail's up";
    ASSERT_LT(jump + 12, table.size());
    EXPECT_GT(table[jump + 10].deck.y, w.deck.y + 0.15f) << "rising off the rail";
    bool left = false;
    for (size_t i = jump + 1; i < jump + 6; ++i) left = left || !IsGrind(table[i].state);
    EXPECT_TRUE(left) << "the state changer let go of the rail";
}

// Along the ledge's edge the ollie lands on it: from the air into a grind on the ledge's edge
// spline held for 30 steps and more, the output saying it is a ledge with the ledge's surface.
TEST_F(GrindRide, AnOllieAlongTheLedgeGrindsItsEdge) {
    LoadVault(true);
    Spawn(Line::kLedge);
    Ride();
    const size_t first = FirstGrind();
    ASSERT_LT(first, table.size()) << "never grinds";
    EXPECT_TRUE(IsAir(table[first - 1].state)) << "onto the ledge from the air";
    const size_t held = HeldUntil(first);
    EXPECT_GE(held - first, 30u) << "held from " << table[first].step << " to " << table[held - 1].step;
    ExpectGrindRows(first, held, true);
    EXPECT_EQ(table[first].surface, tAudioSurfaceType(level::kSkateLedgeSurface & 0x7F)) << "the ledge's sound";
    EXPECT_NEAR(table[first].grindPosition.x, level::kSkateLedgeMinX, 0.01f) << "on the edge spline";
    EXPECT_NEAR(table[first].grindPosition.y, level::kSkateLedgeHeight, 0.01f);
}

// No step of the 50-50 allocates from the host.
TEST_F(GrindRide, NoGrindingStepAllocates) {
    LoadVault(true);
    Spawn(Line::kRail);
    Ride();
    EXPECT_GE(grindSteps, 30);
    EXPECT_EQ(grindAllocations, 0u);
}

// The rail ride with every tuning value zero: no NaN anywhere in the output (the checks of
// every row), grind or not.
TEST_F(GrindRide, WithEveryValueZeroTheRailRideGivesNoNaN) {
    LoadVault(false);
    Spawn(Line::kRail);
    Ride();
    EXPECT_GT(table.size(), size_t(beat::kRideOutSteps));
}

// The level-3 digest of every step of the rail ride and the output's values, folded into one
// number.
uint32_t Fold(uint32_t folded, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return folded * 31u + bits;
}

class GrindRideDigest : public GrindRide {
protected:
    uint32_t RideDigest() {
        LoadVault(true);
        Spawn(Line::kRail);
        uint32_t folded = 0;
        size_t seen = 0;
        auto fold = [&]() {
            for (; seen < table.size(); ++seen) {
                const GrindRow& w = table[seen];
                folded = folded * 31u + uint32_t(w.state);
                for (float f : {w.deck.x, w.deck.y, w.deck.z, w.speed, w.grindPosition.x, w.grindPosition.y,
                                w.grindPosition.z, w.grindNormal.x, w.grindNormal.y, w.grindNormal.z})
                    folded = Fold(folded, f);
            }
        };
        Ride();
        fold();
        folded = folded * 31u + r->Digest(Vyk::SL_High);
        return folded;
    }
};

TEST_F(GrindRideDigest, PrintsTheRidesDigest) {
    if (!std::getenv("CORVALO_GRIND_DIGEST")) GTEST_SKIP() << "run by TwoFreshProcessesGiveTheSameDigest";
    std::printf("grind digest %08x\n", RideDigest());
}

uint32_t DigestFromAFreshProcess() {
    unsigned digest = 0;
    bool found = false;
    for (const std::string& line :
         corvalo::test::FreshProcessLines("CORVALO_GRIND_DIGEST", "GrindRideDigest.PrintsTheRidesDigest"))
        if (std::sscanf(line.c_str(), "grind digest %x", &digest) == 1) found = true;
    return found ? digest : 0;
}

TEST_F(GrindRideDigest, TwoFreshProcessesGiveTheSameDigest) {
    const uint32_t first = DigestFromAFreshProcess(), second = DigestFromAFreshProcess();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(RideDigest(), first) << "and this process agrees";
}

}  // namespace
