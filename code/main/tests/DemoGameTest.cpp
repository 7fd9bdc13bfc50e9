// The whole game on the demo disc: the front end starts a game (LoadModule(true)), the game module
// loads the disc's level and skater, plays ten seconds (600 steps, a short slow motion among
// them), and LoadModule(false) takes it back to the front end, with every asset it loaded
// released again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assman/AssetID.h"
#include "assman/AssetRegistry.h"
#include "assman/AssetStreamer.h"
#include "code/assets/GameAssetManager.h"
#include "code/entity/ActionGraphInputListener.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "code/ui/PlayerUI.h"
#include "code/input/GestureRecognizer.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/VykAppMan.h"
#include "code/main/tests/BootScreenSupport.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/NISManager.h"
#include "code/sim/SessionMarker.h"
#include "code/sim/Simulation.h"
#include "code/sim/SkaterTrace.h"
#include "code/sim/tests/StepCalls.h"
#include "code/sim/world/SimWorld.h"
#include "physlowlevel/Jungle.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "AttribSys/runtime/Key.h"
#include "Zadivo/PlaybackData.h"
#include "code/be/cac/CACAnimator.h"
#include "code/recipes/RecipeFactory.h"
#include "eventsys/Postrel.h"
#include "thread/Thread.h"
#include "vykcac/CACCharacter.h"
#include "vykcac/CACPartDB.h"
#include "vykcac/CACRecord.h"
#include "vykcac/CACSelector.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSTime.h"
#include "platform/pad/PadHost.h"
#include "platform/vi/VI.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/RibbonAssetHelper.h"
#include "scaffold/WiiExecutionMan.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/HostFiles.h"
#include "tools/gesture/GestureTool.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrender/FontManager.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"

namespace {

using dizov::SingletonHolder;

// The demo disc's level files, as the game names them.
const char* const kTextureArenas[] = {"data\\content\\textures\\common.rg2",
                                      "data\\content\\textures\\DIST_corvalo_London.rg2"};
const char* const kCollections[] = {"DIST_corvalo_London_pres_world", "DIST_corvalo_London_sim_world"};

// The game asset manager's counts: held while the game plays, zero once it is gone.
struct Counts {
    size_t registered = 0;
    int32_t textureArenaRefs[2] = {};
    uint32_t collectionCounts[2] = {};
    uint32_t loading = 0, unloading = 0;
};

// What the game held while it played.
struct Playing {
    bool taken = false;
    bool levelFailed = true, characterFailed = true;
    Counts counts;
    uint32_t ribbons = 0, ribbonsLoaded = 0;
    int32_t spriteTextures = 0;
    float gravityY = 0.0f;  // the physics world's, from the vault's physics "default"
    uint32_t staticAssemblies = 0;
    bool skaterSpawned = false;
    // The career InitApp loaded: records of the disc's tables, completed from the vault.
    int32_t careerRecords = -1, tutorialRecords = -1, contestType = -1;
    bool contestKeyed = false, rewardDefault = false;
    float pushBeginMax = 0.0f;  // of the shared animation data, measured from "Skater"
    Util::FastString<36> recoverOnFront;
    // A teleport message off the origin, through the player UI: where it asked, where the skater was after.
    bool playerUI = false;  // the game's reset made the player's UI
    bool teleported = false;
    float teleportTo[3] = {}, positionAfter[3] = {};
};

// The fonts stay loaded from boot to shutdown: their texture arenas and textures are not the game's.
uint32_t FontRegistrations(cGameAssetManager& assets) {
    uint32_t n = 0;
    Vyk::Render::cFontManager* fonts = SingletonHolder<Vyk::Render::cFontManager>::Get();
    for (int32_t slot = 0; fonts && slot < Vyk::Render::cFontManager::kNumFonts; ++slot) {
        if (!fonts->IsLoaded(slot)) continue;
        const char* name = Vyk::Render::cFontManager::m_fileMapping[slot].fileName;
        n += assets.GetRegistry()->GetAsset(fonts->GetFont(slot)->GetArenaID()) ? 1 : 0;
        n += assets.GetRegistry()->GetAsset(assman::cAssetID((std::string(name) + ".Texture").c_str())) ? 1 : 0;
    }
    return n;
}

Counts ReadCounts(cGameAssetManager& assets) {
    Counts c;
    c.registered = assets.GetRegistry()->Count() - FontRegistrations(assets);
    for (int i = 0; i < 2; ++i) {
        c.textureArenaRefs[i] = assets.GetAssetInfoRefCount(assman::FilenameToAssetID(kTextureArenas[i]));
        c.collectionCounts[i] = assets.GetAssetStreamer()->GetCollectionLoadedCount(assman::cAssetID(kCollections[i]));
    }
    c.loading = assets.GetNumCollectionsLoading();
    c.unloading = assets.GetNumCollectionsUnloading();
    return c;
}

// Held: something registered, both texture arenas and both collections taken; else all zero.
void ExpectCounts(const Counts& c, bool held) {
    SCOPED_TRACE(held ? "while playing" : "after the game");
    EXPECT_EQ(c.registered > 0, held) << c.registered;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.textureArenaRefs[i] > 0, held) << kTextureArenas[i] << " " << c.textureArenaRefs[i];
        EXPECT_EQ(c.collectionCounts[i] > 0, held) << kCollections[i] << " " << c.collectionCounts[i];
    }
    EXPECT_EQ(c.loading, 0u);
    EXPECT_EQ(c.unloading, 0u);
}

struct RunLog {
    Vyk::VykAppMan* app = nullptr;
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<OSTime> steps, firstHalves;
    std::vector<std::vector<std::string>> stepCalls;  // the main thread's step calls, step by step
    std::vector<int32_t> timerHz;                      // the timer's rate at each step
    int gainFocus = 0;
    bool inChallengeGameInit = false;  // the challenge system's GameInit also updates the open challenges
    int secondFrontEndUpdates = 0;
    bool leaveRequested = false;
    Playing playing;
};
RunLog* sRun = nullptr;
constexpr int kStepsBeforeLeaving = 600;
constexpr int kStepLookedAt = 60;  // the ribbons load after the game's first update
constexpr int kSlowMotionStep = 300;  // asks for 1/30 s steps for three ticks
constexpr int kTeleportStep = 120;     // a teleport two metres along x and z from where the skater is
constexpr int kTeleportLookedAt = 130;

