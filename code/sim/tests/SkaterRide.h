#pragma once
// A skater riding the skate test level through the real simulation: the level registered as any
// level is (the skater spawns on "freeskate_spawn_locator" with its board, ragdoll and controller
// over the demo disc's gameplay rig), one simulation step per tick of the console timer on the
// virtual clock, and a script of intents (push, turn, ollie, bail) in place of the pad. The
// actor's action and motion graphs, its animation and the animation record are the game's own,
// over the demo disc's graphs and clips. Each step leaves a row (state, deck, output fields, the
// challenge port's messages of that step) in one table.
//
//   class MyRide : public simride::SkaterRideTest {};
//   TEST_F(MyRide, X) { Start(); Do({simride::kPush}, 120); EXPECT_GT(rows.back().speed, 3.0f); }
//
// The test binary links tests/support/CountingNew.cpp: each step's host allocations are counted.
// The support itself allocates nothing in a step: the table reserves its rows in Start. The test
// binary defines CORVALO_DEMO_DISC, whose gameplay database and state graphs go on the test disc.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>


#include "code/sim/tests/RideSound.h"
#include "code/sim/tests/SimServices.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "dataman/DataMan.h"
#include "packages/vyk/assets/tests/TuningVaultTest.h"
#include "packages/vyk/scaffold/tests/TestApp.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physskater/PhysicalPlayerHiLOD.h"
#include "physskater/tests/OutputChecks.h"
#include "physskeleton/Skeleton.h"
#include "tools/scoring/TrickTable.h"
#include "physskeleton/SkeletonBody.h"
#include "scaffold/PauseMan.h"
#include "scaffold/SyncLog.h"
#include "scaffold/WiiExecutionMan.h"
#include "tests/support/CountingNew.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TestPlatform.h"
#include "platform/dvd/DiscHost.h"
#include "skater/SkaterIntents.h"
#include "vykactiongraph/IActionGraphInputListener.h"
#include "tools/level/SkateTestLevel.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"

namespace simride {

using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
using namespace Vyk::Physics;

constexpr float kStep = 1.0f / 60.0f;

// What the skater is asked to do this step.
enum IntentKind { kRoll, kPush, kTurn, kOllie, kBail, kManual };
struct Intent {
    IntentKind kind = kRoll;
    float value = 0.0f;    // the turn, or the manual's amount (below 0 on the nose)
    bool pushing = false;  // the push button held as well
};

// The player's side: the intents the input listener would give the action graph for a script of
// intents. A push is a new press on the first step of a run of pushes and held on the others
// (the button may be held along with any other intent), a turn the stick's, an ollie the
// gesture's step, a bail the pad's request. The actor's own animation does the rest: its graphs
// play the demo disc's clips, whose attribute events drive the physics.
class ScriptedRider : public Vyk::Skater::IActionGraphInputListener {
public:
    // Outside a step.
    void Set(const Intent& intent) {
        mFirstOfRun = Pushes(intent) && !Pushes(mIntent);
        mIntent = intent;
    }
    void Fill(Vyk::Intents& intents) override {
        using namespace Vyk::Skater;
        if (Pushes(mIntent)) {
            if (mFirstOfRun) intents[NewPushIntent] = 1.0f;
            intents[PushingIntent] = 1.0f;
        }
        switch (mIntent.kind) {
        case kRoll: break;
        case kPush: break;
        case kTurn: intents[TurnIntent] = mIntent.value; break;
        case kOllie: intents[Vyk::Intents::Name("Ollie")] = 1.0f; break;
        case kBail: intents[WipeOutRequestIntent] = 1.0f; break;
        case kManual: intents[Vyk::Intents::Name("Manual")] = mIntent.value; break;
        }
        ++mFills;
    }
    void Clear() override { mFirstOfRun = false; }
    void ReceiveInputEventMsg(const cMsgInputEvent&) override {}
    void ReceivePatternMsg(const cMsgInputPattern&) override {}
    void ReceivePatternHeldMsg(const cMsgInputPatternHeld&) override {}

