// The scripted ride of the skate test level through the real simulation on the console timer:
// the skater spawned by the level with its board, ragdoll and controller, then push, turn, an
// ollie on the flat and off the kicker, a bail and the respawn, each asked for as the pad would
// and played by the actor's graphs and the demo disc's clips. Every step is a row of one table
// (step, state, deck, output fields, the challenge port's messages); the checks read it and the
// table is printed when one fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "code/camera/CameraManager.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "code/sim/tests/RecordReader.h"
#include "code/sim/tests/RideSound.h"
#include "code/sim/tests/SkaterRide.h"
#include "dataman/DataMan.h"
#include "duvi/CameraMan.h"
#include "duvi/ShotManager2.h"
#include "duvi/GameCameraParameters.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "vykstatecore/HierarchicalController.h"
#include "vykstatecore/Nodes.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"
#include "platform/os/Host.h"
#include "skater/SkaterAnim.h"
#include "tools/abin/SkaterRig.h"
#include "tests/support/AudioBands.h"
#include "tests/support/CountingNew.h"
#include "physstates/PhysicsStatesTuning.h"
#include "phystypes/PhysicsStates.h"
#include "tools/level/SkateTestLevel.h"
#include "vykscore/TrickDatabase.h"
#include "QePhysicsWorld/SimulationManager.h"

namespace simride {
namespace {

constexpr float kPi = 3.14159265f;

float Heading(const Mat& deck) { return std::atan2(deck.zAxis.x, deck.zAxis.z); }
bool IsAirState(ePhysicsState s) { return s == PHYSICS_STATE_PHYSICS_AIR || s == PHYSICS_STATE_KNOWN_AIR; }

class SkaterRide : public SkaterRideTest {
protected:
    // The demo disc's vault with the trick table's tricks, which the score module names the
    // ollie's trick from.
    std::string Vault() const override { return DemoVaultWithTricks(CORVALO_DEMO_TRICK_TABLE); }
    void SetUp() override {
        SkaterRideTest::SetUp();
        // As the application's start-up does once the vault is up.
        trickDatabase = std::make_unique<Vyk::Score::TrickDatabase>();
        trickDatabase->ConstructFromAttribSys();
    }
    void TearDown() override {
        SkaterRideTest::TearDown();
        trickDatabase.reset();
    }
    std::unique_ptr<Vyk::Score::TrickDatabase> trickDatabase;