using simtest::kActiveStep;
using simtest::kInactiveStep;

void LookAtTheGame(RunLog& r) {
    auto* game = dynamic_cast<Vyk::GameModule*>(r.app->mActiveModule);
    cGameAssetManager* assets = Vyk::GetGameAssetManager();
    if (!game || !assets) return;
    Playing& p = r.playing;
    p.taken = true;
    p.levelFailed = game->LevelLoadFailed();
    p.playerUI = dynamic_cast<Vyk::PlayerUI*>(game->GetGameUI()) != nullptr;
    p.characterFailed = game->CharacterLoadFailed();
    p.counts = ReadCounts(*assets);
    p.ribbons = gRibbonAssetHelper.GetNumAssets();
    for (uint32_t i = 0; i < p.ribbons; ++i) p.ribbonsLoaded += gRibbonAssetHelper.GetAsset(i).mLoaded ? 1 : 0;
    if (auto* sprites = SingletonHolder<Vyk::cSpriteManager>::Get()) p.spriteTextures = sprites->GetLoadedTextures();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::SimWorld* world = sim ? sim->GetSimWorld() : nullptr;
    if (world && world->GetImplementation() && world->GetImplementation()->GetJungle()) {
        p.gravityY = world->GetImplementation()->GetJungle()->mInitData.gravity.y;
        p.staticAssemblies = world->GetImplementation()->GetAssemblyCount();
    }
    p.skaterSpawned = world && world->GetActor() != nullptr;
    if (cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get()) {
        p.careerRecords = progression->HowManyChallenges();
        p.tutorialRecords = int32_t(progression->GetTutorialInfos().size());
        const int32_t contest = progression->FindIndex("demo_score_contest");
        if (contest >= 0) {
            const auto& record = *progression->GetChallengeInfos()[size_t(contest)].icw;
            p.contestType = record.mType;
            p.contestKeyed = uint64_t(record.mKey) == Attrib::StringToKey("demo_score_contest");
        }
    }
    if (auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>())
        p.rewardDefault = unlocks->IsUnlocked(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "board_demo_default");
    if (const Vyk::Skater::SkaterAnimShared* shared = Vyk::Skater::GetSkaterAnimShared()) {
        p.pushBeginMax = shared->GetRegularPushAttributes().mVel_b_max;
        p.recoverOnFront = shared->GetWipeoutRecoverAnim(1.3f, 0.0f);
    }
}

void RecordRun(const char* call) {
    RunLog& r = *sRun;
    const std::string name = call;
    const bool step = name == "Simulation::Simulate";
    // The timer and the broadcaster take locks of their own: never under the log's mutex.
    const int32_t hz = step && r.app->mExecutionMan ? r.app->mExecutionMan->GetTimerHz() : 0;
    std::unique_lock<std::mutex> lock(r.mutex);
    r.calls.push_back(name);
    if (step) {
        r.steps.push_back(OSGetTime());
        r.stepCalls.emplace_back();
        r.timerHz.push_back(hz);
    }
    if (!r.stepCalls.empty() && (std::find(kActiveStep.begin(), kActiveStep.end(), name) != kActiveStep.end() ||
                                 name == "Simulation::_ResetSimRate" || name == "DataMan::AllowSubmissions"))
        r.stepCalls.back().push_back(name);
    if (name == "Presentation::Presentation_Stage1") r.firstHalves.push_back(OSGetTime());
    // The front end's GainFocus updates the open challenges; so does the challenge system's GameInit, which is
    // not a gain of focus.
    if (name == "VykChallengeSystem::GameInit") r.inChallengeGameInit = true;
    if (name == "cProgressionManager::UpdateOpenChallenges") {
        if (r.inChallengeGameInit)
            r.inChallengeGameInit = false;
        else
            ++r.gainFocus;
    }
    if (name == "FrontEndManager::Update" && r.gainFocus == 2) ++r.secondFrontEndUpdates;
    if (step && int(r.steps.size()) == kStepLookedAt) LookAtTheGame(r);
    if (step && int(r.steps.size()) == kStepsBeforeLeaving && !r.leaveRequested) {
        r.leaveRequested = true;  // main thread: the front end's next update names the loading screen
        if (auto* fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get()) fe->RequestLoadingScreen(0, false);
    }
    const bool slowMotion = step && int(r.steps.size()) == kSlowMotionStep;
    const bool teleport = step && int(r.steps.size()) == kTeleportStep;
    const bool afterTeleport = step && int(r.steps.size()) == kTeleportLookedAt;
    lock.unlock();
    Vyk::Simulation* simulation = (teleport || afterTeleport) ? SingletonHolder<Vyk::Simulation>::Get() : nullptr;
    const Vyk::Actor* actor = simulation && simulation->GetSimWorld() ? simulation->GetSimWorld()->GetActor() : nullptr;
    if (teleport && actor) {
        Vyk::CommandMatrix where = actor->GetTransform();
        where.wAxis.x += 2.0f;
        where.wAxis.z += 2.0f;
        r.playing.teleported = true;
        r.playing.teleportTo[0] = where.wAxis.x, r.playing.teleportTo[1] = where.wAxis.y, r.playing.teleportTo[2] = where.wAxis.z;
        cMsgTeleport message(where);
        if (auto* sim = SingletonHolder<Vyk::SimThreadBroadcaster>::Get()) sim->Post(message);
    }
    if (afterTeleport && actor) {
        const Vyk::Actor::Vector3 at = actor->GetTransform().wAxis;
        r.playing.positionAfter[0] = at.x, r.playing.positionAfter[1] = at.y, r.playing.positionAfter[2] = at.z;
    }
    if (slowMotion)  // dispatched at the start of this very step
        if (auto* sim = SingletonHolder<Vyk::SimThreadBroadcaster>::Get()) {
            cMsgSetSimRate slow(1.0f / 30.0f, 3);
            sim->Post(slow);
        }
}