    const Intent& Current() const { return mIntent; }
    int Fills() const { return mFills; }

private:
    static bool Pushes(const Intent& i) { return i.kind == kPush || i.pushing; }
    Intent mIntent{kRoll, 0.0f};
    bool mFirstOfRun = false;
    int mFills = 0;
};

// What the challenge port delivered, by the step it came in.
struct MessageRecorder {
    struct Got {
        int step;
        int32_t player;
    };
    void OnTeleportComplete(const cMsgSkaterTeleportComplete& m) { teleports.push_back({step, m.fPlayerID}); }
    void OnPushed(const cMsgSkaterPushed& m) { pushes.push_back({step, m.fPlayerID}); }
    void OnTrickComplete(const cMsgTrickComplete& m) { tricks.push_back({step, m.fPlayerID}); }
    void OnAirCompleted(const cMsgAirCompleted& m) {
        if (!m.fWipedout) landings.push_back({step, m.fPlayerID});
    }
    int Count(const std::vector<Got>& got, int at) const {
        int n = 0;
        for (const Got& g : got) n += g.step == at;
        return n;
    }
    int step = 0;
    std::vector<Got> teleports, pushes, tricks;
    std::vector<Got> landings;  // cMsgAirCompleted of an air that did not end in a wipeout
};

struct Row {
    int step;
    ePhysicsState state;
    Vec3 deck;
    Mat board;
    float speed, jumpHeight, trajTotalTime;
    eFilteredPhysicsState filtered;
    bool jumpLaunched;  // a state launched the board's jump (the output's state-triggered jump)
    bool justWipedOut, ragdoll, teleportFinished, resetHanded;
    Mat reset;     // the actor's teleport as the record handed it, when resetHanded
    int messages;  // cMsgSkaterTeleportComplete delivered in this step
    int pushes;    // cMsgSkaterPushed delivered in this step
    int tricks;    // cMsgTrickComplete delivered in this step
    int landings;  // cMsgAirCompleted of a landed air delivered in this step
    int wheels;    // wheels in contact
    bool wipingOut, justRespawned;  // the state section's wipeout flag; the audio's edge of its end
    bool physicsWantsWipeout;       // some wipeout check of the step asked for a fall
};

using controllertest::Finite;
using controllertest::Fnv;
using controllertest::OutputFinite;

// The output values a step's row reads, folded by component (no padding bytes).
inline uint32_t OutputDigest(const PhysOut& o) {
    uint32_t h = 2166136261u;
    const auto add = [&h](float f) { h = Fnv(&f, sizeof f) ^ (h * 16777619u); };
    const auto vec = [&add](const Vec3& v) { add(v.x), add(v.y), add(v.z); };
    const Mat& t = o.mSkateboardReckoning->mTransform;
    vec(t.xAxis), vec(t.yAxis), vec(t.zAxis), vec(t.wAxis);
    vec(o.mSkateboardReckoning->mDeckPosition), vec(o.mSkateboardMotion->mDeckVelocity);
    vec(o.mSkateboardMotion->mDeckAngularVelocity), add(o.mSkateboardMotion->mDeckSpeed);
    vec(o.mSystemReckoning->mCentreOfMass), vec(o.mSystemReckoning->mUpVector), add(o.mAir->mJumpHeight);
    add(o.mAir->mTrajTotalTime), vec(o.mSkeleton->mSkeletonHipsPos), add(float(o.mState->mPhysicsState));
    return h;
}

// One step of a ride as a determinism run prints it: "ride STEP DIGEST OUTPUT [MORE]", the
// level-3 digest of the controller, OutputDigest and what else a ride folds (0 when nothing).
struct StepPrint {
    int step;
    uint32_t digest, output, more = 0;
    bool operator==(const StepPrint&) const = default;
};
inline void PrintStep(const StepPrint& p) { std::printf("ride %d %08x %08x %08x\n", p.step, p.digest, p.output, p.more); }

// Runs `processes` fresh processes of this test binary at once, each with `variable` set and only
// the test `filter`, and reads the steps each printed.
inline std::vector<std::vector<StepPrint>> StepPrintsFromFreshProcesses(const char* variable, const char* filter,
                                                                        int processes) {
    std::vector<std::vector<StepPrint>> runs;
    for (const std::vector<std::string>& lines : corvalo::test::FreshProcessesLines(variable, filter, processes)) {
        runs.emplace_back();
        for (const std::string& line : lines) {
            StepPrint p{};
            if (std::sscanf(line.c_str(), "ride %d %x %x %x", &p.step, &p.digest, &p.output, &p.more) >= 3)
                runs.back().push_back(p);
        }
    }
    return runs;
}

// The demo vault's sources (the game's tuning), or "collection NAME default" with nothing in it for
// every class of the schema, so that every value reads 0.
inline std::string ReadText(const char* path) { return assets::test::TuningVaultTest::ReadText(path); }
inline std::string DemoVault() { return ReadText(CORVALO_DEMO_VAULT_SOURCE); }
inline std::string EmptyVault() { return assets::test::TuningVaultTest::EmptyCollections(); }
// The demo vault with the trick table's tricks, which the score module names the tricks from.
inline std::string DemoVaultWithTricks(const char* trickTable) {
    std::vector<corvalo::tools::scoring::TrickRow> tricks;
    std::string error;
    if (!corvalo::tools::scoring::ParseTrickTable(ReadText(trickTable), tricks, error)) {
        ADD_FAILURE() << error;
        return DemoVault();
    }
    return DemoVault() + corvalo::tools::scoring::TrickSources(tricks);
}

class SkaterRideTest : public assets::test::TuningVaultTest {
public:
    static constexpr uint64_t kLevelArena = 0x9010;
    static constexpr int kSettleSteps = 60;  // past the 45 steps a teleport pins the board

protected:
    // The tuning the world and the skater read; the demo vault unless a test says otherwise.
    virtual std::string Vault() const { return DemoVault(); }
    virtual const char* VaultFolder() const { return "ride/demo/data/db/"; }