    // The ollie gesture in one step; its clip pitches the board for the pop (the animation moves
    // the board) with "PrepareJump" and "jump" in its first step, while the wheels still touch,
    // which the ground-animation state turns into the board's jump; then rolling until back on
    // the ground.
    void Ollie(const char* where) {
        SCOPED_TRACE(where);
        const size_t start = rows.size();
        const Row& pop = Step({kOllie});
        EXPECT_EQ(pop.state, PHYSICS_STATE_GROUND_ANIMATION) << "animated board, step " << steps;
        EXPECT_TRUE(pop.jumpLaunched) << "the jump in the pop's first step";
        Do({kRoll}, 26);
        for (int i = 0; i < 120 && rows.back().state != PHYSICS_STATE_PHYSICS_GROUND; ++i) Step();
        Do({kRoll}, 6);

        int launched = 0;
        size_t jump = 0;
        for (size_t i = start; i < rows.size(); ++i)
            if (rows[i].jumpLaunched) ++launched, jump = i;
        ASSERT_EQ(launched, 1) << "a held jump starts one jump";
        // The board leaves the ground within 8 steps of the jump; the air's first step asks for
        // the flight that known air then follows.
        size_t air = jump + 1;
        while (air < rows.size() && air <= jump + 8 && !IsAirState(rows[air].state)) ++air;
        ASSERT_LE(air, jump + 8) << "in the air within 8 steps of the jump at " << rows[jump].step;
        size_t known = jump;
        while (known < rows.size() && rows[known].state != PHYSICS_STATE_KNOWN_AIR) ++known;
        ASSERT_LT(known, rows.size()) << "never in known air";
        EXPECT_LE(known - jump, 8u) << "known air within 8 steps";
        float height = 0.0f;
        size_t landing = known;
        while (landing < rows.size() && rows[landing].state != PHYSICS_STATE_PHYSICS_GROUND)
            height = std::max(height, rows[landing++].jumpHeight);
        ASSERT_LT(landing, rows.size()) << "never landed";
        EXPECT_GT(height, 0.0f);
        const float predicted = rows[known].trajTotalTime * 60.0f;
        const float flown = float(rows[landing].step - rows[air].step + 1);
        EXPECT_NEAR(flown, predicted, 3.0f) << "landing in 100 at " << rows[landing].step;
        bool ground = false;
        for (size_t i = landing; i < rows.size() && i <= landing + 4; ++i)
            ground = ground || rows[i].filtered == FILTERED_PHYSICS_STATE_GROUND;
        EXPECT_TRUE(ground) << "the filtered state on the ground within 4 steps";
        EXPECT_EQ(rows.back().wheels, 4) << "on four wheels after the landing";
        EXPECT_GT(rows.back().board.yAxis.y, 0.9f) << "upright";
        int tricks = 0;
        for (size_t i = start; i < rows.size(); ++i) tricks += rows[i].tricks;
        EXPECT_EQ(tricks, 1) << "cMsgTrickComplete for the ollie";
    }
};

TEST_F(SkaterRide, TheLevelSpawnsASkaterWithItsBodyOnTheLocator) {
    ASSERT_TRUE(Start());
    PhysicalPlayerHiLOD& c = *Controller();
    ASSERT_TRUE(c.HasBody()) << "the world's island and the rig reached the controller";
    ASSERT_NE(c.GetSkeleton()->GetSkeletonBody(), nullptr) << "the ragdoll";
    EXPECT_EQ(Actor()->GetAnimOutPhysIn()->mSize, int32_t(corvalo::tools::abin::MakeSkaterRig().hierarchy.parents.size()))
        << "the record holds the rig";
    const Vec3 deck = Out().mSkateboardReckoning->mDeckPosition;
    namespace level = corvalo::tools::level;
    EXPECT_NEAR(deck.x, level::kSkateSpawnAt[0], 0.05f);
    EXPECT_NEAR(deck.z, level::kSkateSpawnAt[2], 0.05f);
    // The locator faces +z and so does the board; the animation's forward as the camera reads it
    // (the hips' look) faces the same way, not back at the skater's travel.
    EXPECT_GT(Out().mSkateboardReckoning->mDeckNoseDir.z, 0.99f);
    EXPECT_GT(Out().mSkeleton->mEffectiveAnimZ.z, 0.99f);
    EXPECT_GT(rider.Fills(), 0) << "the actor took the script as its input";
    EXPECT_EQ(Actor()->GetSkaterAnim()->GetBaseAnimName(), Util::FastString<36>("turn")) << "rolling on the demo clips";
}

// The level's spawn point lies on the floor: the skater spawned there stands on its wheels from its
// first step, in the physics ground state, and neither falls through nor drops onto the plane.
TEST_F(SkaterRide, TheSpawnedSkaterStandsOnItsWheelsOverTheLocator) {
    ASSERT_TRUE(Spawn());
    namespace level = corvalo::tools::level;
    Mat locator = Deck();
    locator.wAxis = Vec3{level::kSkateSpawnAt[0], level::kSkateSpawnAt[1], level::kSkateSpawnAt[2]};
    const float rest = PhysicalPlayerHiLOD::OnWheels(locator).wAxis.y;
    ASSERT_GT(rest, level::kSkateSpawnAt[1]);
    for (int i = 0; i < 60; ++i) {
        const Row& r = Step();
        ASSERT_EQ(r.state, PHYSICS_STATE_PHYSICS_GROUND) << "step " << r.step;
        ASSERT_NEAR(r.deck.y, rest, 0.02f) << "step " << r.step;
    }
    EXPECT_NEAR(rows.back().deck.x, level::kSkateSpawnAt[0], 0.02f);
    EXPECT_NEAR(rows.back().deck.z, level::kSkateSpawnAt[2], 0.02f);
}

// The rig of the first skater's playback data, for an actor whose own player has none.
class FirstSkatersRig : public Vyk::IActorAnimationSource {
public:
    explicit FirstSkatersRig(const Vyk::Actor& first) : mFirst(first) {}
    void GetRig(Init_IPhysical& init) const override {
        const Vyk::Skater::SkaterAnim& anim = *mFirst.GetSkaterAnim();
        const Zadivo::PlaybackData& data = *anim.GetPlaybackData();
        init.mAnimPhysicsData.mHierarchy = data.mHir;
        init.mAnimPhysicsData.mPhysicsParams =
            data.GetPhysicsParam(Util::FastString<36>("phys_Tpose"), init.mAnimPhysicsData.mPhysicsParamsSize);
        init.mAnimPhysicsData.mBindPose = anim.GetBindPoseMatrices();
    }
    void GetPhysUpdateData(AnimOutPhysIn&, float) override {}

private:
    const Vyk::Actor& mFirst;
};

// The rig of tools/abin with 23 physics records, which the skeleton refuses.
class RefusedRig : public Vyk::IActorAnimationSource {
public:
    RefusedRig() : mImage(corvalo::tools::abin::BrokenSkaterRig(corvalo::tools::abin::SkaterRigFault::kWrongBoneCount)) {}
    void GetRig(Init_IPhysical& init) const override {
        init.mAnimPhysicsData.mHierarchy = mImage.Hierarchy();
        init.mAnimPhysicsData.mPhysicsParams = mImage.Params();
        init.mAnimPhysicsData.mPhysicsParamsSize = uint32_t(mImage.params.size);
        init.mAnimPhysicsData.mBindPose = mImage.pose.data();
    }
    void GetPhysUpdateData(AnimOutPhysIn& record, float seconds) override { record.mTimeDelta = seconds; }

private:
    mutable skeletontest::RigImage mImage;
};

// The reports of a stretch of a test.
struct KeptReports {
    KeptReports() {
        platform::os::SetReportSink([](std::string_view text, void* ctx) { static_cast<KeptReports*>(ctx)->text += text; },
                                    this);
    }
    ~KeptReports() { platform::os::SetReportSink(nullptr, nullptr); }
    int Count(const std::string& what) const {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::string text;
};

Intent MixedScript(int step);

// A rig the skeleton refuses is reported once, with its reason; the skater spawns without a body
// and stands where it spawned while the game steps on and the pad asks for a ride.
TEST_F(SkaterRide, ARefusedRigIsReportedOnceAndTheSkaterStands) {
    RefusedRig rig;
    simulation.GetSkaterManager()->mAnimationSource = &rig;
    KeptReports reports;
    ASSERT_TRUE(Spawn()) << "the skater and its controller came";
    EXPECT_FALSE(Controller()->HasBody());
    const Vec3 spawned = Deck().wAxis;
    for (int i = 0; i < 300; ++i) {
        const Row& w = Step(MixedScript(i));
        ASSERT_TRUE(OutputFinite(Out())) << "step " << steps;
        EXPECT_NEAR(w.deck.x, spawned.x, 1e-3f) << "step " << steps;
        EXPECT_NEAR(w.deck.y, spawned.y, 1e-3f) << "step " << steps;
        EXPECT_NEAR(w.deck.z, spawned.z, 1e-3f) << "step " << steps;
    }
    EXPECT_EQ(reports.Count("the rig was refused"), 1) << reports.text;
    EXPECT_EQ(reports.Count("the physics records are not 24"), 1) << "the reason";
}

// One world holds one skater: a second one with its own controller stops with the counts, where
// several actors with a physics maker share the world (SimulationTest). The demo data's "Skater"
// is the first player's, so the second is handed that rig.
TEST_F(SkaterRide, ASecondSkatersControllerInTheSameWorldStopsWithTheCounts) {
    ASSERT_TRUE(Start());
    FirstSkatersRig rig(*Actor());
    simulation.GetSkaterManager()->mAnimationSource = &rig;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(simulation.GetSkaterManager()->SpawnPlayer(1, Deck()),
                 "cannot hold this skater \\(free bodies [0-9]+, joints [0-9]+, drives [0-9]+");
}

TEST_F(SkaterRide, PushTurnAndOllieOnTheFlat) {
    ASSERT_TRUE(Start());
    const float plane = corvalo::tools::level::kSkateSpawnAt[1];
    EXPECT_EQ(Step().state, PHYSICS_STATE_PHYSICS_GROUND) << "100 from the first step";
    const float rest = Deck().wAxis.y - plane;
    Do({kPush}, 120);
    for (const Row& w : rows) ASSERT_EQ(w.state, PHYSICS_STATE_PHYSICS_GROUND) << w.step;
    EXPECT_GT(rows.back().speed, 3.0f);
    EXPECT_NEAR(Deck().wAxis.y - plane, rest, 0.02f) << "the deck rides on the plane";
    int pushes = 0;
    for (const Row& w : rows) pushes += w.pushes;
    EXPECT_GT(pushes, 0) << "the challenge port heard the pushes";
    ASSERT_FALSE(messages.pushes.empty());
    EXPECT_EQ(messages.pushes[0].player, 0);

    const float heading = Heading(Deck());
    Do({kTurn, 0.5f}, 60);
    float turned = std::fabs(Heading(Deck()) - heading);
    if (turned > kPi) turned = 2.0f * kPi - turned;
    EXPECT_GT(turned, 20.0f * kPi / 180.0f);

    Ollie("on the flat");
}

// The riding clips hold a pose the ragdoll's jointed legs can take, so the physical body settles
// onto the board where the animation has it: neither the spawn's settle nor pushing and an ollie
// on the flat, from the pop to rolling away, put a part far enough off its animated place for a
// wipeout check to ask for a fall.
TEST_F(SkaterRide, TheSpawnsSettlePushingAndAnOllieAskForNoWipeout) {
    ASSERT_TRUE(Start());
    Do({kRoll}, 60);
    Do({kPush}, 90);
    Ollie("on the flat");
    for (const Row& w : rows) {
        EXPECT_FALSE(w.physicsWantsWipeout) << "asked for a fall at step " << w.step << ", state " << int(w.state);
        EXPECT_FALSE(w.wipingOut) << "step " << w.step;
    }
}

TEST_F(SkaterRide, OllieOffTheKicker) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 400 && Deck().wAxis.z < 6.6f; ++i) Step({kPush});
    ASSERT_GE(Deck().wAxis.z, 6.6f);
    EXPECT_EQ(rows.back().state, PHYSICS_STATE_PHYSICS_GROUND);
    Ollie("off the kicker");
}

// The bail: the wipeout in the step that asks with the ragdoll set up, its audio for one step, the
// teleport request after the automatic respawn time; the actor answers with its breadcrumbs'
// respawn transform through the record, the skater stands there upright 0.1 m up, rides on the
// step after the teleport finished, and the challenge port hears of it once.
TEST_F(SkaterRide, BailAndRespawnThroughTheActor) {
    ASSERT_TRUE(Start());
    Do({kPush}, 60);
    const Row& bail = Step({kBail});
    EXPECT_EQ(bail.state, PHYSICS_STATE_WIPEOUT_GROUND) << "in the step that asked";
    EXPECT_TRUE(bail.ragdoll);
    const size_t bailed = rows.size() - 1;
    for (int i = 0; i < 400 && rows.back().state == PHYSICS_STATE_WIPEOUT_GROUND; ++i) Step();
    ASSERT_EQ(rows.back().state, PHYSICS_STATE_TELEPORTING);
    int wiped = 0;
    for (size_t i = bailed; i < rows.size(); ++i) wiped += rows[i].justWipedOut;
    EXPECT_EQ(wiped, 1) << "the wipeout's audio for one step";
    // The bail's clip keeps the animation's wipeout up for the whole bail, not only the fall's
    // first step: everything that follows the flag (the bail indicator, the camera's wipeout
    // shot, the bail's score, the respawn's sound) sees one bail from the fall to the respawn.
    for (size_t i = bailed; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].wipingOut) << "wiping out all through the bail, step " << rows[i].step;
        EXPECT_FALSE(rows[i].justRespawned) << "not back before the respawn, step " << rows[i].step;
    }
    const float respawnTime = DefaultWipeoutStateTuning().mAutoRespawnTime;
    const int inWipeout = int(rows.size() - 1 - bailed);
    EXPECT_GE(inWipeout, int(respawnTime * 60.0f));
    EXPECT_LE(inWipeout, int(respawnTime * 60.0f) + 10);

    for (int i = 0; i < 10 && !rows.back().teleportFinished; ++i) Step();
    ASSERT_TRUE(rows.back().teleportFinished);
    const size_t finished = rows.size() - 1;
    size_t handed = finished;
    while (handed > bailed && !rows[handed].resetHanded) --handed;
    ASSERT_TRUE(rows[handed].resetHanded) << "the actor handed its respawn transform";
    const Mat respawn = rows[handed].reset;
    const Row& back = Step();
    EXPECT_EQ(back.state, PHYSICS_STATE_PHYSICS_GROUND) << "the step after the teleport finished";
    EXPECT_NEAR(back.deck.x, respawn.wAxis.x, 0.02f);
    EXPECT_NEAR(back.deck.y, respawn.wAxis.y + 0.1f, 0.02f) << "lifted 0.1 m";
    EXPECT_NEAR(back.deck.z, respawn.wAxis.z, 0.02f);
    EXPECT_GT(Deck().yAxis.y, 0.99f) << "upright";
    Do({kRoll}, 60);
    int completes = 0, delivered = 0;
    for (size_t i = bailed; i < rows.size(); ++i) completes += rows[i].teleportFinished, delivered += rows[i].messages;
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(delivered, 1) << "cMsgSkaterTeleportComplete once, as a message";
    int respawned = 0;
    for (size_t i = bailed; i < rows.size(); ++i) respawned += rows[i].justRespawned;
    EXPECT_EQ(respawned, 1) << "the respawn's sound once";
    for (size_t i = finished + 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i].wipingOut) << "riding again, step " << rows[i].step;
    ASSERT_EQ(messages.teleports.size(), 1u);
    EXPECT_EQ(messages.teleports[0].player, 0);
    // A crumb of the push stands 0.2 m over the deck (the respawn transform's lift): the board
    // drops that onto its wheels within half a second, and rides on the ground from then on.
    for (size_t i = finished + 1; i < rows.size(); ++i)
        if (i > finished + 30 || rows[i].state != PHYSICS_STATE_PHYSICS_AIR) {
            EXPECT_EQ(rows[i].state, PHYSICS_STATE_PHYSICS_GROUND) << rows[i].step;
        }
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