std::atomic<uint32_t> sRunRetraceLimit{0};
bool RunDone() {
    {
        std::lock_guard<std::mutex> lock(sRun->mutex);
        if (sRun->secondFrontEndUpdates >= 3) return true;
    }
    return VIGetRetraceCount() >= sRunRetraceLimit.load();
}

size_t Find(const std::vector<std::string>& names, const std::string& name) {
    return size_t(std::find(names.begin(), names.end(), name) - names.begin());
}

class DemoDisc : public boottest::BootScreen {
protected:
    // Runs the app, `trace` seeing each engine call, until `done` or `retraces` more retraces.
    void RunTraced(Vyk::CallTraceFunction trace, boot::StopCheck done, uint32_t retraces) {
        WiiExecutionMan exec;
        Vyk::SetCallTrace(trace);
        sRunRetraceLimit = VIGetRetraceCount() + retraces;
        boot::SetStopCheck(done);
        EXPECT_EQ(app.Run(&exec, 0, nullptr), 0);
        boot::SetStopCheck(nullptr);
        Vyk::SetCallTrace(nullptr);
    }
    void SetUp() override {
        boottest::UseDiscRoot(CORVALO_DEMO_DISC);
        BootScreen::SetUp();
    }
};

TEST_F(DemoDisc, TheFrontEndStartsAGameOnTheDiscsLevelThatPlaysAtSixtyStepsAndThirtyFramesAndReturns) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    Vyk::FE::FrontEndManager* frontEnd = SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(frontEnd, nullptr);
    frontEnd->RequestLoadingScreen(2, true);
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};

    RunLog log;
    log.app = &app;
    sRun = &log;
    RunTraced(&RecordRun, &RunDone, 3000);
    sRun = nullptr;
    ASSERT_GE(log.secondFrontEndUpdates, 3) << "the run ended on its retrace limit";

    const std::vector<std::string>& calls = log.calls;
    const size_t load = Find(calls, "GameModule::Load");
    const size_t purge = Find(calls, "GameModule::Purge");
    ASSERT_LT(load, calls.size());
    ASSERT_LT(purge, calls.size());
    EXPECT_LT(load, Find(calls, "Presentation::GainFocus"));
    EXPECT_GE(log.steps.size(), size_t(kStepsBeforeLeaving));
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.gameLevel, 10);

    // While it played: the disc's level whole, both texture arenas, both streams' collections,
    // the two ribbon files and the level's sprites.
    const Playing& p = log.playing;
    ASSERT_TRUE(p.taken) << "the game module was not the active module at step " << kStepLookedAt;
    EXPECT_FALSE(p.levelFailed);
    EXPECT_FALSE(p.characterFailed);
    ExpectCounts(p.counts, true);
    EXPECT_EQ(p.ribbons, 2u);
    EXPECT_EQ(p.ribbonsLoaded, 2u);
    EXPECT_EQ(p.spriteTextures, 1);
    EXPECT_FLOAT_EQ(p.gravityY, -9.8f);
    EXPECT_EQ(p.staticAssemblies, 16u) << "the plane, kicker, ledge, wall, rail, bench, the park's four walls and its six pieces";
    EXPECT_TRUE(p.skaterSpawned) << "player 0 at the freeskate spawn point";
    EXPECT_EQ(p.careerRecords, 21) << "the disc's career table (with the sign-up race, film and anywhere photo, the ten of the career's chapters, the three street contests and the sponsor's pick)";
    // The player UI turned the teleport into the skater manager's command: the skater stands there.
    EXPECT_TRUE(p.playerUI);
    ASSERT_TRUE(p.teleported);
    EXPECT_NEAR(p.positionAfter[0], p.teleportTo[0], 0.3f);
    EXPECT_NEAR(p.positionAfter[2], p.teleportTo[2], 0.3f);
    EXPECT_EQ(p.tutorialRecords, 2) << "the demo tutorial and the schoolyard's";
    EXPECT_EQ(p.contestType, 15) << "the vault's ChallengeType";
    EXPECT_TRUE(p.contestKeyed);
    EXPECT_TRUE(p.rewardDefault) << "the default package from the disc's vault";
    EXPECT_GT(p.pushBeginMax, 0.0f) << "the skater manager's Init measured the disc's push cycles";
    EXPECT_EQ(p.recoverOnFront, Util::FastString<36>("W_RECOVERY_ONFRONT_N_0_N"));

    // Back in the front end: nothing of the game left.
    EXPECT_EQ(SingletonHolder<Vyk::Simulation>::Get(), nullptr) << "purged";
    EXPECT_EQ(Vyk::SessionMarker::GetLiveCount(), 0);
    EXPECT_EQ(Vyk::IGameUI::GetLiveCount(), 0);
    EXPECT_EQ(gRibbonAssetHelper.GetNumAssets(), 0u);
    if (auto* sprites = SingletonHolder<Vyk::cSpriteManager>::Get()) {
        EXPECT_EQ(sprites->GetLoadedTextures(), 0);
    }
    cGameAssetManager* assets = Vyk::GetGameAssetManager();
    ASSERT_NE(assets, nullptr);
    ExpectCounts(ReadCounts(*assets), false);

    // The rates, from the first step to the last on the virtual clock.
    ASSERT_GE(log.steps.size(), 2u);
    ASSERT_GE(log.firstHalves.size(), 2u);
    const double seconds = double(log.steps.back() - log.steps.front()) / double(kOSTimerClock);
    const double stepsPerSecond = double(log.steps.size() - 1) / seconds;
    const double framesPerSecond =
        double(log.firstHalves.size() - 1) / (double(log.firstHalves.back() - log.firstHalves.front()) / double(kOSTimerClock));
    EXPECT_NEAR(stepsPerSecond, 60.0, 1.5);
    EXPECT_NEAR(framesPerSecond, 30.0, 1.0);

    // The application's initialisation numbered the disc's 247 tricks, and the global tuning binds
    // scoring's general collection.
    Vyk::Score::TrickDatabase* tricks = SingletonHolder<Vyk::Score::TrickDatabase>::Get();
    ASSERT_NE(tricks, nullptr);
    EXPECT_TRUE(tricks->IsConstructed());
    EXPECT_EQ(tricks->GetNumTricksInAttribulator(), 247u);
    const Vyk::Score::TrickScoringSettings kickflip("kickflip");
    EXPECT_EQ(kickflip.GetScorableID(), Vyk::Score::eScorableID_kickflip);
    EXPECT_EQ(kickflip.mBaseScore % 100, 0);
    Vyk::GlobalAttributeCollection* tuning = SingletonHolder<Vyk::GlobalAttributeCollection>::Get();
    ASSERT_NE(tuning, nullptr);
    ASSERT_NE(tuning->scoring2_general_default, nullptr);
    EXPECT_EQ(float(tuning->scoring2_general_default->LineTimerMaxPoints()), 2000.0f);
    EXPECT_EQ(float(tuning->scoring2_general_default->PointRateByBaseScore().y[7]), 1.0f);
    // The skater behaviours' windows and slope limit.
    ASSERT_NE(tuning->anim_motion_body_flip, nullptr);
    EXPECT_EQ(float(tuning->anim_motion_body_flip->body_flip_air_window()), 0.4f);
    EXPECT_EQ(float(tuning->anim_motion_body_flip->body_flip_gesture_window()), 0.25f);
    ASSERT_NE(tuning->anim_motion_pushing, nullptr);
    EXPECT_EQ(float(tuning->anim_motion_pushing->pushing_slope_limit()), 28.0f);
    // Every step ran the step's work in its order, recording once the level's skater stood at its
    // spawn point; at least 600 of them were active.
    std::vector<std::string> recording = kActiveStep;
    *std::find(recording.begin(), recording.end(), "DataMan::IgnoreSubmissions") = "DataMan::AllowSubmissions";
    size_t active = 0, recorded = 0, odd = 0;
    std::vector<std::string> firstOdd;
    for (const std::vector<std::string>& step : log.stepCalls) {
        if (step == kActiveStep || step == recording) ++active;
        if (step == recording) ++recorded;
        if (step != kActiveStep && step != recording && step != kInactiveStep && odd++ == 0) firstOdd = step;
    }
    EXPECT_GE(active, size_t(kStepsBeforeLeaving));
    EXPECT_GE(recorded, size_t(kStepsBeforeLeaving) - size_t(kStepLookedAt)) << "the skater spawned early";
    EXPECT_EQ(odd, 0u) << ::testing::PrintToString(firstOdd);

    // Slow motion: 29 Hz from the tick after the request, 60 again after the third active step
    // after it; the steps come at the timer's spacing.
    const size_t k = size_t(kSlowMotionStep - 1);
    ASSERT_GT(log.steps.size(), k + 10);
    auto spacing = [&](size_t i) { return double(log.steps[i + 1] - log.steps[i]) / double(kOSTimerClock); };
    EXPECT_EQ(log.timerHz[k], 60);
    EXPECT_EQ(log.timerHz[k + 2], 29);
    EXPECT_EQ(log.timerHz[k + 8], 60);
    size_t slow = 0;
    for (size_t i = k; i < k + 8; ++i) slow += std::abs(spacing(i) - 1.0 / 29.0) < 0.002 ? 1 : 0;
    EXPECT_GE(slow, 3u) << "three steps a twenty-ninth of a second apart";
    EXPECT_NEAR(spacing(k - 5), 1.0 / 60.0, 0.002);
    EXPECT_NEAR(spacing(k + 10), 1.0 / 60.0, 0.002);

    app.PurgeApp();
    app.PurgeBoot();
}