    void SetUp() override {
        TuningVaultTest::SetUp();
        Load(Vault(), VaultFolder());
        PutTheDemoAnimationOnTheDisc();
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
        dataMan = simtest::BringUpSimulationServices();
        simulation.Init(dataMan, &playback, kStep, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        app.mExecutionMan = &em;
        em.Init(60);
        Vyk::Challenge::cChallengeEventBroadcaster& port = simulation.GetChallenges()->EventBroadcaster;
        teleportHandle.Set(port.AddHandler(&messages, &MessageRecorder::OnTeleportComplete, 0));
        pushHandle.Set(port.AddHandler(&messages, &MessageRecorder::OnPushed, 0));
        trickHandle.Set(port.AddHandler(&messages, &MessageRecorder::OnTrickComplete, 0));
        airHandle.Set(port.AddHandler(&messages, &MessageRecorder::OnAirCompleted, 0));
    }
    // The demo disc's gameplay database, state graphs, camera graph and shake beside the vault.
    static void PutTheDemoAnimationOnTheDisc() {
        const std::filesystem::path demo = std::filesystem::path(CORVALO_DEMO_DISC) / "data";
        corvalo::test::CopyHostFilesToDisc(demo / "anim", "vaultdisc/data/anim");
        corvalo::test::CopyHostFilesToDisc(demo / "state", "vaultdisc/data/state");
        corvalo::test::CopyHostFilesToDisc(demo / "state" / "tricks", "vaultdisc/data/state/tricks");
        corvalo::test::CopyHostFilesToDisc(demo / "script" / "camera", "vaultdisc/data/script/camera");
        corvalo::test::CopyHostFilesToDisc(demo / "camera", "vaultdisc/data/camera");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());  // the file table
    }
    void TearDown() override {
        sound = nullptr;
        rideSound.reset();
        teleportHandle.Release();
        pushHandle.Release();
        trickHandle.Release();
        airHandle.Release();
        simulation.Purge();
        em.PurgeTimerThread();
        app.mExecutionMan = nullptr;
        delete dataMan;
        Zadivo::DataBaseManager::Destroy();
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        TuningVaultTest::TearDown();
        if (::testing::Test::HasFailure()) Print();
    }