// The level's mixed script, 600 steps: pushes, a turn, an ollie, a bail and the respawn.
Intent MixedScript(int step) {
    if (step < 120) return {kPush};
    if (step < 180) return {kTurn, 0.5f};
    if (step == 180) return {kOllie};
    if (step == 300) return {kBail};
    return {kRoll};
}

// The skater's part of a step allocates nothing: a step of the ride allocates no more than a step
// of the same simulation before the level and its skater came (the challenge system's own).
TEST_F(SkaterRide, TheSkatersPartOfAStepAllocatesNothing) {
    uint64_t empty = 0;
    for (int i = 0; i < 3; ++i) {
        WaitTicks(1);
        const uint64_t before = corvalo::test::HostAllocations();
        simulation.Simulate(kStep);
        empty = std::max(empty, corvalo::test::HostAllocations() - before);
    }
    ASSERT_TRUE(Start());
    for (int i = 0; i < 600; ++i) {
        Step(MixedScript(i));
        ASSERT_LE(stepAllocations, empty) << "step " << steps;
    }
}

// Every event the disc's clips carry through the mixed script is one the physics reads or the
// skater library measures: a misspelt event in the clips' source shows here, not as a skater that
// quietly stops pushing.
TEST_F(SkaterRide, TheDiscsClipsCarryOnlyEventsThatAreRead) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 600; ++i) Step(MixedScript(i));
    ASSERT_NE(Controller()->GetSkeleton(), nullptr);
    EXPECT_EQ(Controller()->GetSkeleton()->GetUnknownAttributeCount(), 0u);
}

class SkaterRideWithoutTuning : public SkaterRideTest {
protected:
    std::string Vault() const override { return EmptyVault(); }
    const char* VaultFolder() const override { return "ride/zero/data/db/"; }
};

TEST_F(SkaterRideWithoutTuning, SixHundredStepsWithEveryValueZeroGiveNoNaN) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 600; ++i) {
        Step(MixedScript(i));
        ASSERT_TRUE(OutputFinite(Out())) << "step " << steps;
    }
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

constexpr const char* kDigestVariable = "CORVALO_RIDE_DIGEST";

// The primary camera man's frame as provider 2 records it, folded (0 bytes without one).
uint32_t CameraFrameDigest(const Vyk::Simulation& simulation) {
    uint8_t bytes[Vyk::CameraProvideable::kCapacity] = {};
    if (const Duvi::ICameraMan* man = simulation.GetCameraManager()->GetPrimaryCameraMan())
        Vyk::CameraProvideable::WriteFrame(*man->GetFrame(), bytes);
    return Fnv(bytes, sizeof bytes);
}

// Run by the determinism test in a fresh process of this binary: one line per step.
TEST_F(SkaterRide, PrintsTheRidesDigests) {
    if (!std::getenv(kDigestVariable)) GTEST_SKIP() << "run by TwoFreshProcessesRideAlike";
    ASSERT_TRUE(Start());
    for (int i = 0; i < 600; ++i) {
        Step(MixedScript(i));
        PrintStep({steps, Digest(Vyk::SL_High), OutputDigest(Out()), CameraFrameDigest(simulation)});
    }
}

// Two fresh processes ride the 600 steps alike: the level-3 digest of the controller, the output
// values and the camera's frame agree at every step, and this process agrees with them.
TEST_F(SkaterRide, TwoFreshProcessesRideAlike) {
    const std::vector<std::vector<StepPrint>> runs =
        StepPrintsFromFreshProcesses(kDigestVariable, "SkaterRide.PrintsTheRidesDigests", 2);
    const std::vector<StepPrint>&first = runs[0], &second = runs[1];
    ASSERT_EQ(first.size(), 600u);
    ASSERT_EQ(second.size(), 600u);
    ASSERT_TRUE(Start());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], second[i]) << "step " << first[i].step;
        Step(MixedScript(int(i)));
        EXPECT_EQ((StepPrint{steps, Digest(Vyk::SL_High), OutputDigest(Out()), CameraFrameDigest(simulation)}), first[i])
            << "step " << steps;
    }
    EXPECT_NE(first.front().digest, first.back().digest) << "the digest follows the ride";
    EXPECT_NE(first.front().more, first.back().more) << "and the camera's frame too";
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

using CameraRecord = simtest::RecordReader;  // provider 2's block

// The camera's columns of the ride: each step, where the camera man's frame puts the camera, the
// anchor it films, whether it cuts, and provider 2's block of the step before (the newest frame
// restores as the one before it) against the frame the camera man published then.
struct CameraRow {
    int step;
    Vec3 camera, at, anchor, board;
    bool hardCut, ready, recorded;  // recorded: provider 2's block of the step before matched
    char shot[32];                  // the camera man's current shot, as the disc's camera graph chose it
};

class SkaterCameraRide : public SkaterRide {
protected:
    void SetUp() override {
        SkaterRide::SetUp();
        dataMan->RegisterIRestoreable(Vyk::CameraProvideable::kProviderID, &record);
    }
    void TearDown() override {
        dataMan->DeregisterIRestoreable(Vyk::CameraProvideable::kProviderID);
        SkaterRide::TearDown();
    }

    const Duvi::CameraMan* Man() const {
        return static_cast<const Duvi::CameraMan*>(simulation.GetCameraManager()->GetPrimaryCameraMan());
    }

    const CameraRow& Film(const Intent& intent = {}) {
        Step(intent);
        const Duvi::CameraMan* man = Man();
        CameraRow r{};
        r.step = steps;
        if (man) {
            const Vyk::CameraCore::CameraFrame& f = *man->GetFrame();
            r.camera = f.mMatrix.wAxis, r.at = f.mMatrix.zAxis, r.anchor = man->mAnchorPos;
            r.hardCut = f.mHardCut, r.ready = man->GetIsCameraReady();
            std::snprintf(r.shot, sizeof r.shot, "%s", man->GetShotManager()->mCurrentShot.mName);
        }
        r.board = Out().mSkateboardReckoning->mDeckPosition;
        dataMan->RestoreData(dataMan->GetLastFrameNumberWritten() - 1, 1.0f, 1.0f, false);
        r.recorded = hasPrevious && record.bytes == std::vector<uint8_t>(std::begin(previous), std::end(previous));
        if (man) Vyk::CameraProvideable::WriteFrame(*man->GetFrame(), previous);
        hasPrevious = man != nullptr;
        cameraRows.push_back(r);
        return cameraRows.back();
    }

    static float Distance(const Vec3& a, const Vec3& b) {
        const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
        return std::sqrt(x * x + y * y + z * z);
    }
    // The cosine between the view direction and the line from the camera to the board.
    static float Facing(const CameraRow& r) {
        const float d = Distance(r.board, r.camera);
        if (d <= 0.0f) return 0.0f;
        return ((r.board.x - r.camera.x) * r.at.x + (r.board.y - r.camera.y) * r.at.y + (r.board.z - r.camera.z) * r.at.z) / d;
    }

    void Print() const override {
        SkaterRide::Print();
        printf("step camera(x y z) anchor(x y z) board(x y z) distance facing cut ready recorded shot\n");
        for (const CameraRow& r : cameraRows)
            printf("%4d (%6.2f %5.2f %6.2f) (%6.2f %5.2f %6.2f) (%6.2f %5.2f %6.2f) %5.2f %5.2f %d %d %d %s\n", r.step, r.camera.x,
                   r.camera.y, r.camera.z, r.anchor.x, r.anchor.y, r.anchor.z, r.board.x, r.board.y, r.board.z,
                   Distance(r.camera, r.anchor), Facing(r), r.hardCut, r.ready, r.recorded, r.shot);
        std::fflush(stdout);
    }

    CameraRecord record;
    uint8_t previous[Vyk::CameraProvideable::kCapacity] = {};
    bool hasPrevious = false;
    std::vector<CameraRow> cameraRows;
};