// The road a player takes, twice: the boot, the front end, its start request (the boot's save
// commands first), the level's load, 600 steps with the skater spawned and its listener on the
// game's input queue, back to the front end, a second start, and back again, with nothing of
// either game left: no actor, no registered asset, no collection.
struct RoadGame {
    bool looked = false;
    uint32_t skaters = 0;
    int32_t liveActors = 0;
    bool subscribed = false, eventReached = false;
    Counts counts;
    int32_t level = 0, mode = -1;
    uint64_t challenge = 1;
};
struct RoadLog {
    std::mutex mutex;
    int loads = 0, purges = 0, steps = 0, frontEndUpdatesBack = 0;
    bool leaveAsked = false, secondStartAsked = false;
    RoadGame games[2];
    Counts between;  // back in the front end after the first game
    std::vector<std::string> traced;  // the first game's skater trace
};
RoadLog* sRoad = nullptr;
constexpr int kRoadSteps[2] = {600, 120};

void LookAtTheRoad(RoadGame& g) {
    auto* game = Vyk::GameModule::sRunning;
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    cGameAssetManager* assets = Vyk::GetGameAssetManager();
    if (!game || !sim || !assets || !sim->GetSkaterManager()) return;
    g.looked = true;
    g.skaters = sim->GetSkaterManager()->GetCount();
    g.liveActors = Vyk::Actor::GetLiveCount();
    g.counts = ReadCounts(*assets);
    const Vyk::BE::GameInfo& info = Vyk::BE::GameBackEnd::sGameInfo;
    g.level = info.gameLevel;
    g.mode = int32_t(info.gameMode);
    g.challenge = info.challengeKey;
    if (Vyk::Actor* actor = sim->GetSkaterManager()->GetActor(0))
        if (Vyk::Skater::ActionGraphInputListener* listener = actor->GetOwnInputListener()) {
            g.subscribed = listener->IsInputSubscribed();
            // Posted now, dispatched before the next step, cleared by that step's intents.
            const uint32_t before = listener->GetNumEvents();
            cMsgInputEvent event(nullptr, Vyk::Input::eInputEvent(1), 0);
            game->GetInputBroadcaster().Post(event);
            game->GetInputBroadcaster().Dispatch();
            g.eventReached = listener->GetNumEvents() == before + 1;
        }
}