    // The level ridden: the skate test level, unless a ride names another.
    virtual std::vector<uint8_t> LevelArena() const {
        return corvalo::tools::level::SkateTestWorldArena(uint32_t(kLevelArena));
    }
    // Registers the level; the skater spawns in that step, standing on its wheels over the
    // locator. False when no skater with its controller came.
    bool Spawn(size_t rowsExpected = 2048) {
        rows.reserve(rowsExpected);
        messages.teleports.reserve(64);
        messages.pushes.reserve(256);
        messages.tricks.reserve(64);
        messages.landings.reserve(64);
        const std::vector<uint8_t> file = LevelArena();
        if (file.empty() || !LoadArena(kLevelArena, file)) return false;
        cMsgAssetSimRegArena registration(kLevelArena);
        sim.Post(registration);
        WaitTicks(1);
        simulation.Simulate(kStep);
        if (Actor()) Actor()->SetInputListener(&rider);
        return Actor() != nullptr && Controller() != nullptr;
    }

    // Spawns the skater, then teleports it where it stands (or onto `placement`, a transform on
    // the ground) and leaves it until the teleport's pinning is over, so every ride starts from
    // the same settled board. False when no skater with its controller came.
    bool Start(const Mat* placement = nullptr, size_t rowsExpected = 2048) {
        if (!Spawn(rowsExpected)) return false;
        const Mat onWheels = placement ? PhysicalPlayerHiLOD::OnWheels(*placement) : Actor()->GetTransform();
        Actor()->Teleport(onWheels);
        for (int i = 0; i < kSettleSteps; ++i) {
            WaitTicks(1);
            simulation.Simulate(kStep);
        }
        messages.teleports.clear();
        messages.pushes.clear();
        return Actor() != nullptr && Controller() != nullptr;
    }

    void WaitTicks(int n) {
        const int32_t target = app.timerTicks.GetValue() + n;
        while (app.timerTicks.GetValue() < target) em.Wait();
    }

    // One simulation step on the next timer tick with the intent in place; its row.
    const Row& Step(const Intent& intent = {}) {
        rider.Set(intent);
        messages.step = ++steps;
        WaitTicks(1);
        const uint64_t before = corvalo::test::HostAllocations();
        simulation.Simulate(kStep);
        stepAllocations = corvalo::test::HostAllocations() - before;
        rows.push_back(MakeRow());
        if (sound) Hear();
        return rows.back();
    }
    // With the ride's sound heard (HearTheRide): a sound frame on every second step, as the game's
    // sound runs at 30 Hz, the listener 2 m above the board; the samples played by each step's end.
    void Hear() {
        if (steps % 2 == 0) {
            Mat camera = Deck();
            camera.wAxis.y += 2.0f;
            sound->Hear(camera, steps);
        }
        played.push_back(sound->Played());
    }
    // The ride's sound from the next step on: the engine and the audio system in game play.
    bool HearTheRide() {
        rideSound = std::make_unique<RideSound>();
        if (!rideSound->Start(dataMan)) return false;
        sound = rideSound.get();
        playedFrom = rows.size();
        played.clear();
        played.reserve(rows.capacity());
        rideSound->frames.reserve(rows.capacity() / 2 + 1);
        return true;
    }
    // The samples played by the end of row `row`'s step (heard rows only).
    size_t PlayedBy(size_t row) const { return played[row - playedFrom]; }
    void Do(const Intent& intent, int n) {
        for (int i = 0; i < n; ++i) Step(intent);
    }