// The mixed script filmed: the camera man came with the skater and is ready long before the ride
// (its 31st update is within the settling steps); every step it stays between the positioner's
// shortest distance and 2.5 m of its anchor and looks at the board; it cuts at the respawn and not
// before the bail; and provider 2 records every frame it published.
TEST_F(SkaterCameraRide, TheCameraFilmsTheMixedScript) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Man(), nullptr) << "the local skater brings a camera man";
    cameraRows.reserve(600);
    const float nearest = Duvi::GameCameraParameters{}.mPositionerMinDistance;
    size_t bail = 0, teleported = 0;
    for (int i = 0; i < 600; ++i) {
        const CameraRow& r = Film(MixedScript(i));
        if (rows.back().state == PHYSICS_STATE_WIPEOUT_GROUND && !bail) bail = cameraRows.size() - 1;
        if (rows.back().teleportFinished) teleported = cameraRows.size() - 1;
        SCOPED_TRACE(r.step);
        EXPECT_TRUE(r.ready);
        const float d = Distance(r.camera, r.anchor);
        EXPECT_GE(d, nearest - 1e-3f);
        EXPECT_LE(d, 3.6f);  // the demo shots' arms reach 3.5 m
        EXPECT_GT(Facing(r), 0.9f);
        if (i > 0) {
            EXPECT_TRUE(r.recorded) << "provider 2's block is the camera man's frame";
        }
    }
    ASSERT_GT(bail, 0u) << "the script bails";
    ASSERT_GT(teleported, bail) << "and respawns";
    for (size_t i = 0; i < bail; ++i) EXPECT_FALSE(cameraRows[i].hardCut) << "no cut before the bail, step " << cameraRows[i].step;
    bool cut = false;
    for (size_t i = bail; i < cameraRows.size() && i <= teleported + 2; ++i) cut = cut || cameraRows[i].hardCut;
    EXPECT_TRUE(cut) << "a cut at the respawn";
    for (size_t i = teleported + 30; i < cameraRows.size(); ++i)
        EXPECT_FALSE(cameraRows[i].hardCut) << "the cut is over, step " << cameraRows[i].step;
}

// The disc's camera graph picks the shot each step: "ground" while riding, "air" within 8 steps of
// the ollie's take-off, "wipeout" all through the bail, and after one second of pushing the camera looks
// along the way the board goes (within 30 degrees).
TEST_F(SkaterCameraRide, TheDiscsGraphPicksTheShots) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Man(), nullptr);
    cameraRows.reserve(400);
    size_t takeOff = 0, bail = 0;
    for (int i = 0; i < 400; ++i) {
        Film(MixedScript(i));
        const ePhysicsState state = rows.back().state;
        if (!takeOff && i >= 180 && (state == PHYSICS_STATE_PHYSICS_AIR || state == PHYSICS_STATE_KNOWN_AIR))
            takeOff = cameraRows.size() - 1;
        if (!bail && state == PHYSICS_STATE_WIPEOUT_GROUND) bail = cameraRows.size() - 1;
    }
    for (const CameraRow& r : cameraRows) {
        const std::string shot = r.shot;
        EXPECT_TRUE(shot == "ground" || shot == "air" || shot == "grind" || shot == "wipeout") << r.step << " " << shot;
    }
    EXPECT_STREQ(cameraRows[100].shot, "ground") << "pushing on the flat";
    ASSERT_GT(takeOff, 0u) << "the ollie leaves the ground";
    bool air = false;
    for (size_t i = takeOff; i < takeOff + 8 && i < cameraRows.size(); ++i) air = air || std::string(cameraRows[i].shot) == "air";
    EXPECT_TRUE(air) << "the air shot within 8 steps of the take-off at step " << cameraRows[takeOff].step;
    ASSERT_GT(bail, takeOff) << "the script bails";
    // The graph takes the wipeout within a step or two and holds it while the skater is down (the
    // 100 steps filmed after the bail are well inside the automatic respawn's time).
    size_t wipeout = bail;
    while (wipeout < cameraRows.size() && wipeout < bail + 3 && std::string(cameraRows[wipeout].shot) != "wipeout") ++wipeout;
    ASSERT_LT(wipeout, bail + 3) << "the wipe-out shot in the bail";
    for (size_t i = wipeout; i < cameraRows.size(); ++i)
        EXPECT_STREQ(cameraRows[i].shot, "wipeout") << "held through the bail, step " << cameraRows[i].step;
    // One second into the push: the flat view against the flat travel of the board.
    const CameraRow& a = cameraRows[58];
    const CameraRow& b = cameraRows[59];
    const float vx = b.board.x - a.board.x, vz = b.board.z - a.board.z;
    const float travel = std::hypot(vx, vz), view = std::hypot(b.at.x, b.at.z);
    ASSERT_GT(travel, 0.0f) << "the board moves";
    EXPECT_GT((vx * b.at.x + vz * b.at.z) / (travel * view), std::cos(30.0f * 3.14159265f / 180.0f));
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

using corvalo::test::BandPower;

// Push to speed, an ollie on the flat, the landing and rolling on: the rolling band on the ground
// and at least 20 dB down in the air (100 ms after the take-off to 100 ms before the landing), the
// ollie's pop within 60 ms of the take-off, the rolling's centre higher at speed than slow.
TEST_F(SkaterRide, TheRideIsHeardRollingOnTheGroundQuietInTheAirWithTheOlliesPop) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(HearTheRide());
    Do({kPush}, 150);
    Do({kRoll}, 20);
    Step({kOllie});
    Do({kRoll}, 26);
    for (int i = 0; i < 120 && rows.back().state != PHYSICS_STATE_PHYSICS_GROUND; ++i) Step();
    Do({kRoll}, 90);
    const std::vector<float> mono = sound->Mono();
    const uint32_t rate = RideSound::kRate;
    // The take-off and the landing as the sound heard them: the record's first frame in the air
    // and its first frame back on four wheels.
    const std::vector<RideSound::Frame>& heard = sound->frames;
    const RideSound::Frame *takeOff = nullptr, *landing = nullptr, *slow = nullptr, *fast = nullptr;
    for (const RideSound::Frame& f : heard) {
        if (!takeOff && f.InAir() && f.speed > 0.1f) takeOff = &f;
        if (takeOff && !landing && f.wheels == 4 && &f > takeOff) landing = &f;
        if (!slow && f.speed > 1.0f) slow = &f;
        if (!takeOff && !fast && f.speed > 4.0f) fast = &f;
    }
    ASSERT_NE(takeOff, nullptr) << "the ollie leaves the ground";
    ASSERT_NE(landing, nullptr) << "and lands";
    ASSERT_GT(landing->sample, takeOff->sample + rate * 3 / 10) << "after a flight";
    ASSERT_NE(slow, nullptr);
    ASSERT_NE(fast, nullptr) << "the push takes the board past 4 m/s";
    ASSERT_GE(mono.size(), heard.back().sample) << "what played reached the last frame";
    const size_t ms100 = rate / 10, window = rate / 5;
    const double ground = BandPower(mono, takeOff->sample - ms100 - window, window, rate, 300, 2000);
    const double air = BandPower(mono, takeOff->sample + ms100, landing->sample - takeOff->sample - 2 * ms100, rate, 300, 2000);
    // The ollie's sound is made on the take-off frame; its pop (500-2500 Hz) in the 60 ms after it
    // stands well above the air.
    const uint32_t before = takeOff == &heard.front() ? 0 : (takeOff - 1)->sounds;
    bool ollie = false;
    for (uint32_t k = before; k < takeOff->sounds; ++k)
        ollie = ollie || std::string(Vyk::Audio::GetSkaterSound(k) ? Vyk::Audio::GetSkaterSound(k)->name : "") == "Class_Olies";
    EXPECT_TRUE(ollie) << "the take-off frame makes the ollie's sound";
    const double pop = BandPower(mono, takeOff->sample, rate * 6 / 100, rate, 500, 2500);
    // The rolling's spectral centre, over 100 ms from each frame: at speed on the ground before
    // the ollie against slow after the landing.
    double fastCentre = 0.0, slowCentre = 0.0;
    int fastFrames = 0, slowFrames = 0;
    for (const RideSound::Frame& f : heard) {
        if (f.sample + rate / 10 > mono.size() || f.InAir()) continue;
        const double c = corvalo::test::SpectralCentre(mono, f.sample, rate / 10, rate, 300, 2500);
        if (&f < takeOff && f.speed > 4.0f) fastCentre += c, ++fastFrames;
        if (&f > landing + 6 && f.speed < 1.5f) slowCentre += c, ++slowFrames;
    }
    ASSERT_GT(fastFrames, 10);
    ASSERT_GT(slowFrames, 10) << "the ride rolls on slowly after the landing";
    fastCentre /= fastFrames, slowCentre /= slowFrames;
    std::printf("sound: take-off step %d (sample %zu), landing step %d (sample %zu): ground %.1f dB, air %.1f dB, pop %.1f dB; "
                "centre %.0f Hz over %d frames above 4 m/s, %.0f Hz over %d frames below 1.5 m/s\n",
                takeOff->step, takeOff->sample, landing->step, landing->sample, ground, air, pop, fastCentre, fastFrames, slowCentre,
                slowFrames);
    EXPECT_GE(ground - air, 20.0) << "ground " << ground << " dB, air " << air << " dB";
    EXPECT_GE(pop - air, 15.0) << "pop " << pop << " dB, air " << air << " dB";
    EXPECT_GT(fastCentre, slowCentre + 150.0) << "the grain window moves up the recording with the speed";
}


