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
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "code/sim/tests/SkaterRide.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "duvi/CameraMan.h"
#include "duvi/ShotManager2.h"
#include "code/camera/CameraManager.h"
#include "physout/GrindNameTable.h"
#include "physskater/tests/GrindScenario.h"
#include "physstates/PhysicsStatesTuning.h"
#include "phystypes/PhysicsStates.h"
#include "tests/support/AudioBands.h"
#include "tests/support/CountingNew.h"
#include "tools/level/SkateTestLevel.h"
#include "vykstatecore/HierarchicalController.h"
#include "vykstatecore/Nodes.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"

namespace simride {
namespace {

namespace level = corvalo::tools::level;
namespace beat = grindscenario;
using grindscenario::GrindTypeOf;
using grindscenario::IsAir;
using grindscenario::IsGrind;

constexpr float kPi = 3.14159265f;

// The ollie onto the rail: on its line, 1.5 m before its start, at the push cycle's 3.5-4.5 m/s;
// the ollie clip's pop carries the deck 0.3-0.4 m over the rail's top and it comes down on the
// rail 0.3-0.5 m past its start.
constexpr float kRailOllieX = -level::kSkateRailHalfX - 1.5f;


// The vertical jump of each grind kind, by state.
float VerticalJumpOf(ePhysicsState s) {
    return s == PHYSICS_STATE_GRIND_BOARDSLIDE || s == PHYSICS_STATE_GRIND_TIPSLIDE ? 2.61f : 2.5f;
}

// The scorable id of a trick of the trick database, by its index.
Vyk::Score::EScorableID TrickScorable(int32_t index) {
    const Vyk::Score::TrickScoringSettings settings{static_cast<uint32_t>(index)};
    return settings.mIsValid ? settings.mScorableID : Vyk::Score::eScorableID_INVALID;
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
        int32_t trick;  // cMsgTrickComplete's trick index, else -1
        int32_t score;  // cMsgPointsAwarded's points, cMsgSequenceComplete's sequence score, else 0
        bool sequenceCompleted;  // cMsgPointsAwarded's
    };
    template <MessageKind K, typename M> void On(const M& m) {
        int32_t player = -1, trick = -1, score = 0;
        bool completed = false;
        if constexpr (requires { m.fPlayerID; }) player = m.fPlayerID;
        if constexpr (requires { m.fTrickIndex; }) trick = m.fTrickIndex;
        if constexpr (K == kPointsAwarded) score = m.fScore, completed = m.fSequenceCompleted;
        if constexpr (K == kSequenceComplete) score = m.fSequenceScore;
        got.push_back({step, K, player, trick, score, completed});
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
    bool filteredGrinding;  // the filtered output's, which cMsgGrinding follows
    int tableIndex, scoringTableIndex;  // of the output's chromosomes; -1 for none
    SkatingGrindName name;
    Vyk::Score::EScorableID scorable;
    eGrindType type;
    eGrindSubstate substate;
    tAudioSurfaceType surface;
    uint64_t guid;
    Vec3 grindPosition, jumpVel;
    std::array<uint8_t, kMessageKinds> messages;
    int32_t trick;    // the trick index of this step's last cMsgTrickComplete
    int32_t points;   // the points of this step's cMsgPointsAwarded
    bool pointsCompleteTheSequence;  // its fSequenceCompleted
    int32_t sequenceScore;  // the score of this step's cMsgSequenceComplete
    int32_t wheels;         // wheels in contact
    std::array<char, 32> motion;  // the motion graph's state, by name ("-" for none)
    std::array<char, 32> shot;    // the camera man's current shot ("" for none)
    StepPrint print;  // when the ride records them
};

// The output's grind values a step's row reads, folded (for the determinism runs).
uint32_t GrindDigest(const PhysOut& o) {
    uint32_t h = 2166136261u;
    const auto add = [&h](float f) { h = Fnv(&f, sizeof f) ^ (h * 16777619u); };
    const auto vec = [&add](const Vec3& v) { add(v.x), add(v.y), add(v.z); };
    const PhysOut_Grinds& g = *o.mGrinds;
    vec(g.mGrindPosition), vec(g.mGrindNormal), vec(g.mGrindSkew), vec(g.mGrindPrimitiveDir), add(g.mGrindCrouch);
    add(float(g.mGrindType)), add(float(g.mGrindSubstate)), add(float(g.mIsGrinding)), add(float(g.mIsGrindingLedge));
    add(float(o.mAir->mIsTargetingGrind)), vec(o.mAir->mStateIntendedJumpVel), add(float(o.mFiltered->mFilteredPhysicsState));
    return h;
}

// Where the script is, for the checks: row indices of its beats.
struct Beats {
    size_t pushed, turnFrom, turned;
    size_t railOllie, railRideOut, secondOllie, secondRideOut;
    size_t bail, ledgeOllie, end;
};

class SkaterGrindRide : public SkaterRideTest {
protected:
    // The demo disc's vault: the game's tuning and the trick table's tricks, which the score module
    // names the grinds' tricks from.
    std::string Vault() const override { return DemoVaultWithTricks(CORVALO_DEMO_TRICK_TABLE); }

    static constexpr size_t kRows = 6000;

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
        // As the application's start-up does once the vault is up.
        tricks = std::make_unique<Vyk::Score::TrickDatabase>();
        tricks->ConstructFromAttribSys();
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : handles) h.Release();
        // A failure prints the table in SkaterRideTest::TearDown.
        if (!::testing::Test::HasFailure() && std::getenv("CORVALO_RIDE_TABLE")) Print();
        SkaterRideTest::TearDown();
        tricks.reset();
    }