void RecordRoad(const char* call) {
    RoadLog& r = *sRoad;
    const std::string name = call;
    std::unique_lock<std::mutex> lock(r.mutex);
    if (name == "GameModule::Load") {
        ++r.loads;
        r.steps = 0;
        r.leaveAsked = false;
    } else if (name == "GameModule::Purge") {
        ++r.purges;
        r.frontEndUpdatesBack = 0;
    } else if (name == "Simulation::Simulate" && r.loads > 0 && r.loads <= 2) {
        RoadGame& g = r.games[r.loads - 1];
        ++r.steps;
        if (r.steps == 60) LookAtTheRoad(g);
        if (r.steps == 100 && r.loads == 1)  // delivered to the trace at the end of this step
            if (Vyk::Challenge::VykChallengeSystem* challenges = Vyk::Simulation::GetChallengeSystem()) {
                cMsgTrickComplete trick(Util::FastString<36>("ollie"), 0, 0, 0, 100, 0, 0, 0);
                challenges->EventBroadcaster.Post(trick);
            }
        if (r.steps == kRoadSteps[r.loads - 1] && !r.leaveAsked) {
            r.leaveAsked = true;
            lock.unlock();
            if (auto* fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get()) fe->RequestLoadingScreen(0, false);
        }
    } else if (name == "FrontEndManager::Update" && r.loads > 0 && r.purges == r.loads) {
        ++r.frontEndUpdatesBack;
        if (r.loads == 1 && r.frontEndUpdatesBack == 3 && !r.secondStartAsked) {
            r.secondStartAsked = true;
            if (cGameAssetManager* assets = Vyk::GetGameAssetManager()) r.between = ReadCounts(*assets);
            lock.unlock();
            // Within the manager's update, which makes the request at once: no boot saves again.
            if (auto* fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get()) fe->StartGame({10, 0});
        }
    }
}

bool RoadDone() {
    {
        std::lock_guard<std::mutex> lock(sRoad->mutex);
        if (sRoad->loads == 2 && sRoad->purges == 2 && sRoad->frontEndUpdatesBack >= 3) return true;
    }
    return VIGetRetraceCount() >= sRunRetraceLimit.load();
}

TEST_F(DemoDisc, TheStartRequestWalksTheRoadTwiceAndLeavesNoActorOrAssetBehind) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    ASSERT_NE(SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE), nullptr);
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    Vyk::BE::GameBackEnd::sGameInfo.challengeKey = 7;  // what a start of free skate clears
    Vyk::FE::FrontEndManager::StartGameOnBoot({10, 0});
    const std::filesystem::path nand = corvalo::test::DiscPath() / "road-nand";
    std::filesystem::remove_all(nand);
    std::filesystem::create_directories(nand);
    ASSERT_TRUE(platform::nand::Mount(nand.string()));

    RoadLog log;
    sRoad = &log;
    Vyk::SkaterTrace::SetSink(
        [](void*, const char* line) {
            if (sRoad->loads == 1) sRoad->traced.push_back(line);
        },
        nullptr);
    RunTraced(&RecordRoad, &RoadDone, 4000);
    Vyk::SkaterTrace::SetSink(nullptr, nullptr);
    sRoad = nullptr;
    ASSERT_EQ(log.loads, 2) << "the run ended on its retrace limit";
    ASSERT_EQ(log.purges, 2);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the first game" : "the second game");
        const RoadGame& g = log.games[i];
        ASSERT_TRUE(g.looked) << "no game at step 60";
        EXPECT_EQ(g.skaters, 1u);
        EXPECT_EQ(g.liveActors, 1);
        EXPECT_TRUE(g.subscribed) << "the game module subscribes the actor's listener";
        EXPECT_TRUE(g.eventReached) << "an input event on the game's queue reaches player 0's listener";
        ExpectCounts(g.counts, true);
        EXPECT_EQ(g.level, 10);
        EXPECT_EQ(g.mode, int32_t(Vyk::BE::GM_Career));
        EXPECT_EQ(g.challenge, 0u) << "free skate";
    }
    ExpectCounts(log.between, false);
    // The first game's trace: a line a step that moved, player 0 at the spawn point, the message
    // of the step it came in.
    ASSERT_FALSE(log.traced.empty());
    EXPECT_EQ(log.traced.front().rfind("step 1 player 0 state ", 0), 0u) << log.traced.front();
    size_t tricks = 0;
    for (const std::string& line : log.traced) tricks += line.find(" cMsgTrickComplete(OLLIE)") != std::string::npos;
    EXPECT_EQ(tricks, 1u);
    EXPECT_EQ(Vyk::Actor::GetLiveCount(), 0);
    EXPECT_EQ(SingletonHolder<Vyk::Simulation>::Get(), nullptr);
    EXPECT_EQ(Vyk::IGameUI::GetLiveCount(), 0);
    cGameAssetManager* assets = Vyk::GetGameAssetManager();
    ASSERT_NE(assets, nullptr);
    ExpectCounts(ReadCounts(*assets), false);
    // The boot's save commands ran: a first run made the save files.
    if (Vyk::GameMemCardMan* saves = SingletonHolder<Vyk::GameMemCardMan>::Get()) {
        EXPECT_TRUE(saves->IsBootCheckComplete());
    } else {
        ADD_FAILURE() << "no save-data manager";
    }

    app.PurgeApp();
    app.PurgeBoot();
}