// Pushed up the kicker and rolled on: every sound frame whose wheels roll from one material onto
// another (not the first each wheel touches after a flight) makes a Class_Seams per such wheel and no
// other frame does, as the sound objects' journal tells; in what played, the click's band
// (14-15.5 kHz) peaks within 90 ms after each, 12 dB above its median over the 300 ms before.
TEST_F(SkaterRide, EachWheelRollingOntoTheKickerClicks) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(HearTheRide());
    size_t seen = 0;
    int32_t last[4] = {83, 83, 83, 83};  // the last real material of each wheel since the last flight
    std::vector<size_t> clicks;
    const auto take = [&] {
        const std::vector<RideSound::Frame>& heard = sound->frames;
        for (; seen < heard.size(); ++seen) {
            const RideSound::Frame& f = heard[seen];
            int expected = 0;
            for (int w = 0; w < 4; ++w) {
                const int32_t m = f.materials[w];
                if (f.InAir()) last[w] = 83;
                if (f.InAir() || m < 0 || m >= 83) continue;
                if (last[w] != 83 && last[w] != m) ++expected;
                last[w] = m;
            }
            int made = 0;
            for (uint32_t k = seen ? heard[seen - 1].sounds : 0; k < f.sounds; ++k)
                if (const Vyk::Audio::SkaterSoundPlay* p = Vyk::Audio::GetSkaterSound(k)) made += std::string(p->name) == "Class_Seams";
            EXPECT_EQ(made, expected) << "sound frame of step " << f.step;
            if (expected) clicks.push_back(f.sample);
        }
    };
    for (int i = 0; i < 400 && Deck().wAxis.z < 6.6f; ++i) Step({kPush}), take();
    for (int i = 0; i < 90; ++i) Step({kRoll}), take();
    ASSERT_GE(clicks.size(), 2u) << "the front and back pairs onto the kicker";
    const std::vector<float> mono = sound->Mono();
    const uint32_t rate = RideSound::kRate, ms = rate / 1000, window = 5 * ms;
    const auto band = [&](size_t at) { return BandPower(mono, at, window, rate, 14000, 15500); };
    for (size_t at : clicks) {
        ASSERT_GE(at, 300 * ms);
        ASSERT_LE(at + 90 * ms, mono.size());
        std::vector<double> before;
        for (size_t s = at - 300 * ms; s + window <= at - 10 * ms; s += window)
            if (std::none_of(clicks.begin(), clicks.end(), [&](size_t c) { return s + window > c && s < c + 100 * ms; })) before.push_back(band(s));
        if (before.size() < 10) continue;  // right after another click
        std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
        double peak = -1e9;
        for (size_t s = at; s + window <= at + 90 * ms; s += window) peak = std::max(peak, band(s));
        EXPECT_GE(peak - before[before.size() / 2], 12.0) << "the click after sample " << at;
    }
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

// The board's own rides on the open plane: along z = 20 towards -x, clear of every piece for
// 55 m, from a settled start. Each row also keeps whether the board was pushed in its step.
class BoardRide : public SkaterRide {
protected:
    bool StartOnTheOpenPlane() {
        const Mat placement(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(-25.0f, 0.0f, 20.0f));
        return Start(&placement);
    }
    void Ride(const Intent& intent, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Step(intent);
            pushed.push_back(Out().mSkateboardMotion->mIsPhysicallyPushing);
        }
    }
    void PushTo(float speed) {
        for (int i = 0; i < 600 && (rows.empty() || rows.back().speed < speed); ++i) Ride({kPush});
    }
    float TurnedSince(float heading) const {
        float turned = std::fabs(Heading(Deck()) - heading);
        return turned > kPi ? 2.0f * kPi - turned : turned;
    }
    std::vector<bool> pushed;  // by row
};

// Five seconds of rolling from 5 m/s on the smooth plane leave 3.5 m/s or more, and it never
// gains.
TEST_F(BoardRide, CoastingFromFiveMetresASecondKeepsMostOfItsSpeed) {
    ASSERT_TRUE(StartOnTheOpenPlane());
    PushTo(5.0f);
    ASSERT_GE(rows.back().speed, 5.0f);
    const size_t from = rows.size();
    Ride({kRoll}, 300);
    for (size_t i = from + 30; i < rows.size(); ++i) ASSERT_EQ(rows[i].state, PHYSICS_STATE_PHYSICS_GROUND) << rows[i].step;
    EXPECT_GE(rows.back().speed, 3.5f);
    EXPECT_LE(rows.back().speed, rows[from - 1].speed);
    EXPECT_LT(Deck().wAxis.x, 29.0f) << "still on the plane";
}

// The stick steers a push as it steers rolling: pushing on with the stick fully over, the board
// turns 30 degrees or more in 1.1 s, and the push goes on meanwhile. Either way over.
class BoardSteer : public BoardRide, public ::testing::WithParamInterface<float> {};

TEST_P(BoardSteer, PushingWithTheStickFullyOverTurnsThirtyDegreesInASecondAndATenth) {
    ASSERT_TRUE(StartOnTheOpenPlane());
    Ride({kPush}, 60);
    const float heading = Heading(Deck());
    const size_t from = rows.size();
    Ride({kTurn, GetParam(), true}, 66);
    EXPECT_GE(TurnedSince(heading), 30.0f * kPi / 180.0f) << "turned " << TurnedSince(heading) * 180.0f / kPi << " degrees";
    int pushing = 0;
    for (size_t i = from; i < rows.size(); ++i) pushing += pushed[i];
    EXPECT_GT(pushing, 0) << "still pushing";
    for (size_t i = from; i < rows.size(); ++i) ASSERT_EQ(rows[i].state, PHYSICS_STATE_PHYSICS_GROUND) << rows[i].step;
}

INSTANTIATE_TEST_SUITE_P(StickOver, BoardSteer, ::testing::Values(1.0f, -1.0f));

// The open plane along a heading: the board placed on the ground facing (dx, dz) at (x, z), with
// 55 m or more clear ahead of it.
struct Heading2D {
    const char* name;
    float x, z;    // the start on the skate test level's plane
    float dx, dz;  // the heading
};
const Heading2D kHeadings[] = {
    {"PlusZ", 20.0f, -28.0f, 0.0f, 1.0f},     {"MinusZ", 20.0f, 28.0f, 0.0f, -1.0f},
    {"MinusX", 28.0f, 20.0f, -1.0f, 0.0f},    {"PlusX", -28.0f, 20.0f, 1.0f, 0.0f},
    {"PlusXPlusZ", 6.0f, -28.0f, 1.0f, 1.0f}, {"MinusXPlusZ", 28.0f, -28.0f, -1.0f, 1.0f},
};
std::string HeadingName(const ::testing::TestParamInfo<Heading2D>& i) { return i.param.name; }

class BoardAlong : public BoardRide, public ::testing::WithParamInterface<Heading2D> {
protected:
    // Placed and settled; false when the level refused the start.
    bool StartAlong() {
        const Heading2D& c = GetParam();
        const float l = std::sqrt(c.dx * c.dx + c.dz * c.dz);
        const Vec3 z(c.dx / l, 0.0f, c.dz / l);
        const Mat placement(Vec3(z.z, 0.0f, -z.x), Vec3(0.0f, 1.0f, 0.0f), z, Vec3(c.x, 0.0f, c.z));
        placed = std::atan2(z.x, z.z);
        return Start(&placement);
    }
    // The most the deck turned from `heading` over n steps of the intent, and the row it was at.
    float MostTurned(float heading, const Intent& intent, int n, size_t* at) {
        float most = 0.0f;
        for (int i = 0; i < n; ++i) {
            Ride(intent);
            if (TurnedSince(heading) > most) most = TurnedSince(heading), *at = rows.size() - 1;
        }
        return most;
    }
    float placed = 0.0f;
};

// A skater standing on the board with the stick centred and no push stays as it was put: ten
// seconds standing turn it less than a degree from the heading it was placed on, whichever way
// it faces.
using BoardStanding = BoardAlong;

TEST_P(BoardStanding, TenSecondsStandingStillKeepTheHeading) {
    ASSERT_TRUE(StartAlong());
    size_t at = 0;
    const float most = MostTurned(placed, {kRoll}, 600, &at);
    EXPECT_LT(most * 180.0f / kPi, 1.0f) << "turned " << most * 180.0f / kPi << " degrees by step " << rows[at].step;
    EXPECT_LT(rows.back().speed, 0.1f) << "standing";
    for (const Row& r : rows) ASSERT_EQ(r.state, PHYSICS_STATE_PHYSICS_GROUND) << r.step;
}

INSTANTIATE_TEST_SUITE_P(Headings, BoardStanding, ::testing::ValuesIn(kHeadings), HeadingName);

// A push from rest with the stick centred rides straight: five seconds of pushing along each
// heading keep the deck within two degrees of where it was placed, however fast it goes.
using BoardStraightPush = BoardAlong;

TEST_P(BoardStraightPush, APushFromRestKeepsItsLineForFiveSeconds) {
    ASSERT_TRUE(StartAlong());
    size_t at = 0;
    const float most = MostTurned(placed, {kPush}, 300, &at);
    EXPECT_LT(most * 180.0f / kPi, 2.0f) << "turned " << most * 180.0f / kPi << " degrees by step " << rows[at].step;
    EXPECT_GT(rows.back().speed, 3.0f) << "pushed";
    for (const Row& r : rows) ASSERT_EQ(r.state, PHYSICS_STATE_PHYSICS_GROUND) << r.step;
}