    // One step with its row; the most host allocations of a step are kept.
    const GrindRow& Go(const Intent& intent = {}) {
        queue4.step = steps + 1;
        const size_t seen = queue4.got.size();
        const Row& ride = Step(intent);
        if (stepAllocations > allocations) allocations = stepAllocations, allocationStep = steps;
        const PhysOut& o = Out();
        const PhysOut_Grinds& g = *o.mGrinds;
        GrindRow w{};
        w.trick = -1;
        w.ride = ride;
        w.intent = intent;
        const Vec3 d = ride.deck;
        w.railDistance = std::hypot(d.z - level::kSkateRailZ, d.y - level::kSkateRailHeight);
        w.ledgeDistance = std::hypot(d.x - level::kSkateLedgeMinX, d.y - level::kSkateLedgeHeight);
        w.targeting = o.mAir->mIsTargetingGrind;
        w.grinding = g.mIsGrinding;
        w.filteredGrinding = o.mFiltered->mIsGrinding;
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
        w.wheels = o.mCollision->mNumWheelsInContact;
        std::snprintf(w.motion.data(), w.motion.size(), "%s", MotionState());
        const auto* man = static_cast<const Duvi::CameraMan*>(simulation.GetCameraManager()->GetPrimaryCameraMan());
        std::snprintf(w.shot.data(), w.shot.size(), "%s", man ? man->GetShotManager()->mCurrentShot.mName : "");
        for (size_t i = seen; i < queue4.got.size(); ++i) {
            ++w.messages[queue4.got[i].kind];
            const Queue4::Got& m = queue4.got[i];
            if (m.kind == kTrickComplete) w.trick = m.trick;
            if (m.kind == kPointsAwarded) w.points += m.score, w.pointsCompleteTheSequence = m.sequenceCompleted;
            if (m.kind == kSequenceComplete) w.sequenceScore = m.score;
        }
        if (recordPrints) w.print = {steps, Digest(Vyk::SL_High), OutputDigest(o), GrindDigest(o)};
        finite = finite && OutputFinite(o) && Finite(g.mGrindPosition) && Finite(g.mGrindNormal) &&
                 Finite(g.mGrindSkew) && Finite(g.mGrindCrouch) && Finite(w.jumpVel);
        table.push_back(w);
        return table.back();
    }

    // The most host allocations of a step of the simulation before the level and its skater came
    // (what the simulation allocates on its own): the ride's steps may allocate no more.
    uint64_t EmptyStepAllocations() {
        uint64_t most = 0;
        for (int i = 0; i < 3; ++i) {
            WaitTicks(1);
            const uint64_t before = corvalo::test::HostAllocations();
            simulation.Simulate(kStep);
            most = std::max(most, corvalo::test::HostAllocations() - before);
        }
        return most;
    }