// One synthetic gesture of each class, scripted for player 0's Remote, goes the whole way: the pad
// layer's 5 ms reports, the device's sampling on the timer, the input manager's buffer and the
// game module's push, oldest first, into the recogniser with the disc's classifier and the vault's
// values. Each gesture's first popped report is scored against its label, with the held-out floors.
TEST_F(DemoDisc, ScriptedGesturesThroughThePadAndTheInputManagerPopTheirClasses) {
    namespace gesture = corvalo::tools::gesture;
    std::string text, error;
    std::vector<gesture::Shape> shapes;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_DISC_SOURCES) + "/gestures/shapes.txt", text));
    ASSERT_TRUE(gesture::ParseShapes(text, shapes, error)) << error;
    // A seed of neither the training nor the held-out corpus, with the held-out spreads.
    gesture::Spreads spreads;
    spreads.amp = spreads.dur = 0.25f;
    spreads.tilt = 25.0f;
    spreads.noise = 0.07f;
    spreads.rest0 = 0.3f;
    spreads.rest1 = 1.5f;
    const gesture::Corpus corpus = gesture::Synthesize(shapes, 3001, 1, spreads);
    ASSERT_EQ(corpus.labels.size(), 30u);
    platform::pad::ControllerScript script;
    ASSERT_TRUE(platform::pad::ParseControllerScript(gesture::ScriptText(corpus).c_str(), &script, &error)) << error;
    platform::pad::UseScript(std::move(script));

    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    app.InitBoot();
    Vyk::Input::InputManager* input = app.GetInputManager();
    ASSERT_NE(input, nullptr);
    Vyk::Input::GestureRecognizer* recogniser = input->GetGestureRecognizer();
    ASSERT_TRUE(recogniser->IsNativeButtonless()) << "the disc's data/Buttonless2.lmc";
    EXPECT_GT(recogniser->GetTuning().mMaxGestureTime, 0.0f) << "the vault's values";
    EXPECT_GT(recogniser->GetTuning().mLikelihoodThreshold, 0.0f) << "the vault's values";

    Vyk::GameModule game;  // not loaded: only its sampling for the simulation step
    struct Pop {
        uint32_t pushed;  // samples pushed when it popped
        lm_Buttonless id;
    };
    std::vector<Pop> pops;
    // The input trace (the executable's --trace-input) names each report as it is queued.
    std::vector<std::string> traced;
    input->SetTrace(
        [](void* ctx, const char* line) {
            if (std::strncmp(line, "gesture ", 8) == 0) static_cast<std::vector<std::string>*>(ctx)->push_back(line + 8);
        },
        &traced);
    const int ticks = int(double(corpus.samples.size()) * gesture::kReportSeconds * 60.0) + 60;
    for (int tick = 0; tick < ticks; ++tick) {
        app.TimerCallback(tick);
        VIWaitForRetrace();
        game.SampleInputForSimulation(Vyk::GameModule::kStepSeconds);
        Pop p{recogniser->GetPushCount(), Buttonless_FlipLeft};
        float time = 0.0f, force = 0.0f;
        while (recogniser->PopGesture(p.id, time, force)) pops.push_back(p);
    }
    EXPECT_GE(recogniser->GetPushCount() + 8, uint32_t(corpus.samples.size())) << "every report reached the recogniser";
    input->SetTrace(nullptr, nullptr);
    ASSERT_EQ(traced.size(), pops.size());
    for (size_t i = 0; i < pops.size(); ++i) EXPECT_EQ(traced[i], shapes[size_t(pops[i].id)].name) << "report " << i;

    // A pop belongs to the gesture whose first report it follows (the next one's start ends it).
    int right = 0, wrong = 0;
    std::string misses;
    for (size_t g = 0; g < corpus.labels.size(); ++g) {
        const uint32_t from = corpus.labels[g].first;
        const uint32_t to = g + 1 < corpus.labels.size() ? corpus.labels[g + 1].first : UINT32_MAX;
        const auto first = std::find_if(pops.begin(), pops.end(), [&](const Pop& p) { return p.pushed > from && p.pushed <= to; });
        if (first == pops.end()) {
            misses += " " + shapes[size_t(corpus.labels[g].classId)].name + ":none";
        } else if (int32_t(first->id) == corpus.labels[g].classId) {
            ++right;
        } else {
            ++wrong;
            misses += " " + shapes[size_t(corpus.labels[g].classId)].name + ":" + shapes[size_t(first->id)].name;
        }
    }
    std::printf("gestures through the pad: %d of %zu right, %d wrong, %zu reports;%s\n", right, corpus.labels.size(), wrong,
                pops.size(), misses.c_str());
    EXPECT_GE(right, 29) << misses;  // 95 % of 30
    EXPECT_EQ(wrong, 0) << misses;   // 2 % of 30 is less than one
    EXPECT_LE(pops.size(), 2 * corpus.labels.size()) << "no stray reports between the gestures";

    platform::pad::UseIdleControllers();
    app.PurgeApp();
    app.PurgeBoot();
}

// The create-a-skater editor on the demo disc, in process after the boot: the animator reads
// data/anim/cacanim.abin, the catalogue its master and parts, the editor's figures load the demo
// parts' record (each slot's default) and the idle plays on the skater; a deck ring of brand 7
// loads and draws its two decks. Everything is pumped as the front end pumps the characters.
class EditorHandler : public Vyk::CAC::ICACMessageHandler {
public:
    explicit EditorHandler(Vyk::PresThreadBroadcaster& fe) : mFE(fe) {}
    void SendRenderCharacter(const assman::cAssetID& id, Vyk::CAC::eCharacterMode, const Vyk::CAC::Matrix44&,
                             Vyk::CAC::eRenderCommand command) override {
        const Character::CharacterEntity* recipe = SingletonHolder<CharacterAssetManager>::Get()->GetRecipe(id);
        sends.push_back(std::string(recipe ? recipe->mRecipeName.c_str() : "?") + (command == Vyk::CAC::eRenderCommand_Recipe ? " recipe" : " transform"));
    }
    void SendEnterCACTimeControl() override {}
    void SendEnterRealTimeControl() override {}
    void LinkSnapshotCompleteMsg(Vyk::CAC::CACMessageHandlerCallback*) override {}
    void ReleaseReceivedSnapshotCompleteMsg() override {}
    void LinkRecipeLoadedMsg(Vyk::CAC::CACMessageHandlerCallback* callback) override {
        mCallback = callback;
        mHandle.Set(mFE.AddHandler<cMsgRecipeLoadedPres, EditorHandler, EditorHandler>(this, &EditorHandler::OnRecipe, 0));
    }
    void ReleaseRecipeLoadedMsg() override {
        mHandle.Release();
        mCallback = nullptr;
    }
    void CharacterLoaded() override {}
    void CharacterUnloaded() override {}
    void OnRecipe(const cMsgRecipeLoadedPres& m) {
        if (mCallback) mCallback->MessageReceivedImpl(m.fAssetID);
    }
    void OnCallback(const cMsgAssetPresCallback& m) {
        if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
    }
    bool Sent(const std::string& what) const { return std::find(sends.begin(), sends.end(), what) != sends.end(); }
    std::vector<std::string> sends;

private:
    Vyk::PresThreadBroadcaster& mFE;
    Vyk::CAC::CACMessageHandlerCallback* mCallback = nullptr;
    Postrel::SmartHandle mHandle;
};