INSTANTIATE_TEST_SUITE_P(Headings, BoardStraightPush, ::testing::ValuesIn(kHeadings), HeadingName);

// B held through an ollie: once back on the wheels the held button pushes again within half a
// second, without a new press, and the board gains speed from it.
TEST_F(BoardRide, APushHeldThroughALandingPushesAgainWithinHalfASecond) {
    ASSERT_TRUE(StartOnTheOpenPlane());
    Ride({kPush}, 90);
    Ride({kOllie, 0.0f, true});
    bool air = false;
    for (int i = 0; i < 120; ++i) {
        Ride({kPush});
        air = air || IsAirState(rows.back().state);
        if (air && rows.back().state == PHYSICS_STATE_PHYSICS_GROUND) break;
    }
    ASSERT_TRUE(air) << "the ollie leaves the ground";
    ASSERT_EQ(rows.back().state, PHYSICS_STATE_PHYSICS_GROUND) << "and lands";
    const size_t landing = rows.size() - 1;
    Ride({kPush}, 90);
    size_t push = landing;
    while (push < rows.size() && !pushed[push]) ++push;
    ASSERT_LT(push, rows.size()) << "never pushed after the landing at step " << rows[landing].step;
    EXPECT_LE(push - landing, 30u) << "pushed at step " << rows[push].step << ", landed at " << rows[landing].step;
    const float after = rows[landing + 1].speed;
    float most = 0.0f;
    for (size_t i = landing + 1; i < rows.size(); ++i) most = std::max(most, rows[i].speed);
    EXPECT_GT(most, after + 0.3f) << "the push adds speed";
}

// An ollie on the flat from a run-up at several speeds: the wheels meet the ground again with the
// board still rolling. The fall's speed goes into the ground, but along the ground the board keeps
// most of what it flew with: a quarter of a second after the landing it rolls at 85 % or more of
// its speed over the ground just before the wheels touched. The trace's speed is the deck's whole
// speed, fall included; this measures the deck's velocity in the ground plane.
struct FlatLanding {
    float runUp;  // m/s pushed to before the ollie
};

class BoardLanding : public BoardRide, public ::testing::WithParamInterface<FlatLanding> {
protected:
    float Along() const {
        const Vec3 v = Out().mSkateboardMotion->mDeckVelocity;
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
};

TEST_P(BoardLanding, AnOllieLandedOnTheFlatRollsAwayWithMostOfItsSpeedAlongTheGround) {
    ASSERT_TRUE(StartOnTheOpenPlane());
    PushTo(GetParam().runUp);
    ASSERT_GE(rows.back().speed, GetParam().runUp);
    Ride({kRoll}, 20);  // the push's last stroke over
    Ride({kOllie});
    std::vector<float> along;  // by step from the ollie on
    bool air = false;
    size_t land = 0;
    for (int i = 0; i < 150 && land == 0; ++i) {
        Ride({kRoll});
        along.push_back(Along());
        air = air || IsAirState(rows.back().state);
        if (air && rows.back().wheels > 0) land = along.size() - 1;
    }
    ASSERT_TRUE(air) << "the ollie leaves the ground";
    ASSERT_GT(land, 0u) << "and touches down";
    const float flying = along[land - 1];
    const size_t touched = rows.size() - 1;
    Ride({kRoll}, 15);
    for (size_t i = touched; i < rows.size(); ++i)
        ASSERT_NE(rows[i].state, PHYSICS_STATE_WIPEOUT_GROUND) << "wiped out at step " << rows[i].step;
    ASSERT_EQ(rows.back().state, PHYSICS_STATE_PHYSICS_GROUND) << "rolling again";
    EXPECT_GE(Along(), 0.85f * flying) << "flew at " << flying << " m/s over the ground, touched down at step "
                                       << rows[touched].step;
}

INSTANTIATE_TEST_SUITE_P(RunUps, BoardLanding, ::testing::Values(FlatLanding{2.5f}, FlatLanding{3.5f}, FlatLanding{5.0f}));

// The demo's board asks for no wheel drives: the skater's ragdoll and the board's trucks and hook
// take 49 of the world's 50 drives, so the four wheel drives it could ask for have no room (the
// controller would say so and build the board without them). The board it builds rides on its
// wheels.
TEST_F(BoardRide, TheBoardAsksOnlyForTheDrivesTheWorldHolds) {
    const SkaterPhysicsNeeds need = PhysicalPlayerHiLOD::Needs();
    const SkateboardTuning asked = SkateboardTuningFromAttributes();
    const uint32_t drives = need.drives + (asked.mWheels.mUseWheelDrives ? need.wheelDrives : 0);
    EXPECT_LE(drives, Qe::Physics::SimulationManager::GetMaxDrives()) << "wheel drives asked for: " << asked.mWheels.mUseWheelDrives;
    ASSERT_TRUE(StartOnTheOpenPlane());
    EXPECT_FALSE(Controller()->GetSkateboard()->GetTuning().mWheels.mUseWheelDrives);
    Ride({kPush}, 60);
    EXPECT_GT(rows.back().speed, 2.0f);
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

namespace park = corvalo::tools::level;

bool IsGrindState(ePhysicsState s) { return s >= PHYSICS_STATE_GRIND_BOARDSLIDE && s <= PHYSICS_STATE_GRIND_BACKSLASH; }
bool IsWipeoutState(ePhysicsState s) { return s == PHYSICS_STATE_WIPEOUT_GROUND; }

// The park's pieces, each ridden from a run-up in its lane towards -x, as a player comes to it
// from the spawn's side of the park. Each row also keeps the motion graph's state.
class ParkRide : public SkaterRide {
protected:
    std::vector<uint8_t> LevelArena() const override { return park::SkateParkWorldArena(uint32_t(kLevelArena)); }
    bool StartInLane(float z, float x = 4.0f, float y = 0.0f) {
        const Mat placement(Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), Vec3(x, y, z));
        return Start(&placement, 4096);
    }
    const Row& Ride(const Intent& intent = {}) {
        const Row& r = Step(intent);
        const Vyk::Skater::SkaterMotionGraph* graph = Actor()->GetMotionGraph();
        const auto* c = graph ? graph->GetController() : nullptr;
        const auto* state = c ? c->GetCurrentState() : nullptr;
        motion.push_back(state ? state->GetName() : "");
        const Vec3 v = Out().mSkateboardMotion->mDeckVelocity;
        along.push_back(std::sqrt(v.x * v.x + v.z * v.z));
        return r;
    }
    // Pushing until the deck passes `x` (at most 15 s).
    void PushTo(float x) {
        for (int i = 0; i < 900 && Deck().wAxis.x > x; ++i) Ride({kPush});
    }
    void Print() const override {
        printf("step state deck(x y z) speed wheels motion\n");
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& w = rows[i];
            printf("%4d %3d (%6.2f %5.2f %6.2f) %5.2f %d %s\n", w.step, int(w.state), w.deck.x, w.deck.y, w.deck.z, w.speed,
                   w.wheels, i < motion.size() ? motion[i].c_str() : "");
        }
        std::fflush(stdout);
    }
    std::vector<std::string> motion;  // by row, from StartInLane on
    std::vector<float> along;         // by row, from StartInLane on: the deck's speed over the ground
};

// The first row at or after `from` whose deck has passed `x` going -x; rows.size() for none.
size_t RowPast(const std::vector<Row>& rows, size_t from, float x) {
    while (from < rows.size() && rows[from].deck.x > x) ++from;
    return from;
}

// After an ollie at row `pop`: airborne within 8 steps, then back on the ground on four wheels
// within 4 steps of touching down, upright, with no wipeout on the way. The landing row.
size_t ExpectAFourWheelLanding(const std::vector<Row>& rows, size_t pop) {
    size_t air = pop;
    while (air < rows.size() && air <= pop + 8 && !IsAirState(rows[air].state)) ++air;
    EXPECT_LE(air, pop + 8) << "airborne within 8 steps of the pop at step " << rows[pop].step;
    size_t land = air;
    while (land < rows.size() && rows[land].state != PHYSICS_STATE_PHYSICS_GROUND) ++land;
    EXPECT_LT(land, rows.size()) << "never landed";
    if (land >= rows.size()) return land;
    bool four = false;
    for (size_t i = land; i < rows.size() && i <= land + 4; ++i) four = four || rows[i].wheels == 4;
    EXPECT_TRUE(four) << "on four wheels within 4 steps of the landing at step " << rows[land].step;
    for (size_t i = pop; i < rows.size() && i <= land + 30; ++i) {
        EXPECT_FALSE(IsWipeoutState(rows[i].state)) << "wiped out at step " << rows[i].step;
        if (IsWipeoutState(rows[i].state)) break;
    }
    return land;
}