    Vec3 Place() const { return Deck().wAxis; }
    const char* MotionState() const {
        const Vyk::Skater::SkaterMotionGraph* graph = Actor()->GetMotionGraph();
        const StateGraph::HierarchicalController* controller = graph ? graph->GetController() : nullptr;
        const StateGraph::State* state = controller ? controller->GetCurrentState() : nullptr;
        return state && state->GetName() ? state->GetName() : "-";
    }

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
        if (std::fabs(error) < 0.01f) return {kRoll};
        const float turn = std::clamp(std::round(error * 60.0f) / 20.0f, -1.0f, 1.0f);
        return {kTurn, std::fabs(turn) < 0.1f ? std::copysign(0.1f, error) : turn};
    }
    // Heads for a point `lookahead` metres ahead on the line through `from` along `along`; pushes
    // only when near the line (`near` metres, heading along it within `near` rad): loosely while
    // gathering speed, strictly (4 cm) before an ollie, so that the approach ends lined up.
    static constexpr float kLoose = 0.2f, kStrict = 0.04f;
    Intent Along(const Vec3& from, const Vec3& along, float lookahead, float pushBelow, float near) const {
        const Vec3 p = Place();
        const float s = zt::math::fpu::Dot(p - from, along);
        const Vec3 across = p - from - along * s;
        const float off = std::hypot(across.x, across.z);
        const float heading = Wrap(Heading(Deck()) - std::atan2(along.x, along.z));
        const float speed = Out().mSkateboardMotion->mDeckSpeed;
        if (off < near && std::fabs(heading) < near && speed >= kSteeringSpeed)
            return {speed < pushBelow ? kPush : kRoll};
        return Towards(from + along * (s + lookahead), near >= kLoose ? pushBelow : 0.0f);
    }
    // Towards a point until within `radius` of it (in the ground plane).
    void RideTo(const Vec3& target, float radius, float pushBelow) {
        for (int i = 0; i < legSteps; ++i) {
            const Vec3 p = Place();
            if (std::hypot(p.x - target.x, p.z - target.z) < radius) return;
            Go(Towards(target, pushBelow));
        }
        Missed() << "never reached (" << target.x << ", " << target.z << ")";
    }
    // A turn of `turn` held until heading within 0.5 rad of `heading`: which way round is the script's.
    void TurnAbout(float turn, float heading) {
        for (int i = 0; i < legSteps && std::fabs(Wrap(Heading(Deck()) - heading)) > 0.5f; ++i)
            Go(Out().mSkateboardMotion->mDeckSpeed < kSteeringSpeed ? Intent{kPush} : Intent{kTurn, turn});
        if (std::fabs(Wrap(Heading(Deck()) - heading)) > 0.5f) Missed() << "never turned about by step " << steps;
    }
    // Along a line until `until` of the deck's place says so.
    template <typename Until>
    void RideAlong(const Vec3& from, const Vec3& along, float pushBelow, Until until, float near = kLoose) {
        for (int i = 0; i < legSteps && !until(Place()); ++i) Go(Along(from, along, 2.0f, pushBelow, near));
        if (!until(Place())) Missed() << "the line's end not reached by step " << steps;
    }

    // The ollie gesture in one step (the ollie clip pops the board), then the ride out: after
    // `jumpAfter` grinding steps the ollie gesture again (when >= 0), which the grind's ollie clip
    // turns into a jump off the rail; the ride out ends once back on the ground in 100 for a few
    // steps after a grind, or after `most` steps.
    size_t Ollie(int jumpAfter = -1, int most = 400) {
        const size_t at = table.size();
        Go({kOllie});
        int grinding = 0, grounded = 0;
        bool jumped = false;
        for (int i = 0; i < most && grounded < 20; ++i) {
            const bool jump = jumpAfter >= 0 && grinding >= jumpAfter && !jumped;
            jumped = jumped || jump;
            const GrindRow& w = Go(jump ? Intent{kOllie} : Intent{kRoll});
            grinding += IsGrind(w.ride.state);
            grounded = grinding > 0 && w.ride.state == PHYSICS_STATE_PHYSICS_GROUND ? grounded + 1 : 0;
        }
        return at;
    }

    int Count(MessageKind kind, size_t from, size_t to) const {
        int n = 0;
        for (size_t i = from; i < to && i < table.size(); ++i) n += table[i].messages[kind];
        return n;
    }
    static constexpr int kSequenceEndSteps = 120;  // at most, rolling on for a sequence to complete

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
        RideAlong(railFrom, plusX, 6.0f, [](const Vec3& p) { return p.x >= kRailOllieX - 4.0f; });
        RideAlong(railFrom, plusX, 6.0f, [](const Vec3& p) { return p.x >= kRailOllieX; }, kStrict);
        b.railOllie = Ollie();
        b.railRideOut = table.size();

        // On past the rail's end, about towards +z, back beside the rail (-x), about again towards
        // -z onto the rail's line, and along it (+x) for a second 50-50 and a jump out of it.
        RideAlong(railFrom, plusX, 6.0f, [](const Vec3& p) { return p.x >= level::kSkateRailHalfX + 16.0f; });
        TurnAbout(1.0f, -kPi / 2.0f);
        const Vec3 besideFrom(level::kSkateRailHalfX + 20.0f, 0.0f, Place().z), minusX(-1, 0, 0);
        RideAlong(besideFrom, minusX, 6.0f, [](const Vec3& p) { return p.x <= beat::kRailStartX - 9.0f; });
        TurnAbout(1.0f, kPi / 2.0f);
        RideAlong(railFrom - plusX * 6.0f, plusX, 6.0f, [](const Vec3& p) { return p.x >= kRailOllieX - 4.0f; });
        RideAlong(railFrom, plusX, 6.0f, [](const Vec3& p) { return p.x >= kRailOllieX; }, kStrict);
        b.secondOllie = Ollie(beat::kGrindJumpAfter);
        b.secondRideOut = table.size();

        // The bail after a few pushes, then the respawn.
        for (int i = 0; i < 30; ++i) Go({kPush});
        b.bail = table.size();
        Go({kBail});
        for (int i = 0; i < 400 && table.back().ride.state == PHYSICS_STATE_WIPEOUT_GROUND; ++i) Go();
        for (int i = 0; i < 20 && !table.back().ride.teleportFinished; ++i) Go();
        // Rolling until the get-up clip has run out (a push asked for during it is not taken).
        for (int i = 0; i < 300 && std::strcmp(table.back().motion.data(), "GetUp") != 0; ++i) Go();
        for (int i = 0; i < 300 && std::strcmp(table.back().motion.data(), "GetUp") == 0; ++i) Go();
        for (int i = 0; i < 30; ++i) Go();

        // Up the level's -x side (clear of the kicker) past the ledge, about towards +x, and back
        // along the ledge's edge (-z) on its low side to the ollie.
        const Vec3 upFrom(-3.0f, 0.0f, -20.0f), plusZ(0, 0, 1);
        RideTo(Vec3(-3.0f, 0.0f, -4.0f), 1.5f, 5.0f);
        RideAlong(upFrom, plusZ, 6.0f, [](const Vec3& p) { return p.z >= 20.0f; });
        TurnAbout(-1.0f, kPi);
        const Vec3 ledgeFrom(level::kSkateLedgeMinX + beat::kLedgeLineOffsetX, 0.0f, 26.0f), minusZ(0, 0, -1);
        // The ollie comes down on the edge about 0.7 m past its near (+z) end: an ollie onto the
        // ledge flies 0.6-0.7 s, so it goes where the deck's speed carries it that far (1.5 m
        // before the end at 3.5 m/s, 2.4 m at 5 m/s). Where the ride gets to the ledge at which
        // speed depends on where the bail respawned it. Coming down nearer the end the rear
        // wheels, still below the top, meet the ledge's end face and stop the board; coming down
        // much further on leaves too little of the edge for the grind.
        constexpr float landPast = 0.7f, flight = 0.65f;
        const auto ollieAt = [this] { return level::kSkateLedgeHalfZ - landPast + flight * Out().mSkateboardMotion->mDeckSpeed; };
        RideAlong(ledgeFrom, minusZ, 6.0f, [&](const Vec3& p) { return p.z <= ollieAt() + 4.0f; });
        RideAlong(ledgeFrom, minusZ, 6.0f, [&](const Vec3& p) { return p.z <= ollieAt(); }, kStrict);
        b.ledgeOllie = Ollie();
        // Rolling on until the sequence completes: off the ledge's end the board may come down with
        // its wheels still on the edge, which keeps the sequence running.
        for (int i = 0; i < kSequenceEndSteps && Count(kSequenceComplete, b.ledgeOllie, table.size()) == 0; ++i) Go();
        b.end = table.size();
        return b;
    }

    // A leg of the script that did not get where it went: a failure, unless the ride only runs.
    struct Miss {
        bool report;
        std::ostringstream text;
        template <typename T> Miss& operator<<(const T& t) {
            text << t;
            return *this;
        }
        ~Miss() {
            if (report) ADD_FAILURE() << text.str();
        }
    };
    Miss Missed() {
        ++missedLegs;
        return Miss{legsMustArrive, {}};
    }

    // Every row of the ride with its grind fields, in place of the plain ride's table ("wrtr": wiped
    // out, ragdoll, teleport finished, reset handed; then the wheels in contact and the deck's up).
    void Print() const override {
        std::printf("step intent state deck(x y z) head speed rail ledge targ grind filt wrtr wheels up | "
                    "type sub ledge surf jump | name (display) scorable | motion graph | queue 4\n");
        for (const GrindRow& w : table) {
            char name[40] = "-";
            w.name.ToUpperString(name);
            std::string got;
            for (int k = 0; k < kMessageKinds; ++k)
                for (int n = 0; n < w.messages[k]; ++n) got += kMessageLetters[k];
            if (w.trick >= 0)
                got += " trick " + std::to_string(w.trick) + " scorable " + std::to_string(int(TrickScorable(w.trick)));
            if (w.messages[kPointsAwarded])
                got += " points " + std::to_string(w.points) + (w.pointsCompleteTheSequence ? " completing" : "");
            if (w.messages[kSequenceComplete]) got += " sequence " + std::to_string(w.sequenceScore);
            std::printf("%4d %d%+4.1f %3d (%6.2f %5.3f %6.2f) %6.1f %5.2f %5.3f %5.3f %d %d %d %d%d%d%d %d %5.2f | %2d %d %d %3d %d%d "
                        "(%5.2f) | %s (%s) %d | %s | %s\n",
                        w.ride.step, int(w.intent.kind), w.intent.value, int(w.ride.state), w.ride.deck.x, w.ride.deck.y, w.ride.deck.z,
                        Heading(w.ride.board) * 180.0f / kPi, w.ride.speed, w.railDistance, w.ledgeDistance,
                        w.targeting, w.grinding, int(w.ride.filtered), w.ride.justWipedOut, w.ride.ragdoll,
                        w.ride.teleportFinished, w.ride.resetHanded, w.wheels, w.ride.board.yAxis.y, int(w.type), int(w.substate), w.grindingLedge,
                        int(w.surface), w.didJump, w.stateJump, w.jumpVel.y, name,
                        w.tableIndex >= 0 ? GrindNameTable[size_t(w.tableIndex)] : "-", int(w.scorable), w.motion.data(), got.c_str());
        }
        std::fflush(stdout);
    }

    std::unique_ptr<Vyk::Score::TrickDatabase> tricks;
    Queue4 queue4;
    std::array<Postrel::SmartHandle, kMessageKinds> handles;
    std::vector<GrindRow> table;
    uint64_t allocations = 0;  // the most host allocations in one of the ride's steps
    int allocationStep = 0;    // the first step that made that many
    int legSteps = 900;          // the most steps of one leg of the script
    bool legsMustArrive = true;  // a leg that does not arrive fails the test
    int missedLegs = 0;
    bool recordPrints = false;  // each row keeps its step's digests
    bool finite = true;        // no NaN in the output's checked fields at any step
};