    Vyk::Actor* Actor() const { return simulation.GetSkaterManager()->GetActor(0); }
    PhysicalPlayerHiLOD* Controller() const {
        Vyk::Actor* actor = Actor();
        return actor ? dynamic_cast<PhysicalPlayerHiLOD*>(actor->GetPhysical()) : nullptr;
    }
    const PhysOut& Out() const { return *Controller()->GetPhysOut(); }
    Mat Deck() const { return Out().mSkateboardReckoning->mTransform; }
    uint32_t Digest(Vyk::SyncLevel level = Vyk::SL_High) const {
        Vyk::SyncLog log(level, Vyk::SS_Entity, Fnv);
        Controller()->GetSyncLog(log);
        return log.GetCRC();
    }

    // The ride's table, when a test failed; a ride that keeps its own table prints that instead.
    // Flushed at once: a run cut short later keeps it.
    virtual void Print() const {
        PrintRows();
        std::fflush(stdout);
    }
    void PrintRows() const {
        printf("step state deck(x y z) speed jumpHeight trajTotal filtered jump wiped ragdoll teleported reset msgs pushes\n");
        for (const Row& w : rows)
            printf("%4d %3d (%6.2f %5.2f %6.2f) %5.2f %5.2f %5.2f %d %d %d %d %d %d %d %d\n", w.step, int(w.state), w.deck.x,
                   w.deck.y, w.deck.z, w.speed, w.jumpHeight, w.trajTotalTime, int(w.filtered), w.jumpLaunched,
                   w.justWipedOut, w.ragdoll, w.teleportFinished, w.resetHanded, w.messages, w.pushes);
    }

    Row MakeRow() const {
        const PhysOut& o = Out();
        const PhysicalPlayerHiLOD& c = *Controller();
        const AnimOutPhysIn& handed = *Actor()->GetAnimOutPhysIn();
        const SkeletonBody* body = c.GetSkeleton() ? c.GetSkeleton()->GetSkeletonBody() : nullptr;
        return {steps,
                o.mState->mPhysicsState,
                o.mSkateboardReckoning->mDeckPosition,
                o.mSkateboardReckoning->mTransform,
                o.mSkateboardMotion->mDeckSpeed,
                o.mAir->mJumpHeight,
                o.mAir->mTrajTotalTime,
                o.mFiltered->mFilteredPhysicsState,
                o.mAir->mStateTriggeredJump,
                o.mAudio->mJustWipedOut,
                body && body->IsRagdoll(),
                o.mState->mIsTeleportFinished,
                handed.mExternalPlayerResetActive,
                handed.mExternalPlayerReset.mTransform,
                messages.Count(messages.teleports, steps),
                messages.Count(messages.pushes, steps),
                messages.Count(messages.tricks, steps),
                messages.Count(messages.landings, steps),
                o.mCollision->mNumWheelsInContact,
                o.mState->mIsWipingOut,
                o.mAudio->mJustRespawned,
                o.mState->mPhysicsRequestsWipeout};
    }

    corvalo::test::TestApp app;  // the application the simulation finds the timer through
    WiiExecutionMan em;
    DataSystem::DataMan* dataMan = nullptr;
    Zadivo::PlaybackDataManager playback;  // the simulation's animation start-up fills it
    Vyk::Simulation simulation;
    ScriptedRider rider;
    MessageRecorder messages;
    Postrel::SmartHandle teleportHandle, pushHandle, trickHandle, airHandle;
    std::vector<Row> rows;
    int steps = 0;
    uint64_t stepAllocations = 0;  // host allocations inside the last step
    std::unique_ptr<RideSound> rideSound;
    RideSound* sound = nullptr;  // while the ride is heard
    std::vector<size_t> played;  // by row from playedFrom: samples played by the row's step's end
    size_t playedFrom = 0;
};

}  // namespace simride