// The kicker's curved foot takes the board from the flat onto the slope without a knock: from
// the push cap the board loses less than 0.5 m/s over its first metre (the sharp corner of the
// old kicker took 2 m/s in 8 steps, the wheels catching on the edge where the ramp met the
// ground). It still rolls at 1.5 m/s or more 0.6 m before the lip, where the ollie takes it off
// the lip into the air and down past the kicker's back on four wheels.
TEST_F(ParkRide, TheKickersCurvedFootKeepsTheSpeedAndTheOllieLeavesItsLip) {
    ASSERT_TRUE(StartInLane(park::kParkLaneKickerZ));
    PushTo(park::kParkKickerFootX + 1.0f);
    EXPECT_GE(rows.back().speed, 5.3f) << "at the push cap";
    for (int i = 0; i < 300 && Deck().wAxis.x > park::kParkKickerLipX + 0.6f; ++i) Ride();
    const size_t before = RowPast(rows, 0, park::kParkKickerFootX + 0.5f);
    ASSERT_LT(before, rows.size());
    const size_t onFoot = RowPast(rows, before, park::kParkKickerFootX - 0.5f);
    ASSERT_LT(onFoot, rows.size()) << "never reached the foot";
    EXPECT_GT(rows[onFoot].speed, rows[before].speed - 0.5f) << "over the foot, step " << rows[onFoot].step;
    ASSERT_LE(Deck().wAxis.x, park::kParkKickerLipX + 0.6f) << "stalled on the slope";
    EXPECT_GE(rows.back().speed, 1.5f) << "rolling up to the lip";
    EXPECT_GT(rows.back().deck.y, park::kParkKickerHeight * 0.6f) << "on the slope";
    const size_t pop = rows.size();
    Ride({kOllie});
    for (int i = 0; i < 150; ++i) Ride();
    const size_t land = ExpectAFourWheelLanding(rows, pop);
    ASSERT_LT(land, rows.size());
    float peak = 0.0f;
    for (size_t i = pop; i < land; ++i) peak = std::max(peak, rows[i].deck.y);
    EXPECT_GT(peak, park::kParkKickerHeight + 0.3f) << "flew off the lip";
    EXPECT_LT(rows[land].deck.x, park::kParkKickerLipX - 0.5f) << "landed past the kicker's back";
    EXPECT_LT(rows[land].deck.y, 0.2f) << "on the ground";
    // Down from the height of the lip and more, the fall's speed goes into the ground; over the
    // ground the board rolls away a quarter of a second later with 85 % or more of its flight's.
    size_t touched = pop;
    while (touched < land && !(IsAirState(rows[touched].state) && rows[touched].wheels > 0)) ++touched;
    ASSERT_GT(touched, pop);
    ASSERT_LT(land + 15, along.size());
    EXPECT_GE(along[land + 15], 0.85f * along[touched - 1])
        << "flew at " << along[touched - 1] << " m/s over the ground, touched down at step " << rows[touched].step;
}

// The gap: an ollie off the launch ramp's lip clears the metre of open ground and lands on the
// landing's deck or slope, on four wheels.
TEST_F(ParkRide, TheGapIsClearedByAnOllieOffItsLipAndLandedOnFourWheels) {
    ASSERT_TRUE(StartInLane(park::kParkLaneGapZ));
    PushTo(-11.0f);
    for (int i = 0; i < 300 && Deck().wAxis.x > park::kParkGapLipX + 0.4f; ++i) Ride();
    ASSERT_LE(Deck().wAxis.x, park::kParkGapLipX + 0.4f) << "stalled on the launch ramp";
    const size_t pop = rows.size();
    Ride({kOllie});
    for (int i = 0; i < 150; ++i) Ride();
    const size_t land = ExpectAFourWheelLanding(rows, pop);
    ASSERT_LT(land, rows.size());
    EXPECT_LT(rows[land].deck.x, park::kParkGapLipX - 1.0f) << "past the gap";
    EXPECT_GT(rows[land].deck.x, park::kParkGapLandingEndX) << "on the landing";
    EXPECT_GT(rows[land].deck.y, 0.15f) << "on the landing, not in the gap";
}

// The manual pad: an ollie onto it, then "Manual" held across it: the motion graph manuals for
// at least a second with the board on the pad, and rides on off its end.
TEST_F(ParkRide, AManualHeldOnThePadManualsAcrossIt) {
    // 0.4 m to the lane's right: the 25 m from the start to the pad's far end, pushed and manualled,
    // drift the board about 0.7 m to its left.
    ASSERT_TRUE(StartInLane(park::kParkLanePadZ - 0.4f));
    PushTo(-11.0f);
    for (int i = 0; i < 300 && Deck().wAxis.x > park::kParkPadStartX + 2.4f; ++i) Ride();
    const size_t pop = rows.size();
    Ride({kOllie});
    bool air = false;
    for (int i = 0; i < 90 && !(air && rows.back().state == PHYSICS_STATE_PHYSICS_GROUND); ++i) {
        const Row& r = Ride();
        air = air || IsAirState(r.state);
    }
    ASSERT_LT(Deck().wAxis.x, park::kParkPadStartX) << "landed on the pad";
    EXPECT_GT(Deck().wAxis.y, park::kParkPadHeight + 0.03f) << "on the pad's top";
    for (int i = 0; i < 300 && Deck().wAxis.x > park::kParkPadEndX + 0.3f; ++i) Ride({kManual, 0.8f});
    for (int i = 0; i < 60; ++i) Ride();
    ExpectAFourWheelLanding(rows, pop);
    size_t manual = 0;
    for (size_t i = pop; i < rows.size(); ++i)
        manual += motion[i].find("Manual") != std::string::npos && rows[i].deck.x < park::kParkPadStartX &&
                  rows[i].deck.x > park::kParkPadEndX && rows[i].deck.y > park::kParkPadHeight + 0.03f;
    EXPECT_GE(manual, 60u) << "steps in a manual on the pad";
    for (size_t i = pop; i < rows.size(); ++i) ASSERT_FALSE(IsWipeoutState(rows[i].state)) << rows[i].step;
    EXPECT_LT(Deck().wAxis.x, park::kParkPadEndX) << "rode off its end";
}

// The stairs' bank from the ground: pushed all the way from the push cap, the board climbs the
// bank, rolls onto the platform on four wheels and pushes on along it towards the stairs. (Its
// convex crest costs more than the climb does: the contact solver loses about 0.2 m/s a step
// there, coasting too.)
TEST_F(ParkRide, TheStairsBankIsClimbedPushingFromTheGround) {
    ASSERT_TRUE(StartInLane(park::kParkLaneStairsZ));
    PushTo(park::kParkStairsEdgeX + 0.5f);
    const size_t foot = RowPast(rows, 0, -12.4f), top = RowPast(rows, 0, park::kParkStairsTopX - 0.3f);
    ASSERT_LT(top, rows.size()) << "stalled on the bank";
    ASSERT_LE(Deck().wAxis.x, park::kParkStairsEdgeX + 0.5f) << "stalled on the platform";
    EXPECT_GE(rows[foot].speed, 5.0f) << "at the push cap at the bank's foot";
    EXPECT_GT(rows[top].deck.y, park::kParkStairsHeight - 0.05f) << "on the platform";
    EXPECT_GE(rows[top].speed, 2.0f) << "rolling onto the platform";
    EXPECT_EQ(rows[top].wheels, 4) << "on its wheels, step " << rows[top].step;
    EXPECT_GT(rows.back().speed, rows[top].speed) << "pushing on along the platform";
    EXPECT_GT(rows.back().deck.y, park::kParkStairsHeight - 0.05f) << "still on the platform";
    for (size_t i = foot; i < rows.size(); ++i) ASSERT_FALSE(IsWipeoutState(rows[i].state)) << rows[i].step;
}

// The handrail: pushing along the stairs' platform, an ollie 1.3 m before the rail's top lands
// the 50-50 on it and holds it for 1.5 m or more down the stairs, on the rail's line, then off
// its end onto the ground past the last riser on four wheels.
TEST_F(ParkRide, TheHandrailIsGroundDownTheStairsAndLeftOntoFourWheels) {
    const auto& rail = park::kParkHandrail;
    ASSERT_TRUE(StartInLane(park::kParkLaneStairsZ, park::kParkStairsEdgeX + 2.3f, park::kParkStairsHeight));
    PushTo(rail[0][0] + 1.3f);
    const size_t pop = rows.size();
    Ride({kOllie});
    for (int i = 0; i < 200; ++i) Ride();
    size_t first = pop;
    while (first < rows.size() && rows[first].state != PHYSICS_STATE_GRIND_5050) ++first;
    ASSERT_LT(first, rows.size()) << "never in the 50-50";
    size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1].state == PHYSICS_STATE_GRIND_5050) ++last;
    const Vec3 along = rows[last].deck - rows[first].deck;
    EXPECT_GE(std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z), 1.5f) << "held along the handrail";
    const float drop = (rail[1][1] - rail[0][1]) / (rail[1][0] - rail[0][0]);
    for (size_t i = first; i <= last; ++i) {
        EXPECT_NEAR(rows[i].deck.z, rail[0][2], 0.1f) << "on the rail's line at step " << rows[i].step;
        const float top = rail[0][1] + drop * (rows[i].deck.x - rail[0][0]);
        EXPECT_NEAR(rows[i].deck.y, top, 0.1f) << "over the rail's top at step " << rows[i].step;
    }
    size_t land = last;
    while (land < rows.size() && rows[land].state != PHYSICS_STATE_PHYSICS_GROUND) ++land;
    ASSERT_LT(land, rows.size()) << "never back on the ground";
    EXPECT_LT(rows[land].deck.x, park::kParkStairsBottomX) << "past the last riser";
    EXPECT_LT(rows[land].deck.y, 0.2f) << "on the ground";
    bool four = false;
    for (size_t i = land; i < rows.size() && i <= land + 4; ++i) four = four || rows[i].wheels == 4;
    EXPECT_TRUE(four) << "on four wheels at step " << rows[land].step;
    for (size_t i = pop; i < rows.size(); ++i) ASSERT_FALSE(IsWipeoutState(rows[i].state)) << rows[i].step;
}