// The span of one grind in the table: its first row and the end of the rows that hold it.
struct Grind {
    size_t first, held;
};

enum class Line { kRail, kLedge };

class SkaterGrindScenario : public SkaterGrindRide {
protected:
    size_t FirstGrind(size_t from, size_t to) const {
        while (from < to && !IsGrind(table[from].ride.state)) ++from;
        return from;
    }
    // The end of the run of held rows from `first`: a grind state, grinding and filtered GRIND,
    // up to a jump out of it.
    size_t HeldUntil(size_t first, size_t to) const {
        size_t i = first;
        while (i < to && table[i].grinding && IsGrind(table[i].ride.state) &&
               table[i].ride.filtered == FILTERED_PHYSICS_STATE_GRIND && !table[i].stateJump)
            ++i;
        return i;
    }
    // An ollie from the table's row `ollie` onto `line`: targeting the grind in the air, a grind
    // state within 3 steps of the deck reaching the line (401 for the parallel approach to the
    // rail; the board comes down across the ledge's edge), then at least `atLeast` held rows, each with the named grind of the
    // table's entry for its chromosome, the output's grind section describing it, the deck within
    // 10 cm of the line and cMsgGrinding delivered in that step.
    Grind ExpectGrind(size_t ollie, size_t to, Line line, size_t atLeast) {
        const size_t first = FirstGrind(ollie, to);
        EXPECT_LT(first, to) << "never grinds";
        if (first >= to) return {to, to};
        bool targeted = false;
        size_t touch = first;
        for (size_t i = ollie; i < first; ++i) {
            const GrindRow& w = table[i];
            targeted = targeted || (IsAir(w.ride.state) && w.targeting);
            const float distance = line == Line::kRail ? w.railDistance : w.ledgeDistance;
            const bool over = line == Line::kRail ? std::fabs(w.ride.deck.x) < level::kSkateRailHalfX
                                                  : std::fabs(w.ride.deck.z) < level::kSkateLedgeHalfZ;
            if (touch == first && IsAir(w.ride.state) && distance <= 0.1f && over) touch = i;
        }
        EXPECT_TRUE(targeted) << "targeting the grind in the air";
        EXPECT_TRUE(IsAir(table[first - 1].ride.state)) << "onto the grind from the air";
        EXPECT_LE(first - touch, 3u) << "the grind within 3 steps of reaching the line at " << table[touch].ride.step;
        if (line == Line::kRail) {
            EXPECT_EQ(table[first].ride.state, PHYSICS_STATE_GRIND_5050) << "the parallel approach";
        }

        const size_t held = HeldUntil(first, to);
        EXPECT_GE(held - first, atLeast) << "held from " << table[first].ride.step << " to " << table[held - 1].ride.step;
        EXPECT_NE(table[first].guid, kNoSplineGuid) << "the spline's GUID";
        for (size_t i = first; i < held; ++i) {
            const GrindRow& w = table[i];
            SCOPED_TRACE(w.ride.step);
            EXPECT_GE(w.tableIndex, 0);
            EXPECT_GE(w.scoringTableIndex, 0);
            if (w.tableIndex < 0 || w.scoringTableIndex < 0) continue;
            EXPECT_EQ(w.name, SkatingGrindNames[size_t(w.tableIndex)]) << "the token of the chromosome's entry";
            EXPECT_EQ(w.scorable, ScorableIDNames[size_t(w.scoringTableIndex)]) << "the scorable of the scoring entry";
            EXPECT_NE(w.scorable, Vyk::Score::eScorableID_INVALID);
            EXPECT_EQ(w.type, GrindTypeOf(w.ride.state));
            EXPECT_EQ(w.substate, GRIND_SUBSTATE_CONTACT);
            EXPECT_EQ(w.grindingLedge, line == Line::kLedge);
            EXPECT_EQ(w.guid, table[first].guid) << "one spline";
            EXPECT_LE(line == Line::kRail ? w.railDistance : w.ledgeDistance, 0.1f) << "the deck on the line";
            EXPECT_EQ(w.messages[kGrinding], 1) << "cMsgGrinding in this step";
        }
        const uint16_t surface = line == Line::kRail ? level::kSkateRailSurface : level::kSkateLedgeSurface;
        EXPECT_EQ(table[first].surface, tAudioSurfaceType(surface & 0x7F)) << "the line's sound";
        // The score module's filtered state follows the physics state by a few steps.
        EXPECT_EQ(Count(kAirCompleted, ollie, first + 4), 1) << "the ollie's air completed on landing in the grind";
        return {first, held};
    }

