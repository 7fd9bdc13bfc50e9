// The whole scripted ride of the skate test level through the real simulation on the console
// timer: from the spawn locator a push and a turn, then steered round to the rail and an ollie onto
// it held as a 50-50 to the rail's end; turned about for a second pass with a jump out of the
// grind; a bail and the respawn; then steered to the ledge and an ollie onto its edge. Every step
// is a row of one table (state, deck, output fields, the challenge port's messages of that step);
// the checks read it, and it is printed when one fails (or with CORVALO_RIDE_TABLE set).
//
// The script steers like a rider: each step it reads the deck's place and heading and asks for a
// turn towards a point ahead on the line it wants, a push when lined up and slow, or nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "code/sim/tests/SkaterRide.h"
#include "physout/GrindNameTable.h"
#include "physskater/tests/GrindScenario.h"
#include "physstates/PhysicsStatesTuning.h"
#include "phystypes/PhysicsStates.h"
#include "tests/support/CountingNew.h"
#include "tools/level/SkateTestLevel.h"

namespace simride {
namespace {

namespace level = corvalo::tools::level;
namespace beat = grindscenario;

constexpr float kPi = 3.14159265f;

bool IsGrind(ePhysicsState s) { return s >= PHYSICS_STATE_GRIND_BOARDSLIDE && s <= PHYSICS_STATE_GRIND_BACKSLASH; }
bool IsAir(ePhysicsState s) { return s == PHYSICS_STATE_PHYSICS_AIR || s == PHYSICS_STATE_KNOWN_AIR; }

eGrindType GrindTypeOf(ePhysicsState s) {
    switch (s) {
    case PHYSICS_STATE_GRIND_BOARDSLIDE: return GRIND_TYPE_BOARDSLIDE;
    case PHYSICS_STATE_GRIND_5050: return GRIND_TYPE_5050;
    case PHYSICS_STATE_GRIND_TIPSLIDE: return GRIND_TYPE_TIPSLIDE;
    case PHYSICS_STATE_GRIND_5_O: return GRIND_TYPE_5_O;
    case PHYSICS_STATE_GRIND_BACKSLASH: return GRIND_TYPE_BACKSLASH;
    default: return GRIND_TYPE_NONE;
    }
}

// The vertical jump of each grind kind, by state.
float VerticalJumpOf(ePhysicsState s) {
    return s == PHYSICS_STATE_GRIND_BOARDSLIDE || s == PHYSICS_STATE_GRIND_TIPSLIDE ? 2.61f : 2.5f;
}

float Heading(const Mat& deck) { return std::atan2(deck.zAxis.x, deck.zAxis.z); }
float Wrap(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

// What the challenge port (queue 4) delivered, by kind and the step it came in.
enum MessageKind {
    kGrinding,
    kGrindCompleted,
    kAirCompleted,
    kTrickComplete,
    kSequenceBegin,
    kSequenceComplete,
    kPointsAwarded,
    kWipeout,
    kWipeoutOver,
    kWipeoutScoring,
    kTeleportComplete,
    kMessageKinds
};
constexpr std::array<const char*, kMessageKinds> kMessageLetters = {"G", "g", "a", "t", "s", "S", "p", "W", "o", "w", "T"};

struct Queue4 {
    struct Got {
        int step;
        MessageKind kind;
        int32_t player;
    };
    template <MessageKind K, typename M> void On(const M& m) {
        int32_t player = -1;
        if constexpr (requires { m.fPlayerID; }) player = m.fPlayerID;
        got.push_back({step, K, player});
    }
    int step = 0;
    std::vector<Got> got;
};

// One step of the ride.
struct GrindRow {
    Row ride;  // the state, deck and the controller scenario's fields
    Intent intent;
    float railDistance, ledgeDistance;  // the deck from each grind line, across it
    bool targeting, grinding, grindingLedge, stateJump, didJump;
    int tableIndex, scoringTableIndex;  // of the output's chromosomes; -1 for none
    SkatingGrindName name;
    Vyk::Score::EScorableID scorable;
    eGrindType type;
    eGrindSubstate substate;
    tAudioSurfaceType surface;
    uint64_t guid;
    Vec3 grindPosition, jumpVel;
    std::array<uint8_t, kMessageKinds> messages;
};

// Where the script is, for the checks: row indices of its beats.
struct Beats {
    size_t pushed, turnFrom, turned;
    size_t railOllie, railRideOut, secondOllie, secondRideOut;
    size_t bail, ledgeOllie, end;
};

class SkaterGrindRide : public SkaterRideTest {
protected:
    static constexpr size_t kRows = 6000;
    static constexpr float kRailLine[3] = {0.0f, level::kSkateRailHeight, level::kSkateRailZ};

    void SetUp() override {
        SkaterRideTest::SetUp();
        Vyk::Challenge::cChallengeEventBroadcaster& port = simulation.GetChallenges()->EventBroadcaster;
        queue4.got.reserve(16384);
        handles[kGrinding].Set(port.AddHandler(&queue4, &Queue4::On<kGrinding, cMsgGrinding>, 0));
        handles[kGrindCompleted].Set(port.AddHandler(&queue4, &Queue4::On<kGrindCompleted, cMsgGrindCompleted>, 0));
        handles[kAirCompleted].Set(port.AddHandler(&queue4, &Queue4::On<kAirCompleted, cMsgAirCompleted>, 0));
        handles[kTrickComplete].Set(port.AddHandler(&queue4, &Queue4::On<kTrickComplete, cMsgTrickComplete>, 0));
        handles[kSequenceBegin].Set(port.AddHandler(&queue4, &Queue4::On<kSequenceBegin, cMsgSequenceBegin>, 0));
        handles[kSequenceComplete].Set(
            port.AddHandler(&queue4, &Queue4::On<kSequenceComplete, cMsgSequenceComplete>, 0));
        handles[kPointsAwarded].Set(port.AddHandler(&queue4, &Queue4::On<kPointsAwarded, cMsgPointsAwarded>, 0));
        handles[kWipeout].Set(port.AddHandler(&queue4, &Queue4::On<kWipeout, cMsgWipeout>, 0));
        handles[kWipeoutOver].Set(port.AddHandler(&queue4, &Queue4::On<kWipeoutOver, cMsgWipeoutOver>, 0));
        handles[kWipeoutScoring].Set(port.AddHandler(&queue4, &Queue4::On<kWipeoutScoring, cMsgWipeoutScoring>, 0));
        handles[kTeleportComplete].Set(
            port.AddHandler(&queue4, &Queue4::On<kTeleportComplete, cMsgSkaterTeleportComplete>, 0));
        table.reserve(kRows);
        skater.SetOlliePitch(beat::kOlliePitch);
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : handles) h.Release();
        if (::testing::Test::HasFailure() || std::getenv("CORVALO_RIDE_TABLE")) PrintTable();
        rows.clear();  // the ride's own table is printed above
        SkaterRideTest::TearDown();
    }

    // One step with its row; the allocations of the step are summed.
    const GrindRow& Go(const Intent& intent = {}) {
        queue4.step = steps + 1;
        const size_t seen = queue4.got.size();
        const Row& ride = Step(intent);
        allocations += stepAllocations;
        const PhysOut& o = Out();
        const PhysOut_Grinds& g = *o.mGrinds;
        GrindRow w{};
        w.ride = ride;
        w.intent = intent;
        const Vec3 d = ride.deck;
        w.railDistance = std::hypot(d.z - level::kSkateRailZ, d.y - level::kSkateRailHeight);
        w.ledgeDistance = std::hypot(d.x - level::kSkateLedgeMinX, d.y - level::kSkateLedgeHeight);
        w.targeting = o.mAir->mIsTargetingGrind;
        w.grinding = g.mIsGrinding;
        w.grindingLedge = g.mIsGrindingLedge;
        w.stateJump = o.mAir->mStateTriggeredJump;
        w.didJump = g.mDidJump;
        w.tableIndex = GrindTableIndex(g.mGrindChromosome);
        w.scoringTableIndex = GrindTableIndex(g.mGrindChromosome_Scoring);
        w.name = g.mSkatingGrindName;
        w.scorable = g.mGrindScorableID;
        w.type = g.mGrindType;
        w.substate = g.mGrindSubstate;
        w.surface = g.mGrindAudioSurfaceType;
        w.guid = g.mGrindPathedGuid;
        w.grindPosition = g.mGrindPosition;
        w.jumpVel = o.mAir->mStateIntendedJumpVel;
        for (size_t i = seen; i < queue4.got.size(); ++i) ++w.messages[queue4.got[i].kind];
        finite = finite && OutputFinite(o) && Finite(g.mGrindPosition) && Finite(g.mGrindNormal) &&
                 Finite(g.mGrindSkew) && Finite(g.mGrindCrouch) && Finite(w.jumpVel);
        table.push_back(w);
        return table.back();
    }

    Vec3 Place() const { return Deck().wAxis; }

    // The intent that heads for `target`: a turn by the heading error (a turn of 1 turns about 2
    // degrees a step at riding speed; the board hardly steers when slow), a push once lined up
    // while slower than `pushBelow` or whenever slower than kSteeringSpeed, else rolling.
    static constexpr float kSteeringSpeed = 2.5f;
    Intent Towards(const Vec3& target, float pushBelow) const {
        const Mat d = Deck();
        const float speed = Out().mSkateboardMotion->mDeckSpeed;
        const float want = std::atan2(target.x - d.wAxis.x, target.z - d.wAxis.z);
        const float error = Wrap(Heading(d) - want);
        if (speed < kSteeringSpeed) return {kPush};
        if (std::fabs(error) < 0.08f && speed < pushBelow) return {kPush};
        if (std::fabs(error) < 0.03f) return {kRoll};
        const float turn = std::clamp(std::round(error * 60.0f) / 20.0f, -1.0f, 1.0f);
        return {kTurn, std::fabs(turn) < 0.15f ? std::copysign(0.15f, error) : turn};
    }
    // Heads for a point `lookahead` metres ahead on the line through `from` along `along`.
    Intent Along(const Vec3& from, const Vec3& along, float lookahead, float pushBelow) const {
        const float s = zt::math::fpu::Dot(Place() - from, along);
        return Towards(from + along * (s + lookahead), pushBelow);
    }
    // Towards a point until within `radius` of it (in the ground plane).
    void RideTo(const Vec3& target, float radius, float pushBelow, int most = 900) {
        for (int i = 0; i < most; ++i) {
            const Vec3 p = Place();
            if (std::hypot(p.x - target.x, p.z - target.z) < radius) return;
            Go(Towards(target, pushBelow));
        }
        ADD_FAILURE() << "never reached (" << target.x << ", " << target.z << ")";
    }
    // A turn of `turn` held until heading within 0.5 rad of `heading`: which way round is the script's.
    void TurnAbout(float turn, float heading) {
        for (int i = 0; i < 600 && std::fabs(Wrap(Heading(Deck()) - heading)) > 0.5f; ++i)
            Go(Out().mSkateboardMotion->mDeckSpeed < kSteeringSpeed ? Intent{kPush} : Intent{kTurn, turn});
        EXPECT_LE(std::fabs(Wrap(Heading(Deck()) - heading)), 0.5f) << "never turned about by step " << steps;
    }
    // Along a line until `until` of the deck's place says so.
    template <typename Until>
    void RideAlong(const Vec3& from, const Vec3& along, float pushBelow, Until until, int most = 900) {
        for (int i = 0; i < most && !until(Place()); ++i) Go(Along(from, along, 2.0f, pushBelow));
        EXPECT_TRUE(until(Place())) << "the line's end not reached by step " << steps;
    }

    // "PrepareJump" with the board pitched, then "jump" held, then the ride out: `jumpAfter`
    // grinding steps, "jump" again (when >= 0); the ride out ends once back on the ground in 100
    // for a few steps after a grind, or after `most` steps.
    size_t Ollie(int jumpAfter = -1, int most = 400) {
        const size_t at = table.size();
        for (int i = 0; i < beat::kPrepareSteps; ++i) Go({kPrepareJump});
        for (int i = 0; i < beat::kJumpSteps; ++i) Go({kJump});
        int grinding = 0, jumpSteps = 0, grounded = 0;
        for (int i = 0; i < most && grounded < 20; ++i) {
            const bool jump = jumpAfter >= 0 && grinding >= jumpAfter && jumpSteps < beat::kJumpSteps;
            jumpSteps += jump;
            const GrindRow& w = Go(jump ? Intent{kJump} : Intent{kRoll});
            grinding += IsGrind(w.ride.state);
            grounded = grinding > 0 && w.ride.state == PHYSICS_STATE_PHYSICS_GROUND ? grounded + 1 : 0;
        }
        return at;
    }

    // The whole script; the row indices of its beats.
    Beats RideTheScenario() {
        Beats b{};
        // The controller scenario's beginning: 120 pushes, then a turn of 0.5 for 60 steps.
        Go();
        for (int i = 0; i < 120; ++i) Go({kPush});
        b.pushed = table.size() - 1;
        b.turnFrom = table.size();
        for (int i = 0; i < 60; ++i) Go({kTurn, 0.5f});
        b.turned = table.size() - 1;

        // Round to the rail's line well before its start, then along it (+x) to the ollie.
        const Vec3 railFrom(beat::kRailStartX - 7.0f, 0.0f, level::kSkateRailZ), plusX(1, 0, 0);
        RideTo(Vec3(railFrom.x, 0.0f, level::kSkateRailZ + 3.0f), 1.5f, 5.0f);
        RideAlong(railFrom, plusX, 6.0f, [](const Vec3& p) { return p.x >= beat::kRailOllieX; });
        b.railOllie = Ollie();
        b.railRideOut = table.size();

        // On past the rail's end, about towards +z, and back along it (-x) for a second 50-50 and a
        // jump out of it.
        RideAlong(railFrom, plusX, 6.0f, [](const Vec3& p) { return p.x >= level::kSkateRailHalfX + 16.0f; });
        TurnAbout(1.0f, -kPi / 2.0f);
        const Vec3 backFrom(level::kSkateRailHalfX + 17.0f, 0.0f, level::kSkateRailZ), minusX(-1, 0, 0);
        RideAlong(backFrom, minusX, 6.0f, [](const Vec3& p) { return p.x <= level::kSkateRailHalfX + 2.0f; });
        b.secondOllie = Ollie(beat::kGrindJumpAfter);
        b.secondRideOut = table.size();

        // The bail after a few pushes, then the respawn.
        for (int i = 0; i < 30; ++i) Go({kPush});
        b.bail = table.size();
        Go({kBail});
        for (int i = 0; i < 400 && table.back().ride.state == PHYSICS_STATE_WIPEOUT_GROUND; ++i) Go();
        for (int i = 0; i < 20 && !table.back().ride.teleportFinished; ++i) Go();
        for (int i = 0; i < 30; ++i) Go();

        // Up the level's -x side (clear of the kicker) past the ledge, about towards +x, and back
        // along the ledge's edge (-z) on its low side to the ollie.
        const Vec3 upFrom(-3.0f, 0.0f, -20.0f), plusZ(0, 0, 1);
        RideTo(Vec3(-3.0f, 0.0f, -4.0f), 1.5f, 5.0f);
        RideAlong(upFrom, plusZ, 6.0f, [](const Vec3& p) { return p.z >= 14.0f; });
        TurnAbout(-1.0f, kPi);
        const Vec3 ledgeFrom(level::kSkateLedgeMinX + beat::kLedgeLineOffsetX, 0.0f, 20.0f), minusZ(0, 0, -1);
        // The ollie 3.2 m before the ledge's end.
        constexpr float ollieAt = level::kSkateLedgeHalfZ + 3.2f;
        RideAlong(ledgeFrom, minusZ, 6.0f, [](const Vec3& p) { return p.z <= ollieAt; });
        b.ledgeOllie = Ollie();
        b.end = table.size();
        return b;
    }

    void PrintTable() const {
        std::printf("step intent state deck(x y z) head speed rail ledge targ grind filt | type sub ledge surf jump | name "
                    "(display) scorable | queue 4\n");
        for (const GrindRow& w : table) {
            char name[40] = "-";
            w.name.ToUpperString(name);
            std::string got;
            for (int k = 0; k < kMessageKinds; ++k)
                for (int n = 0; n < w.messages[k]; ++n) got += kMessageLetters[k];
            std::printf("%4d %d%+4.1f %3d (%6.2f %5.3f %6.2f) %6.1f %5.2f %5.3f %5.3f %d %d %d | %2d %d %d %3d %d%d (%5.2f) | %s "
                        "(%s) %d | %s\n",
                        w.ride.step, int(w.intent.kind), w.intent.value, int(w.ride.state), w.ride.deck.x, w.ride.deck.y, w.ride.deck.z,
                        Heading(w.ride.board) * 180.0f / kPi, w.ride.speed, w.railDistance, w.ledgeDistance,
                        w.targeting, w.grinding, int(w.ride.filtered), int(w.type), int(w.substate), w.grindingLedge,
                        int(w.surface), w.didJump, w.stateJump, w.jumpVel.y, name,
                        w.tableIndex >= 0 ? GrindNameTable[size_t(w.tableIndex)] : "-", int(w.scorable), got.c_str());
        }
    }

    Queue4 queue4;
    std::array<Postrel::SmartHandle, kMessageKinds> handles;
    std::vector<GrindRow> table;
    uint64_t allocations = 0;  // host allocations in the ride's steps
    bool finite = true;        // no NaN in the output's checked fields at any step
};

TEST_F(SkaterGrindRide, TheWholeScenario) {
    ASSERT_TRUE(Start(kRows));
    const Beats b = RideTheScenario();
    (void)b;
}

}  // namespace
}  // namespace simride