struct DeckRingTunables : Vyk::CAC::ICACSelectorTunables {
    int GetNumToShow() const override { return 3; }
    int GetNumToLoad() const override { return 5; }
    void GetPositions(std::vector<Vyk::CAC::SelectorPosition>& out, int count) const override {
        for (int i = 0; i < count; ++i) out.push_back({float(i) - 1.0f, 0.5f, 0.0f});
    }
    float GetXRotation() const override { return 30.0f; }
    float GetYRotation() const override { return 0.0f; }
    float GetScale() const override { return 0.5f; }
};

TEST_F(DemoDisc, TheEditorShowsTheDemoPartsWithTheIdlePlayingAndADeckRingLoadsItsItems) {
    using namespace Vyk::CAC;
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    app.InitBoot();
    if (!SingletonHolder<Vyk::FE::FrontEndManager>::Get()) {
        ASSERT_NE(SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE), nullptr);
    }
    CharacterAssetManager* characters = SingletonHolder<CharacterAssetManager>::Get();
    Vyk::PresThreadBroadcaster* pres = SingletonHolder<Vyk::PresThreadBroadcaster>::Get();
    cGameAssetManager* assets = Vyk::GetGameAssetManager();
    ASSERT_TRUE(characters && pres && assets);
    EditorHandler handler(*pres);
    Postrel::SmartHandle callbacks;
    callbacks.Set(pres->AddHandler<cMsgAssetPresCallback, EditorHandler, EditorHandler>(&handler, &EditorHandler::OnCallback, 0));
    std::function<void()> also = [] {};
    const auto pump = [&] {
        characters->Update();
        assets->Update();
        assets->UpdateArenaRelease();
        pres->Dispatch();
        also();
        Qe::Thread::ThreadSleep(1);
    };

    {
        CACAnimator animator;
        animator.Init();
        ASSERT_TRUE(corvalo::test::WaitUntil([&] { return animator.IsAnimLoaded(); }, pump));
        ASSERT_NE(animator.GetPlaybackData(), nullptr) << "the disc's cacanim.abin";
        CACPartDB db;
        db.LoadDatabase(characters);
        ASSERT_TRUE(corvalo::test::WaitUntil([&] { return db.GetStatus() == eDBStatus_Loaded; }, pump));
        CACRecord record;
        tPartMap parts;
        for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
            const _CACPartID id = db.GetDefaultPartID(PARTSLOT(s), true);
            record.SetInstalledPartID(PARTSLOT(s), id);
            if (IsValidPart(id)) parts[PARTSLOT(s)] = id;
        }
        ICACEntityLoader* loader = Character::RecipeFactory::GetCACLoaderInterface();

        CaCCharacterManager figures(&animator);
        figures.Startup(parts, &record, &handler, db.GetPartsDef(), characters, loader, &db);
        also = [&] { figures.Update(33); };
        ASSERT_TRUE(corvalo::test::WaitUntil([&] { return figures.GetStatus() == CACCHARACTERMANAGER_READY; }, pump));
        EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_Idle);
        ASSERT_NE(animator.GetAnim(), nullptr);
        EXPECT_EQ(animator.GetAnim()->GetBaseAnimName(), Util::FastString<36>("CAC_STAND_NEUTRAL_IDLE"));
        figures.SetCharacterPosition(Vyk::CAC::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        for (int i = 0; i < 15; ++i) figures.Update(33);  // half a second of the sway
        const int32_t hips = animator.GetPlaybackData()->mHir->GetBone(Util::FastString<30>("Hips"));
        EXPECT_GT(animator.GetAnim()->GetPoseBuffer().Get()[hips].wAxis.x, 0.02f) << "the hips swayed to the side";
        figures.RotateCharacter(0.25f);
        EXPECT_TRUE(handler.Sent("cac_board_0 recipe")) << ::testing::PrintToString(handler.sends);
        EXPECT_TRUE(handler.Sent("cacplayer_1 transform"));

        CACSelectorManager rings;
        DeckRingTunables tunables;
        rings.Startup(&record, &db, db.GetPartsDef(), &handler, loader);
        rings.Show(DOZOZ_DECK, &tunables, 7, false, eCACDozozShopTypes_InitialCAC);
        also = [&] { figures.Update(33), rings.Update(0.033f); };
        ASSERT_TRUE(corvalo::test::WaitUntil([&] {
            const CACSelector* ring = rings.GetCurrentRing();
            if (!ring || ring->GetItems().size() != 2) return false;
            for (const CACSelectorItem& item : ring->GetItems())
                if (item.mStatus != eSelectorAssetStatus_Visible) return false;
            return true;
        }, pump)) << ::testing::PrintToString(handler.sends) << " ring items " << (rings.GetCurrentRing() ? rings.GetCurrentRing()->GetItems().size() : 99);
        EXPECT_TRUE(handler.Sent("cac_ring_DozozBoard_7_1 recipe"));
        EXPECT_TRUE(handler.Sent("cac_ring_DozozBoard_7_2 recipe"));
        std::printf("editor on the demo disc:");
        for (const std::string& s : handler.sends) std::printf(" %s;", s.c_str());
        std::printf("\n");

        rings.QueueUnload();
        figures.Shutdown();
        ASSERT_TRUE(corvalo::test::WaitUntil([&] { return rings.IsShutdown() && figures.GetStatus() == CACCHARACTERMANAGER_NONE; }, pump));
        also = [] {};
        db.UnloadDatabase();
        ASSERT_TRUE(corvalo::test::WaitUntil([&] { return db.GetStatus() == eDBStatus_Unloaded && !characters->IsPendingRequests(); }, pump));
        animator.Purge();
    }
    callbacks.Release();
    app.PurgeApp();
    app.PurgeBoot();
}

}  // namespace