    // From `from` the state leaves the grinds (601 or the air) and comes back to 100.
    size_t ExpectOffAndGround(size_t from, size_t to) {
        EXPECT_LT(from, to) << "still grinding";
        if (from >= to) return to;
        const ePhysicsState off = table[from].ride.state;
        EXPECT_TRUE(off == PHYSICS_STATE_NONSPECIFIC || IsAir(off))
            << "left at " << table[from].ride.step << " to " << int(off);
        size_t ground = from;
        while (ground < to && table[ground].ride.state != PHYSICS_STATE_PHYSICS_GROUND) {
            EXPECT_FALSE(IsGrind(table[ground].ride.state)) << table[ground].ride.step;
            ++ground;
        }
        EXPECT_LT(ground, to) << "back on the ground in 100";
        // And riding: the ride out ends with the board upright on its four wheels (a board that
        // went over lies in 100 too, wheels up).
        const GrindRow& last = table[to - 1];
        EXPECT_EQ(last.wheels, 4) << "on its wheels at " << last.ride.step;
        EXPECT_GT(last.ride.board.yAxis.y, 0.9f) << "upright at " << last.ride.step;
        return ground;
    }
};

// The ride from the locator: the controller scenario's pushes and turn, the rail grind to its end,
// a second pass with a jump out of the grind, the bail and the respawn, the ledge; with the
// scoring messages the output modules post where the ride makes them, no NaN and no allocation.
TEST_F(SkaterGrindScenario, TheWholeRideFromTheLocator) {
    const uint64_t empty = EmptyStepAllocations();
    ASSERT_TRUE(Start(nullptr, kRows));
    const float plane = level::kSkateSpawnAt[1];
    const Beats b = RideTheScenario();
    EXPECT_EQ(missedLegs, 0);
    EXPECT_TRUE(finite) << "a NaN in the output";
    EXPECT_LE(allocations, empty) << "the skater's part of step " << allocationStep << " allocates";

    {
        SCOPED_TRACE("push and turn");
        EXPECT_EQ(table[0].ride.state, PHYSICS_STATE_PHYSICS_GROUND) << "100 from the first step";
        const float rest = table[0].ride.board.wAxis.y - plane;
        for (size_t i = 0; i <= b.turned; ++i) ASSERT_EQ(table[i].ride.state, PHYSICS_STATE_PHYSICS_GROUND) << i;
        EXPECT_GT(table[b.pushed].ride.speed, 3.0f);
        EXPECT_NEAR(table[b.pushed].ride.board.wAxis.y - plane, rest, 0.02f) << "the deck rides on the plane";
        const float turned = std::fabs(Wrap(Heading(table[b.turned].ride.board) - Heading(table[b.turnFrom].ride.board)));
        EXPECT_GT(turned, 20.0f * kPi / 180.0f);
    }
    {
        SCOPED_TRACE("the rail to its end");
        const Grind g = ExpectGrind(b.railOllie, b.railRideOut, Line::kRail, 30);
        ASSERT_LT(g.held, b.railRideOut);
        // The disc's camera graph films the rail with its grind shot, a step or two after landing on it.
        for (size_t i = g.first + 2; i < g.held; ++i) EXPECT_STREQ(table[i].shot.data(), "grind") << "step " << i;
        EXPECT_GT(table[g.held - 1].ride.deck.x, level::kSkateRailHalfX - 0.25f) << "carried to the rail's end";
        const size_t ground = ExpectOffAndGround(g.held, b.railRideOut);
        EXPECT_EQ(Count(kSequenceBegin, b.railOllie, g.first), 1) << "the ollie begins a sequence";
        EXPECT_EQ(Count(kGrindCompleted, g.first, ground + 1), 1) << "cMsgGrindCompleted once, off the rail";
        EXPECT_EQ(Count(kTrickComplete, g.first, ground + 1), 1) << "the grind's trick done";
        EXPECT_EQ(Count(kSequenceComplete, g.held, b.railRideOut), 1) << "the sequence completes back on the ground";
        EXPECT_GE(Count(kPointsAwarded, g.first, b.railRideOut), 1);
        // The rail's distance and time points are banked as the grind ends, in the step of its
        // cMsgGrindCompleted. The sequence then completes with what it banked: a further
        // cMsgPointsAwarded comes with it only when that step pays more (an air's reward, a
        // multiplier), which the roll off the rail's end does not have to.
        size_t completed = g.first;
        while (completed < b.railRideOut && !table[completed].messages[kGrindCompleted]) ++completed;
        ASSERT_LT(completed, b.railRideOut);
        EXPECT_EQ(table[completed].messages[kPointsAwarded], 1) << "the rail's points as the grind completes";
        EXPECT_GT(table[completed].points, 0);
        size_t sequence = g.held;
        while (sequence < b.railRideOut && !table[sequence].messages[kSequenceComplete]) ++sequence;
        ASSERT_LT(sequence, b.railRideOut);
        EXPECT_GT(table[sequence].sequenceScore, table[completed].points) << "the ollie's air and the rail";
        // Off the rail the physics has the board again: the pushes of the turn about ride on the
        // ground (100), not on the grind's animated board (103).
        for (size_t i = ground; i < b.secondOllie; ++i)
            ASSERT_EQ(table[i].ride.state, PHYSICS_STATE_PHYSICS_GROUND) << "riding after the grind, step " << table[i].ride.step;
    }
    {
        SCOPED_TRACE("the second pass, a jump out of the grind");
        const Grind g = ExpectGrind(b.secondOllie, b.secondRideOut, Line::kRail, size_t(beat::kGrindJumpAfter));
        size_t jump = g.first;
        while (jump < b.secondRideOut && !table[jump].stateJump) ++jump;
        ASSERT_LT(jump + 12, b.secondRideOut) << "no jump out of the grind";
        const GrindRow& w = table[jump];
        EXPECT_TRUE(IsGrind(w.ride.state)) << "the grind state jumped";
        EXPECT_GE(int(jump - g.first), beat::kGrindJumpAfter);
        EXPECT_TRUE(w.didJump) << "the jumper launched the board";
        EXPECT_NEAR(w.jumpVel.y, 1.03f * VerticalJumpOf(w.ride.state), 0.05f) << "the kind's vertical jump along the rail's up";
        EXPECT_GT(table[jump + 10].ride.deck.y, w.ride.deck.y + 0.15f) << "rising off the rail";
        size_t left = jump + 1;
        while (left < jump + 6 && IsGrind(table[left].ride.state)) ++left;
        EXPECT_LT(left, jump + 6) << "the state changer let go of the rail";
        EXPECT_TRUE(IsAir(table[left].ride.state));
        EXPECT_EQ(Count(kGrindCompleted, jump, left + 4), 1) << "the jump completes the grind";
        EXPECT_EQ(Count(kTrickComplete, jump, left + 4), 1) << "and its trick";
    }
    {
        SCOPED_TRACE("the bail and the respawn");
        const GrindRow& bail = table[b.bail];
        EXPECT_EQ(bail.ride.state, PHYSICS_STATE_WIPEOUT_GROUND) << "in the step that asked";
        EXPECT_TRUE(bail.ride.ragdoll);
        EXPECT_EQ(bail.messages[kWipeout], 1) << "cMsgWipeout in that step";
        size_t teleporting = b.bail;
        while (teleporting < b.ledgeOllie && table[teleporting].ride.state == PHYSICS_STATE_WIPEOUT_GROUND) ++teleporting;
        ASSERT_EQ(table[teleporting].ride.state, PHYSICS_STATE_TELEPORTING);
        const int inWipeout = int(teleporting - b.bail);
        const float respawnTime = DefaultWipeoutStateTuning().mAutoRespawnTime;
        EXPECT_GE(inWipeout, int(respawnTime * 60.0f));
        EXPECT_LE(inWipeout, int(respawnTime * 60.0f) + 10);
        size_t finished = teleporting;
        while (finished < b.ledgeOllie && !table[finished].ride.teleportFinished) ++finished;
        ASSERT_LT(finished + 1, b.ledgeOllie);
        size_t handed = finished;
        while (handed > b.bail && !table[handed].ride.resetHanded) --handed;
        ASSERT_TRUE(table[handed].ride.resetHanded) << "the actor handed its respawn transform";
        const Mat respawn = table[handed].ride.reset;
        const GrindRow& back = table[finished + 1];
        EXPECT_EQ(back.ride.state, PHYSICS_STATE_PHYSICS_GROUND) << "the step after the teleport finished";
        EXPECT_NEAR(back.ride.deck.x, respawn.wAxis.x, 0.02f);
        EXPECT_NEAR(back.ride.deck.y, respawn.wAxis.y + 0.1f, 0.02f) << "lifted 0.1 m";
        EXPECT_NEAR(back.ride.deck.z, respawn.wAxis.z, 0.02f);
        EXPECT_GT(back.ride.board.yAxis.y, 0.99f) << "upright";
        int wiped = 0, completes = 0;
        for (size_t i = b.bail; i < b.ledgeOllie; ++i) wiped += table[i].ride.justWipedOut, completes += table[i].ride.teleportFinished;
        EXPECT_EQ(wiped, 1) << "the wipeout's audio for one step";
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(Count(kTeleportComplete, b.bail, b.ledgeOllie), 1) << "cMsgSkaterTeleportComplete once";
        EXPECT_EQ(table[finished].messages[kTeleportComplete], 1) << "in the step the teleport finished";
        EXPECT_EQ(Count(kWipeout, b.bail, b.ledgeOllie), 1);
        EXPECT_EQ(Count(kWipeoutOver, b.bail, b.ledgeOllie), 1) << "the bail's scoring over";
        EXPECT_GE(Count(kWipeoutScoring, b.bail, b.ledgeOllie), 1);
    }
    {
        SCOPED_TRACE("the ledge");
        const Grind g = ExpectGrind(b.ledgeOllie, b.end, Line::kLedge, 30);
        EXPECT_NEAR(table[g.first].grindPosition.x, level::kSkateLedgeMinX, 0.01f) << "on the edge spline";
        EXPECT_NEAR(table[g.first].grindPosition.y, level::kSkateLedgeHeight, 0.01f);
        ExpectOffAndGround(g.held, b.end);
        EXPECT_EQ(Count(kGrindCompleted, g.first, b.end), 1);
        EXPECT_GE(Count(kTrickComplete, g.first, b.end), 1) << "the grind's tricks done";
        for (size_t i = g.first; i < b.end; ++i)
            if (table[i].messages[kGrindCompleted]) {
                EXPECT_EQ(table[i].messages[kPointsAwarded], 1) << "the ledge's points as the grind completes";
            }
        EXPECT_EQ(Count(kSequenceComplete, g.held, b.end), 1) << "the sequence completes off the ledge";
    }
    // The points come as they are banked: every sequence completes with the sum of the points
    // awarded since the one before it (its completing step's own included, when there are any), and
    // only the points of a completing step say that they complete it.
    int banked = 0, sequences = 0;
    for (const GrindRow& w : table) {
        SCOPED_TRACE(w.ride.step);
        banked += w.points;
        if (w.messages[kPointsAwarded]) {
            EXPECT_EQ(w.messages[kPointsAwarded], 1);
            EXPECT_GT(w.points, 0);
            EXPECT_EQ(w.pointsCompleteTheSequence, w.messages[kSequenceComplete] == 1);
        }
        if (!w.messages[kSequenceComplete]) continue;
        ++sequences;
        // A wipeout's cut pays the sequence less than it banked; none ends so in this ride.
        EXPECT_EQ(w.messages[kWipeout], 0);
        EXPECT_EQ(w.sequenceScore, banked) << "the sequence's score, awarded as it was banked";
        banked = 0;
    }
    EXPECT_EQ(sequences, 3) << "the rail twice and the ledge";
    // cMsgGrinding in every step the filtered output grinds, and in no other.
    for (const GrindRow& w : table) EXPECT_EQ(w.messages[kGrinding], w.filteredGrinding ? 1 : 0) << w.ride.step;
    // Each cMsgTrickComplete after a grind names the trick of the database whose scorable is the
    // one the grind rows before it held; the others are the ollies' off the ground (one each; the
    // jump out of a grind is the grind's), all the same trick.
    int ollies = 0, ollieTrick = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].trick < 0) continue;
        size_t j = i;
        while (j > 0 && table[j - 1].scorable == Vyk::Score::eScorableID_INVALID && table[j - 1].intent.kind != kOllie) --j;
        ASSERT_GT(j, 0u) << "a trick with neither a grind nor an ollie before it at " << table[i].ride.step;
        if (table[j - 1].scorable == Vyk::Score::eScorableID_INVALID) {
            ++ollies;
            if (ollieTrick < 0) ollieTrick = table[i].trick;
            EXPECT_EQ(table[i].trick, ollieTrick) << "the ollie's, at " << table[i].ride.step;
            continue;
        }
        EXPECT_EQ(TrickScorable(table[i].trick), table[j - 1].scorable) << table[i].ride.step;
    }
    EXPECT_EQ(ollies, 3) << "the rail's two ollies and the ledge's";
}