// The quarter pipe: ridden straight at it, the board rolls up its curve and back down out of it,
// rolling away from the wall on its wheels.
TEST_F(ParkRide, TheQuarterPipeIsRiddenUpAndBack) {
    constexpr float kLaneZ = -11.5f;  // between the kicker's and the gap's lanes, clear to the wall
    ASSERT_TRUE(StartInLane(kLaneZ));
    PushTo(-21.0f);
    for (int i = 0; i < 600; ++i) Ride();
    float peak = 0.0f, deepest = 0.0f;
    size_t top = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].deck.y > peak) peak = rows[i].deck.y, top = i;
        deepest = std::min(deepest, rows[i].deck.x);
        ASSERT_FALSE(IsWipeoutState(rows[i].state)) << rows[i].step;
    }
    EXPECT_GT(peak, 0.4f) << "up the curve";
    EXPECT_LT(deepest, park::kParkQuarterPipeFootX - 0.8f);
    const size_t out = top + 90;
    ASSERT_LT(out, rows.size());
    EXPECT_GT(rows[out].deck.x, park::kParkQuarterPipeFootX + 0.5f) << "back out of it 1.5 s after its top";
    EXPECT_GT(rows[out].deck.x, rows[out - 10].deck.x) << "rolling away from the wall";
    EXPECT_LT(rows[out].deck.y, 0.15f);
    EXPECT_EQ(rows[out].wheels, 4);
}

}  // namespace
}  // namespace simride

namespace simride {
namespace {

namespace level = corvalo::tools::level;

// The test level's kicker ridden up at a slant, off its side edge (x = +1) part way up its slope:
// the board is down off the edge within a second of reaching it, and it never lies upside down for
// long while the physics still rides it on the ground: turned over, the skater bails.
struct SideEdgeApproach {
    float degrees;  // heading from +z towards +x
    float startX;   // on z = -2
    int pushes;
};

class KickerSideEdge : public ParkRide, public ::testing::WithParamInterface<SideEdgeApproach> {};

TEST_P(KickerSideEdge, RiddenOffItTheBoardIsDownWithinASecondAndNeverLeftUpsideDown) {
    const SideEdgeApproach a = GetParam();
    const float h = a.degrees * kPi / 180.0f;
    const Vec3 along(std::sin(h), 0.0f, std::cos(h)), up(0.0f, 1.0f, 0.0f);
    const Mat placement(zt::math::fpu::Cross(up, along), up, along, Vec3(a.startX, 0.0f, -2.0f));
    ASSERT_TRUE(Start(&placement, 4096));
    for (int i = 0; i < a.pushes; ++i) Ride({kPush});
    for (int i = 0; i < 600; ++i) Ride();
    const float side = level::kSkateKickerHalfWidth;
    size_t edge = 0;
    while (edge < rows.size() && !(rows[edge].deck.x > side - 0.05f && rows[edge].deck.y > 0.2f)) ++edge;
    ASSERT_LT(edge, rows.size()) << "never reached the side edge up the slope";
    size_t down = edge;
    while (down < rows.size() && down <= edge + 60 && rows[down].deck.y > 0.15f) ++down;
    EXPECT_LE(down, edge + 60) << "still up on the edge a second after reaching it at step " << rows[edge].step;
    EXPECT_GT(rows[down].deck.x, side - 0.2f) << "off the side, not back down the slope";
    // Turned over, the fall starts within half a second (its clip hands the skater to the ragdoll).
    int over = 0;
    for (size_t i = edge; i < rows.size(); ++i) {
        over = rows[i].state == PHYSICS_STATE_PHYSICS_GROUND && rows[i].board.yAxis.y < 0.0f ? over + 1 : 0;
        ASSERT_LE(over, 30) << "upside down, riding on, at step " << rows[i].step;
    }
}

INSTANTIATE_TEST_SUITE_P(Slants, KickerSideEdge,
                         ::testing::Values(SideEdgeApproach{25.0f, -3.0f, 200}, SideEdgeApproach{30.0f, -4.0f, 200}));

// The demo level's bench ridden into head on, towards +z at its -z face: the knock stops the
// board (0.3 m/s or less from half a second on) or the skater bails; it never rolls the board
// back the way it came. From slow to the push cap's side of the range.
class BenchRide : public ParkRide, public ::testing::WithParamInterface<int> {
protected:
    std::vector<uint8_t> LevelArena() const override { return level::SkateDemoWorldArena(uint32_t(kLevelArena)); }
};

TEST_P(BenchRide, RiddenIntoTheBenchTheBoardStopsOrTheSkaterBails) {
    const float x = 0.5f * (level::kDemoBenchMinX + level::kDemoBenchMaxX);
    const Mat placement(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), Vec3(x, 0.0f, 4.0f));
    ASSERT_TRUE(Start(&placement, 4096));
    for (int i = 0; i < GetParam(); ++i) Ride({kPush});
    for (int i = 0; i < 300 && Deck().wAxis.z < level::kDemoBenchMinZ - 1.0f; ++i) Ride();
    const float into = rows.back().speed;
    EXPECT_GT(into, 1.5f) << "at speed a metre from the bench";
    for (int i = 0; i < 240; ++i) Ride();
    size_t knock = 0;
    float nearest = -1e9f;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].deck.z > nearest) nearest = rows[i].deck.z, knock = i;
    EXPECT_GT(nearest, level::kDemoBenchMinZ - 0.6f) << "reached the bench";
    bool bailed = false;
    for (size_t i = knock; i < rows.size(); ++i) bailed = bailed || IsWipeoutState(rows[i].state);
    if (bailed) return;
    for (size_t i = knock + 30; i < rows.size(); ++i)
        EXPECT_LE(rows[i].speed, 0.3f) << "from " << into << " m/s, rolling on at step " << rows[i].step;
    EXPECT_GT(rows.back().deck.z, nearest - 0.3f) << "rolled back from the bench";
}

INSTANTIATE_TEST_SUITE_P(Pushes, BenchRide, ::testing::Values(30, 40, 60, 90));

// The test level's rail, ridden towards +x: pushed up to it from 10 m back, the ollie 1.5 m before
// its start lands the 50-50, and the board keeps its speed through the step where its front truck
// runs past the rail's end: no step of the grind or the one after it loses more than a tenth. The
// ollie's air and the drop off the rail's end are each landed once.
TEST_F(ParkRide, TheRailsEndIsRiddenOffWithoutAKnock) {
    const Mat placement(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f),
                        Vec3(-level::kSkateRailHalfX - 9.0f, 0.0f, level::kSkateRailZ));
    ASSERT_TRUE(Start(&placement, 4096));
    for (int i = 0; i < 900 && Deck().wAxis.x < -level::kSkateRailHalfX - 4.0f; ++i) Ride({kPush});
    for (int i = 0; i < 300 && Deck().wAxis.x < -level::kSkateRailHalfX - 1.5f; ++i) Ride();
    const size_t pop = rows.size();
    Ride({kOllie});
    for (int i = 0; i < 300; ++i) Ride();
    size_t first = pop;
    while (first < rows.size() && rows[first].state != PHYSICS_STATE_GRIND_5050) ++first;
    ASSERT_LT(first, rows.size()) << "never in the 50-50";
    size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1].state == PHYSICS_STATE_GRIND_5050) ++last;
    EXPECT_GT(rows[last].deck.x, level::kSkateRailHalfX - 0.5f) << "held to the rail's end";
    // From the step after the engagement, which turns the landing's velocity onto the rail.
    size_t off = last + 1;
    while (off < rows.size() && IsGrindState(rows[off].state)) ++off;
    for (size_t i = first + 2; i <= off && i < rows.size(); ++i)
        EXPECT_GE(rows[i].speed, 0.9f * rows[i - 1].speed) << "at step " << rows[i].step << ", x " << rows[i].deck.x;
    for (size_t i = pop; i < rows.size(); ++i) ASSERT_FALSE(IsWipeoutState(rows[i].state)) << rows[i].step;
    // Each air (a run of air states) ends once, onto the rail or the ground, and is landed once.
    int airs = 0, landings = 0;
    for (size_t i = pop; i < rows.size(); ++i) {
        airs += IsAirState(rows[i].state) && !IsAirState(rows[i - 1].state);
        landings += rows[i].landings;
    }
    EXPECT_EQ(airs, 2) << "the ollie's and the drop off the rail's end";
    EXPECT_EQ(landings, airs) << "one landing per air";
    EXPECT_EQ(rows.back().state, PHYSICS_STATE_PHYSICS_GROUND);
}

}  // namespace
}  // namespace simride