namespace {

// The end-game sequence asked for in the demo game: what the manager's updates saw, and the
// game that its load brought.
struct EndgameLog {
    std::mutex mutex;
    int loads = 0, purges = 0, steps = 0, secondSteps = 0, moviePlays = 0;
    bool started = false;
    std::vector<int32_t> states;  // at the start of each update of the first game
    std::vector<bool> menus;      // whether the pause menu and map could open then
    Vyk::FE::IncomingCallManager calls;
    std::string movie;
    int32_t secondLevel = -1;
    uint64_t secondChallenge = 0;
    int32_t secondState = -1;
    bool secondMenus = false;
};
EndgameLog* sEndgame = nullptr;
constexpr int kEndgameStartStep = 120;

void RecordEndgame(const char* call) {
    EndgameLog& r = *sEndgame;
    const std::string name = call;
    // The manager's own calls are traced too: they come back here on this thread.
    if (name == "EndgameManager::SetEndgameState" || name == "EndgameManager::InitHandlers") return;
    std::unique_lock<std::mutex> lock(r.mutex);
    Vyk::EndgameManager* endgame = SingletonHolder<Vyk::EndgameManager>::Get();
    if (name == "GameModule::Load") {
        if (++r.loads == 2) {
            r.secondLevel = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
            r.secondChallenge = Vyk::BE::GameBackEnd::sGameInfo.challengeKey;
        }
    } else if (name == "GameModule::Purge") {
        ++r.purges;
    } else if (name == "Simulation::Simulate" && r.loads == 1) {
        // The mentor's final comment (call 93) played by a call manager of the test's own, as the
        // phone plays it: the sequence begins.
        if (++r.steps == kEndgameStartStep && endgame) {
            r.started = true;
            // Unlocked: the call's speech traces calls of its own, which come back here.
            lock.unlock();
            r.calls.PlayCall(Vyk::FE::eIncomingCalls_FinalComment);
            return;
        }
    } else if (name == "Simulation::Simulate" && r.loads == 2) {
        if (++r.secondSteps == 30 && endgame) r.secondState = endgame->GetEndgameState(), r.secondMenus = endgame->IsMenuAllowed();
    } else if (name == "EndgameManager::Update" && r.started && r.loads == 1 && endgame) {
        r.states.push_back(endgame->GetEndgameState());
        r.menus.push_back(endgame->IsMenuAllowed());
    } else if (name == "GameMoviePlayer::PlayMovie" && r.started) {
        ++r.moviePlays;
    } else if (name == "GameMoviePlayer::Render" && r.moviePlays > 0 && r.movie.empty()) {
        if (auto* movies = SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Get()) r.movie = movies->GetMoviePath();
    }
}

bool EndgameDone() {
    {
        std::lock_guard<std::mutex> lock(sEndgame->mutex);
        if (sEndgame->secondSteps >= 30) return true;
    }
    return VIGetRetraceCount() >= sRunRetraceLimit.load();
}

}  // namespace

// The end game in the demo game: the final call's state holds 15 frames (no speech plays), the
// presentation fades to black in about three seconds and says so, the skater-of-the-year movie
// plays through the game movie player, and once it is over a loading screen brings the game of
// level 11 with the challenge before the final one. Menus are refused from the call to the load.
TEST_F(DemoDisc, TheEndGameFadesPlaysTheFirstMovieAndLoadsTheChallengeBeforeTheFinal) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    ASSERT_NE(SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE), nullptr);
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    Vyk::FE::FrontEndManager::StartGameOnBoot({10, 0});
    const std::filesystem::path nand = corvalo::test::DiscPath() / "endgame-nand";
    std::filesystem::remove_all(nand);
    std::filesystem::create_directories(nand);
    ASSERT_TRUE(platform::nand::Mount(nand.string()));

    EndgameLog log;
    sEndgame = &log;
    RunTraced(&RecordEndgame, &EndgameDone, 6000);
    sEndgame = nullptr;
    ASSERT_TRUE(log.started) << "the game never stepped " << kEndgameStartStep << " times";
    ASSERT_GE(log.secondSteps, 30) << "the run ended on its retrace limit; states seen: " << log.states.size();

    using M = Vyk::EndgameManager;
    const auto count = [&](int32_t state) { return std::count(log.states.begin(), log.states.end(), state); };
    ASSERT_FALSE(log.states.empty());
    EXPECT_EQ(log.states.front(), M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END);
    EXPECT_GE(count(M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END), M::kFramesBeforeFade + 1) << "15 frames, then the leaving one";
    const auto fade = count(M::ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_SKATER_OF_THE_YEAR_FMV);
    EXPECT_GE(fade, 90) << "the three seconds of the fade";
    EXPECT_LE(fade, 95);
    EXPECT_GE(count(M::ENDGAME_STATE_WAIT_FOR_SKATER_OF_THE_YEAR_FMV_END), 1);
    for (size_t i = 1; i < log.states.size(); ++i)
        if (log.states[i] >= M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END && log.states[i] <= M::ENDGAME_STATE_WAIT_FOR_SKATER_OF_THE_YEAR_FMV_END) {
            EXPECT_FALSE(log.menus[i]) << "update " << i << " in state " << log.states[i];
        }
    EXPECT_EQ(log.moviePlays, 1);
    EXPECT_NE(log.movie.find("Vyk_Credits"), std::string::npos) << log.movie;
    EXPECT_EQ(log.purges, 1);
    EXPECT_EQ(log.secondLevel, M::kChallengeBeforeFinalLevel);
    EXPECT_EQ(log.secondChallenge, Attrib::StringHash64(M::kChallengeBeforeFinal));
    EXPECT_EQ(log.secondState, M::ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE) << "the state outlives the reload";
    EXPECT_TRUE(log.secondMenus) << "menus allowed again in the challenge";

    app.PurgeApp();
    app.PurgeBoot();
}