constexpr const char* kScenarioDigestVariable = "CORVALO_GRIND_SCENARIO_DIGEST";

// Run by the determinism test in a fresh process of this binary: one line per step.
// The scenario heard: the grind's band (2.8-3.2 kHz, the demo bank's grind loop) sounds through each
// rail grind, the one ridden to the rail's end and the one jumped out of, starting and stopping
// within 60 ms of the grind's first and last steps, and is 20 dB down before them and 18 after.
TEST_F(SkaterGrindScenario, EachRailGrindIsHeardFromItsStartToItsEnd) {
    ASSERT_TRUE(Start(nullptr, kRows));
    ASSERT_TRUE(HearTheRide());
    const Beats b = RideTheScenario();
    ASSERT_EQ(missedLegs, 0);
    ASSERT_EQ(table.size(), rows.size()) << "a table row for each step";
    const std::vector<float> mono = sound->Mono();
    const uint32_t rate = RideSound::kRate;
    const size_t ms60 = rate * 6 / 100, window = rate / 10, block = rate / 100;
    const std::pair<size_t, size_t> spans[] = {{b.railOllie, b.railRideOut}, {b.secondOllie, b.secondRideOut}};
    for (const auto& [ollie, rideOut] : spans) {
        const size_t first = FirstGrind(ollie, rideOut), held = HeldUntil(first, rideOut);
        ASSERT_LT(first, rideOut) << "a grind after the ollie at row " << ollie;
        ASSERT_GE(held - first, 15u) << "held from row " << first;
        SCOPED_TRACE(::testing::Message() << "grind of steps " << table[first].ride.step << " to " << table[held - 1].ride.step);
        // The grind's start and end as the sound heard them: the first frame of the span whose
        // record grinds and the first after it that does not.
        const RideSound::Frame *on = nullptr, *off = nullptr;
        for (const RideSound::Frame& f : sound->frames) {
            if (f.step < table[ollie].ride.step || f.step > table[rideOut - 1].ride.step) continue;
            if (!on && f.Grinding()) on = &f;
            if (on && !off && !f.Grinding()) off = &f;
        }
        ASSERT_NE(on, nullptr) << "the record grinds";
        ASSERT_NE(off, nullptr) << "and stops grinding";
        EXPECT_NEAR(on->step, table[first].ride.step, 4) << "the record grinds from the grind's first steps";
        EXPECT_NEAR(off->step, table[held].ride.step, 4) << "to its end";
        const size_t start = on->sample, end = off->sample;
        ASSERT_GT(end, start + 2 * ms60 + window);
        ASSERT_GT(mono.size(), end + ms60 + window);
        const double during = corvalo::test::BandPower(mono, start + ms60, end - start - 2 * ms60, rate, 2800, 3200);
        const double before = corvalo::test::BandPower(mono, start - ms60 - window, window, rate, 2800, 3200);
        const double after = corvalo::test::BandPower(mono, end + ms60, window, rate, 2800, 3200);
        std::printf("sound: grind rows %zu-%zu samples %zu-%zu: during %.1f dB, before %.1f dB, after %.1f dB\n", first, held,
                    start, end, during, before, after);
        EXPECT_GE(during - before, 20.0) << "during " << during << " dB, before " << before << " dB";
        // After the grind the rolling comes back with the board's speed, which the longer coast keeps
        // higher; its share of the band lies about 19 dB under the short grind jumped out of.
        EXPECT_GE(during - after, 18.0) << "during " << during << " dB, after " << after << " dB";
        // Where the band comes up to within 10 dB of the grind's level and where it last holds there,
        // in 10 ms blocks from 200 ms before to 200 ms after.
        size_t rise = 0, fall = 0;
        for (size_t at = start - 2 * window; at + block <= end + 2 * window; at += block) {
            if (corvalo::test::BandPower(mono, at, block, rate, 2800, 3200) < during - 10.0) continue;
            if (!rise) rise = at;
            fall = at + block;
        }
        std::printf("sound: grind band on at %+.0f ms, off at %+.0f ms\n", (double(rise) - double(start)) * 1000.0 / rate,
                    (double(fall) - double(end)) * 1000.0 / rate);
        EXPECT_NEAR(double(rise), double(start), double(ms60)) << "the grind's sound starts with the grind";
        EXPECT_NEAR(double(fall), double(end), double(ms60)) << "and stops with it";
    }
}

TEST_F(SkaterGrindScenario, PrintsTheScenariosSteps) {
    if (!std::getenv(kScenarioDigestVariable)) GTEST_SKIP() << "run by TwoFreshProcessesRideTheScenarioAlike";
    recordPrints = true;
    ASSERT_TRUE(Start(nullptr, kRows));
    RideTheScenario();
    for (const GrindRow& w : table) PrintStep(w.print);
}

// Two fresh processes ride the whole scenario alike: at every step the level-3 digest of the
// controller, the output values and the output's grind section agree (the grind noise comes from
// the actor's generator, seeded from the player id).
TEST_F(SkaterGrindScenario, TwoFreshProcessesRideTheScenarioAlike) {
    const std::vector<std::vector<StepPrint>> runs =
        StepPrintsFromFreshProcesses(kScenarioDigestVariable, "SkaterGrindScenario.PrintsTheScenariosSteps", 2);
    const std::vector<StepPrint>&first = runs[0], &second = runs[1];
    ASSERT_GT(first.size(), 2000u) << "the whole scenario";
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "step " << first[i].step;
    EXPECT_NE(first.front().digest, first.back().digest) << "the digest follows the ride";
    EXPECT_NE(first.front().more, first.back().more) << "the grind section too";
}

// With every tuning value zero (the vault missing) the whole script runs, its legs cut short where
// the skater does not get anywhere, with no NaN in the output at any step.
class SkaterGrindScenarioWithoutTuning : public SkaterGrindScenario {
protected:
    std::string Vault() const override { return EmptyVault(); }
    const char* VaultFolder() const override { return "grindride/zero/data/db/"; }
};

TEST_F(SkaterGrindScenarioWithoutTuning, TheWholeScriptGivesNoNaN) {
    legSteps = 150;
    legsMustArrive = false;
    ASSERT_TRUE(Start(nullptr, kRows));
    RideTheScenario();
    EXPECT_GT(table.size(), 1000u);
    EXPECT_TRUE(finite) << "a NaN in the output";
}

}  // namespace
}  // namespace simride
