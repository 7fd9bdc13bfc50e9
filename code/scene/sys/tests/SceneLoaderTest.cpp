#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneCharacterManager.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/ScenePlayer.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSSync.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "tests/support/TestPlatform.h"
#include "code/scene/sys/tests/CharacterDatabase.h"
#include "code/scene/sys/tests/SceneImage.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace Vyk::Scene;

using scenetest::Build;
using scenetest::Image;

// The asset managers: the player's skater is recipe 100 ("player"); loads and unloads complete
// when the test says so, through the callbacks the loader gave.
struct FakeAssets : ISceneCharacterAssets {
    assman::cAssetID skater{100};
    std::vector<std::string> calls;
    std::vector<assman::cAssetRequestCallback*> pending;
    std::vector<std::string> pendingCalls;  // the call that made each pending request
    bool recipes = true;
    assman::cAssetID next{200};

    assman::cAssetID GetSkaterAssetID() const override { return skater; }
    const char* GetSchemaName(assman::cAssetID id) const override {
        return uint64_t(id) == 100 ? "player" : uint64_t(id) >= 200 ? "scene_char" : "";
    }
    void StopSkaterRendering() override { calls.push_back("stop"); }
    bool IsSkaterRenderingStopped() const override { return false; }
    const char* GetSkaterRecipeName() const override { return "player_file"; }
    bool RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* cb) override {
        calls.push_back("unload " + std::to_string(uint64_t(id)));
        if (!recipes) return false;
        pending.push_back(cb);
        pendingCalls.push_back(calls.back());
        return true;
    }
    void LoadSchemaFromFile(const char* schema, assman::cAssetRequestCallback* cb) override {
        calls.push_back(std::string("load ") + schema);
        pending.push_back(cb);
        pendingCalls.push_back(calls.back());
    }
    void ReloadSkater(const char* schema, const char* recipe, assman::cAssetRequestCallback* cb) override {
        calls.push_back(std::string("reload ") + schema + " from " + recipe);
        pending.push_back(cb);
        pendingCalls.push_back(calls.back());
    }
    void SetAssetIDAndFlagRecreateSkater(assman::cAssetID id) override { calls.push_back("recreate " + std::to_string(uint64_t(id))); }
    void CompleteAll() {
        std::vector<assman::cAssetRequestCallback*> now;
        now.swap(pending);
        pendingCalls.clear();
        for (auto* cb : now) cb->OnComplete(next);
    }
    // Ends every pending request; the one asked for by the call `failing` fails.
    void AnswerAll(const std::string& failing) {
        std::vector<assman::cAssetRequestCallback*> now;
        std::vector<std::string> asked;
        now.swap(pending);
        asked.swap(pendingCalls);
        for (size_t i = 0; i < now.size(); ++i) {
            if (asked[i] == failing) now[i]->OnFail(assman::kNullAssetID);
            else now[i]->OnComplete(next);
        }
    }
};

uint32_t gCallbacks = 0, gCallbackHash = 0;
void Count(uint32_t hash) {
    ++gCallbacks;
    gCallbackHash = hash;
}

// Scene and pool reads go through a real file loader over a disc of the test's own.
class SceneLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::vector<uint8_t> db(64, 0xAB);
        for (const char* trick : {"Ollie", "Nollie", "Kickflip", "Heelflip", "Pop_Shuvit", "FS_Pop_Shuvit", "Nol_Kickflip",
                                  "Nol_Heelflip", "Nol_Pop_Shuvit", "Late_Kickflip"})
            corvalo::test::WriteDiscFile(std::string("scene/data/scene/Zadivo/Trickbook_") + trick + "_S01_01.abin", db);
        corvalo::test::WriteDiscFile("scene/data/scene/a.abin", scenetest::CharacterDatabase());
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "scene").string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        ASSERT_NE(dizov::FileLoaderHolder::Create(dizov::kMemCategory_System), nullptr);
        EXPECT_NE(dizov::FileLoaderHolder::Get()->SyncSize("data/scene/a.abin"), 0xFFFFFFFFu);
    }
    static void TearDownTestSuite() {
        dizov::FileLoaderHolder::Destroy();
        zt::core::filesys::Manager::DestroyInstance();
    }
    void SetUp() override { gCallbacks = gCallbackHash = 0; }

    // Updates until `done` (reads finish on the file system's thread, at host speed).
    template <typename Done> static bool UpdateUntil(SceneLoader& loader, Done done) {
        return corvalo::test::WaitUntil(done, [&] {
            loader.Update();
            OSSleepTicks(OSMillisecondsToTicks(1));
        });
    }
};

const char kScenes[] =
    "scene fly type=Flythrough\n"
    "scene own type=Story\n  character player db=scene/a.abin anim=a_0\n"
    "scene swap type=Story\n  character scene_char db=scene/a.abin anim=a_0\n"
    "scene missing type=Story\n  character player db=scene/none.abin anim=n_0\n";

TEST_F(SceneLoaderTest, ASceneWithoutCharactersIsDoneOnTheNextUpdate) {
    const Image image = Build(kScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    FakeAssets assets;
    SceneLoader loader(d, assets);
    EXPECT_EQ(loader.GetLoaderCount(), 6u);
    const uint32_t fly = SceneNameHash("fly");
    ASSERT_TRUE(loader.LoadAndCallback(fly, Count).IsSuccess());
    EXPECT_FALSE(loader.IsLoaded(fly)) << "in progress";
    EXPECT_EQ(loader.Load(SceneNameHash("own")).mErrorID, SceneError::kBusy) << "a second load";
    loader.Update();
    EXPECT_TRUE(loader.IsLoaded(fly));
    loader.Update();
    EXPECT_EQ(gCallbacks, 1u);
    EXPECT_EQ(gCallbackHash, fly);
    EXPECT_TRUE(loader.Unload(fly).IsSuccess());
    EXPECT_EQ(loader.Unload(fly).mErrorID, SceneError::kBusy) << "during an unload";
    loader.Update();
    EXPECT_TRUE(loader.IsUnLoaded(fly));
    EXPECT_EQ(loader.Unload(fly).mErrorID, SceneError::kBusy) << "no load since the last unload";
    EXPECT_TRUE(assets.calls.empty());
}

TEST_F(SceneLoaderTest, ThePlayersOwnSkaterSwapsNothing) {
    const Image image = Build(kScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    FakeAssets assets;
    SceneLoader loader(d, assets);
    const uint32_t own = SceneNameHash("own");
    ASSERT_TRUE(loader.LoadAndCallback(own, Count).IsSuccess());
    ASSERT_TRUE(UpdateUntil(loader, [&] { return gCallbacks == 1; }));
    EXPECT_TRUE(assets.calls.empty()) << assets.calls.front();
    EXPECT_NE(loader.GetAnimLoaderData("scene/a.abin"), nullptr);
    EXPECT_EQ(uint64_t(loader.GetSchemaAssetID(own, "PLAYER")), 100u) << "by schema, ignoring case";
    EXPECT_TRUE(loader.Unload(own).IsSuccess());
    loader.Update();
    loader.Update();
    EXPECT_TRUE(loader.IsUnLoaded(own));
    EXPECT_TRUE(assets.calls.empty());
}

TEST_F(SceneLoaderTest, ASceneCharacterTakesTheSkatersPlaceAndGivesItBack) {
    const Image image = Build(kScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    for (const bool recipes : {true, false}) {
        FakeAssets assets;
        assets.recipes = recipes;
        SceneLoader loader(d, assets);
        gCallbacks = 0;
        const uint32_t swap = SceneNameHash("swap");
        // The asset managers answer every request on the update after it.
        const auto drive = [&](auto done) {
            return UpdateUntil(loader, [&] {
                assets.CompleteAll();
                return done();
            });
        };
        ASSERT_TRUE(loader.LoadAndCallback(swap, Count).IsSuccess());
        ASSERT_TRUE(drive([&] { return gCallbacks == 1; })) << recipes;
        EXPECT_EQ(uint64_t(loader.GetSchemaAssetID(swap, "scene_char")), 200u);
        ASSERT_TRUE(loader.Unload(swap).IsSuccess());
        EXPECT_FALSE(loader.IsUnLoaded(swap)) << "in progress";
        ASSERT_TRUE(drive([&] { return loader.IsUnLoaded(swap); })) << recipes;
        const std::vector<std::string> expected = {"stop", "unload 100", "load scene_char", "recreate 200",
                                                   "stop", "unload 200", "reload player from player_file", "recreate 200"};
        EXPECT_EQ(assets.calls, expected) << (recipes ? "with recipes" : "nothing to unload");
    }
}

// A request the asset managers refuse still ends the load or the unload: the scene goes on
// without the character, no skater is rebuilt from an id that failed, and the player's skater
// is asked back all the same.
TEST_F(SceneLoaderTest, ARefusedAssetRequestEndsTheLoadAndTheUnload) {
    const Image image = Build(kScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    const struct {
        const char* failing;
        std::vector<std::string> calls;
        uint64_t character;  // the scene character's asset id after the load
    } cases[] = {
        {"unload 100",
         {"stop", "unload 100", "load scene_char", "recreate 200", "stop", "unload 200", "reload player from player_file", "recreate 200"},
         200},
        {"load scene_char", {"stop", "unload 100", "load scene_char", "stop", "reload player from player_file", "recreate 200"},
         uint64_t(assman::kInvalidAssetID)},
        {"reload player from player_file",
         {"stop", "unload 100", "load scene_char", "recreate 200", "stop", "unload 200", "reload player from player_file"}, 200},
    };
    for (const auto& c : cases) {
        FakeAssets assets;
        SceneLoader loader(d, assets);
        gCallbacks = 0;
        const uint32_t swap = SceneNameHash("swap");
        const auto drive = [&](auto done) {
            return UpdateUntil(loader, [&] {
                assets.AnswerAll(c.failing);
                return done();
            });
        };
        ASSERT_TRUE(loader.LoadAndCallback(swap, Count).IsSuccess());
        ASSERT_TRUE(drive([&] { return gCallbacks == 1; })) << c.failing;
        EXPECT_EQ(uint64_t(loader.GetSchemaAssetID(swap, "scene_char")), c.character) << c.failing;
        ASSERT_TRUE(loader.Unload(swap).IsSuccess());
        ASSERT_TRUE(drive([&] { return loader.IsUnLoaded(swap); })) << c.failing;
        EXPECT_EQ(assets.calls, c.calls) << c.failing;
    }
}

TEST_F(SceneLoaderTest, APoolKeepsEightAndNeverEvictsTheOneShown) {
    AnimPoolLoader pool;
    EXPECT_EQ(AnimPoolLoader::MakeAnimDBName("Trickbook_Ollie_A01_0"), "scene/Zadivo/Trickbook_Ollie_S01_01.abin");
    EXPECT_EQ(AnimPoolLoader::MakeAnimDBName(""), "invalid_anim_name");
    pool.Init();
    const Image image = Build("scene fly type=Flythrough\n");
    SceneBinDirectory d(image.words.data(), image.size);
    FakeAssets assets;
    SceneLoader loader(d, assets);
    AnimPoolLoader& p = loader.GetAnimPoolLoader();
    p.Init();
    const auto show = [&](const char* trick) {
        const std::string anim = std::string("Trickbook_") + trick + "_A01_0";
        p.RequestAnim(anim.c_str());
        char db[64], name[64];
        return UpdateUntil(loader, [&] { return p.GetViewingAnimName(db, name, sizeof(name)) && anim == name; });
    };
    const char* tricks[] = {"Ollie", "Nollie", "Kickflip", "Heelflip", "Pop_Shuvit", "FS_Pop_Shuvit", "Nol_Kickflip", "Nol_Heelflip"};
    for (const char* t : tricks) ASSERT_TRUE(show(t)) << t;
    EXPECT_EQ(p.GetPoolCount(), 8u);
    EXPECT_EQ(p.GetReadsStarted(), 8u);
    // A pooled trick switches without a read.
    ASSERT_TRUE(show("Ollie"));
    EXPECT_EQ(p.GetReadsStarted(), 8u);
    EXPECT_NE(loader.GetAnimLoaderData("scene/Zadivo/Trickbook_Ollie_S01_01.abin"), nullptr) << "the shown one, through the loader";
    // A ninth: the oldest not shown (Nollie; Ollie is shown) goes.
    ASSERT_TRUE(show("Nol_Pop_Shuvit"));
    EXPECT_EQ(p.GetPoolCount(), 8u);
    EXPECT_TRUE(p.HoldsDatabase("scene/Zadivo/Trickbook_Ollie_S01_01.abin"));
    EXPECT_FALSE(p.HoldsDatabase("scene/Zadivo/Trickbook_Nollie_S01_01.abin"));
    // During a read the last request wins.
    p.RequestAnim("Trickbook_Late_Kickflip_A01_0");
    loader.Update();  // the read starts
    ASSERT_TRUE(p.IsReading());
    p.RequestAnim("Trickbook_Kickflip_A01_0");
    p.RequestAnim("Trickbook_Heelflip_A01_0");
    char db[64], name[64];
    ASSERT_TRUE(UpdateUntil(loader, [&] { return p.GetViewingAnimName(db, name, sizeof(name)) && std::strcmp(name, "Trickbook_Heelflip_A01_0") == 0; }));
    EXPECT_STREQ(db, "scene/Zadivo/Trickbook_Heelflip_S01_01.abin");
    // A missing database is read once, not again on every update.
    const uint32_t reads = p.GetReadsStarted();
    p.RequestAnim("Trickbook_Missing_A01_0");
    for (int i = 0; i < 200; ++i) {
        loader.Update();
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    EXPECT_EQ(p.GetReadsStarted(), reads + 1);
    p.Purge();
    EXPECT_EQ(p.GetPoolCount(), 0u);
    EXPECT_FALSE(p.GetViewingAnimName(db, name, sizeof(name)));
}

// ---- the player ----

struct LoadedLoader : ISceneLoader {
    bool loaded = true;
    AnimPoolLoader pool;
    bool IsLoaded(uint32_t) const override { return loaded; }
    bool IsUnLoaded(uint32_t) const override { return true; }
    SceneError Load(uint32_t) override { return {}; }
    SceneError LoadAndCallback(uint32_t, void (*)(uint32_t)) override { return {}; }
    SceneError Unload(uint32_t) override { return {}; }
    IAnimPoolLoader& GetAnimPoolLoader() override { return pool; }
};

const char kPlayerScenes[] = "scene story type=Story length=4 track=3\nscene replay type=Story replay=1\n";

TEST(ScenePlayer, HandlesCarrySlotAndRoll) {
    const Image image = Build(kPlayerScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    LoadedLoader loader;
    ScenePlayer player(d, loader, nullptr);
    const uint32_t story = SceneNameHash("story");
    const uint32_t a = player.Create(story, 3, {}, {0, 0, -1}, {0, 1, 0});
    const uint32_t b = player.Create(story, 3, {}, {0, 0, -1}, {0, 1, 0});
    EXPECT_EQ(a, (1u << 16) | 1u);
    EXPECT_EQ(b, (2u << 16) | 2u);
    EXPECT_EQ(player.GetTimeLength(a), 4.0f);
    EXPECT_EQ(player.GetSceneCameraTrack(b), 3);
    ASSERT_TRUE(player.Destroy(b).IsSuccess());
    const uint32_t c = player.Create(story, 3, {}, {0, 0, -1}, {0, 1, 0});
    EXPECT_EQ(c & 0xFF, 2u) << "the freed slot again";
    EXPECT_NE(c, b) << "with a new roll";
    EXPECT_EQ(player.Play(b).mErrorID, SceneError::kNoScene) << "the old handle";
    EXPECT_EQ(player.GetSceneHash(b), 0u);
    EXPECT_EQ(player.GetNumActiveScenes(), 2u);
    EXPECT_EQ(player.Create(SceneNameHash("absent"), 0, {}, {0, 0, -1}, {0, 1, 0}), 0u) << "not in the directory";
    loader.loaded = false;
    EXPECT_EQ(player.Create(story, 3, {}, {0, 0, -1}, {0, 1, 0}), 0u) << "the loader not done";
    loader.loaded = true;
    // The 256th slot is refused.
    ScenePlayer full(d, loader, nullptr);
    for (uint32_t i = 0; i < InstanceManager::kMaxSlots; ++i) ASSERT_NE(full.Create(story, 0, {}, {0, 0, -1}, {0, 1, 0}), 0u) << i;
    EXPECT_EQ(full.Create(story, 0, {}, {0, 0, -1}, {0, 1, 0}), 0u);
}

TEST(ScenePlayer, ReplayLengthAndClock) {
    const Image image = Build(kPlayerScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    LoadedLoader loader;
    ScenePlayer player(d, loader, nullptr);
    const struct {
        uint32_t start, end;
        float length;
    } cases[] = {{100, 130, 1.5f}, {100, 280, 3.0f}, {0, 0, 1.5f}};
    for (const auto& c : cases) {
        player.SetReplayStartFrame(c.start);
        player.SetReplayEndFrame(c.end);
        const uint32_t h = player.Create(SceneNameHash("replay"), 0, {}, {0, 0, -1}, {0, 1, 0});
        EXPECT_FLOAT_EQ(player.GetTimeLength(h), c.length) << c.end - c.start;
        player.Destroy(h);
    }
    player.SetReplayStartFrame(100);
    player.SetReplayEndFrame(130);
    const uint32_t h = player.Create(SceneNameHash("replay"), 0, {}, {0, 0, -1}, {0, 1, 0});
    Scene* scene = player.GetScene(h);
    ASSERT_NE(scene->GetReplayClock(), nullptr);
    player.Play(h);
    for (int i = 0; i < 30; ++i) player.Update(1.0f / 60.0f);
    EXPECT_NEAR(scene->GetReplayClock()->GetCurrentFrame(), 129, 1);
    for (int i = 0; i < 60; ++i) player.Update(1.0f / 60.0f);
    EXPECT_EQ(scene->GetReplayClock()->GetCurrentFrame(), 130u) << "never past the end frame";
    // Detached at purge, it holds its frame.
    SceneReplayTimeController* clock = scene->GetReplayClock();
    scene->SetTimeElapsed(0.0f);
    scene->Purge();
    clock->Update(1.0f / 60.0f);
    EXPECT_EQ(clock->GetCurrentFrame(), 130u);
}

// The presentation's clock as the replay-driven scenes see it: one clock in place, updated each
// frame after the scenes; the real-time clocks it makes are counted.
struct FakeClockHost : ISceneClockHost {
    struct RealClock : DataSystem::ITimeController {
        int* alive;
        explicit RealClock(int* a) : alive(a) { ++*alive; }
        ~RealClock() override { --*alive; }
        TimeInfo GetCurrentTime() const override { return {}; }
        void Update(float) override {}
        bool IsInReplay() const override { return false; }
    };
    int realClocks = 0;
    std::unique_ptr<DataSystem::ITimeController> clock{new RealClock(&realClocks)};
    DataSystem::ITimeController* SwapClock(DataSystem::ITimeController* c) override {
        DataSystem::ITimeController* held = clock.release();
        clock.reset(c);
        return held;
    }
    DataSystem::ITimeController* GetClock() const override { return clock.get(); }
    DataSystem::ITimeController* CreateRealTimeClock() const override { return new RealClock(const_cast<int*>(&realClocks)); }
    DataSystem::DataMan* GetDataMan() const override { return nullptr; }
    // One presentation frame: the scenes, then the clock in place.
    void Frame(ScenePlayer& player, float dt) {
        player.Update(dt);
        clock->Update(dt);
    }
    uint32_t Frame() const { return clock->GetCurrentTime()._frame; }
};

TEST(ScenePlayer, AReplaySceneDrivesThePresentationsClockWhileItPlays) {
    const Image image = Build(kPlayerScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    LoadedLoader loader;
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "camera hold" : "no hold");
        ScenePlayer player(d, loader, nullptr);
        FakeClockHost host;
        player.SetClockHost(&host);
        player.SetReplayStartFrame(100);
        player.SetReplayEndFrame(130);
        player.SetCameraHoldAtEnd(hold);
        const uint32_t story = player.Create(SceneNameHash("story"), 0, {}, {0, 0, -1}, {0, 1, 0});
        EXPECT_FALSE(host.clock->IsInReplay()) << "a scene that is not replay-driven leaves the clock alone";
        const uint32_t h = player.Create(SceneNameHash("replay"), 0, {}, {0, 0, -1}, {0, 1, 0});
        Scene* scene = player.GetScene(h);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(host.GetClock(), scene->GetReplayClock()) << "installed at the scene's creation";
        EXPECT_TRUE(host.clock->IsInReplay());
        EXPECT_EQ(host.realClocks, 0) << "the real-time clock it replaced is deleted";
        player.Play(h);
        for (int i = 0; i < 30; ++i) host.Frame(player, 1.0f / 60.0f);
        EXPECT_NEAR(double(host.Frame()), 129.0, 1.0) << "the presentation's frame follows the scene's time";
        ASSERT_TRUE(player.Destroy(story).IsSuccess());
        EXPECT_TRUE(host.clock->IsInReplay()) << "another scene's end changes nothing";
        ASSERT_TRUE(player.Destroy(h).IsSuccess());
        if (!hold) {
            EXPECT_FALSE(host.clock->IsInReplay()) << "a real-time clock again at the purge";
            EXPECT_EQ(host.realClocks, 1);
            continue;
        }
        ASSERT_TRUE(host.clock->IsInReplay()) << "kept for the camera hold";
        const uint32_t held = host.Frame();
        for (int i = 0; i < 10; ++i) host.Frame(player, 1.0f / 60.0f);
        EXPECT_EQ(host.Frame(), held) << "it no longer reads the destroyed scene";
        player.ReleaseHeldReplayClock();
        EXPECT_FALSE(host.clock->IsInReplay()) << "released with the hold";
        EXPECT_EQ(host.realClocks, 1);
        player.ReleaseHeldReplayClock();
        EXPECT_EQ(host.realClocks, 1) << "a second release changes nothing";
    }
}

TEST(ScenePlayer, AReplayClockNoLongerInPlaceIsLeftAlone) {
    const Image image = Build(kPlayerScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    LoadedLoader loader;
    ScenePlayer player(d, loader, nullptr);
    {
        // Something else took the clock's place (and deleted it): the purge does not touch it.
        FakeClockHost host;
        player.SetClockHost(&host);
        const uint32_t h = player.Create(SceneNameHash("replay"), 0, {}, {0, 0, -1}, {0, 1, 0});
        host.clock.reset(host.CreateRealTimeClock());
        const DataSystem::ITimeController* other = host.GetClock();
        ASSERT_TRUE(player.Destroy(h).IsSuccess());
        EXPECT_EQ(host.GetClock(), other);
        player.SetClockHost(nullptr);
    }
    {
        // The presentation goes while the scene plays: its clock is detached from the scene first.
        auto host = std::make_unique<FakeClockHost>();
        player.SetClockHost(host.get());
        player.SetReplayStartFrame(0);
        player.SetReplayEndFrame(300);
        const uint32_t h = player.Create(SceneNameHash("replay"), 0, {}, {0, 0, -1}, {0, 1, 0});
        player.Play(h);
        for (int i = 0; i < 30; ++i) host->Frame(player, 1.0f / 60.0f);
        player.SetClockHost(nullptr);
        const uint32_t at = host->Frame();
        player.Update(1.0f);
        host->clock->Update(1.0f);
        EXPECT_EQ(host->Frame(), at);
        EXPECT_EQ(player.GetScene(h)->GetReplayClock(), nullptr);
        host.reset();
        for (int i = 0; i < 3; ++i) player.Update(1.0f / 60.0f);
        EXPECT_TRUE(player.Destroy(h).IsSuccess());
    }
}

TEST(ScenePlayer, TimeFactorsPauseAndTheCameraEnd) {
    const Image image = Build(kPlayerScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    LoadedLoader loader;
    ScenePlayer player(d, loader, nullptr);
    const uint32_t h = player.Create(SceneNameHash("story"), 0, {}, {0, 0, -1}, {0, 1, 0});
    EXPECT_FALSE(player.IsPlaying(h));
    player.Update(1.0f);
    EXPECT_EQ(player.GetTimeElapsed(h), 0.0f) << "stopped scenes do not run";
    player.Play(h);
    player.SetFreezeTimeMult(0.25f);
    player.SetFreezeResetCounter(2.0f);
    player.Update(1.0f);
    EXPECT_FLOAT_EQ(player.GetTimeElapsed(h), 0.25f);
    EXPECT_FLOAT_EQ(player.GetFreezeCount(), 1.0f);
    player.Update(1.0f);
    EXPECT_FLOAT_EQ(player.GetFreezeTimeMult(), 1.0f) << "back after 2 s";
    EXPECT_FLOAT_EQ(player.GetTimeElapsed(h), 1.25f);
    player.Pause(h);
    EXPECT_TRUE(player.IsPaused(h));
    EXPECT_EQ(player.GetFreezeTimeMult(), 0.0f);
    player.SetSceneTimeMult(0.5f);
    player.UnPause(h);
    EXPECT_EQ(player.GetFreezeTimeMult(), 1.0f);
    EXPECT_EQ(player.GetSceneTimeMult(), 1.0f);
    EXPECT_EQ(player.GetFreezeCount(), 0.0f);
    // The length does not end a scene; the camera does, while time runs.
    player.Update(10.0f);
    EXPECT_TRUE(player.IsPlaying(h));
    player.HandleCameraFinished(h);
    player.SetFreezeTimeMult(0.0f);
    player.Update(0.1f);
    EXPECT_TRUE(player.IsPlaying(h)) << "time stands";
    player.SetFreezeTimeMult(1.0f);
    player.Update(0.1f);
    EXPECT_FALSE(player.IsPlaying(h));
    EXPECT_FALSE(player.IsPaused(h));
}

TEST(ScenePlayer, PlacementRule) {
    const SceneMatrix44 identity = ComputeTransform({1, 2, 3}, {0, 0, -1}, {0, 1, 0});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(identity.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
    EXPECT_FLOAT_EQ(identity.m[3][2], 3.0f);
    // Facing +x: forward (third column) is -x.
    const SceneMatrix44 m = ComputeTransform({}, {1, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(m.m[0][2], -1.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
}

}  // namespace

// ---- the scene characters' slots ----

struct FakeModels : ISceneCharacterModels {
    int32_t playerType = 7;
    bool playerModel = true, recipes = true;
    std::vector<std::string> calls;
    const char* GetPlayerSchemaName() const override { return "player"; }
    int32_t BorrowPlayerModel(uint32_t slot, int32_t type) override {
        calls.push_back("borrow " + std::to_string(slot));
        if (!playerModel) return -1;
        const int32_t saved = playerType;
        playerType = type;
        return saved;
    }
    void ReturnPlayerModel(uint32_t slot, int32_t saved) override {
        calls.push_back("return " + std::to_string(slot));
        playerType = saved;
    }
    bool CreateModel(uint32_t slot, assman::cAssetID, int32_t, const Zadivo::HierarchyData*) override {
        calls.push_back("create " + std::to_string(slot));
        return recipes;
    }
    void ReleaseModel(uint32_t slot) override { calls.push_back("release " + std::to_string(slot)); }
    const AnimCmdSys::Matrix* GetInvBindPose(uint32_t, uint32_t& count) const override { return count = 0, nullptr; }
    SceneMatrix44 GetLocalToWorldMatrix(uint32_t slot) const override { return placed[slot]; }
    void SetLocalToWorldMatrix(uint32_t slot, const SceneMatrix44& m) override { placed[slot] = m; }
    Zadivo::PlaybackDataManager* GetPlaybackDataManager() const override { return nullptr; }
    SceneMatrix44 placed[8];
};

TEST_F(SceneLoaderTest, CharactersTakeEightSlotsAndGiveBorrowedModelsBack) {
    const Image image = Build(kScenes);
    SceneBinDirectory d(image.words.data(), image.size);
    FakeAssets assets;
    SceneLoader loader(d, assets);
    ASSERT_TRUE(loader.LoadAndCallback(SceneNameHash("own"), Count).IsSuccess());
    ASSERT_TRUE(UpdateUntil(loader, [&] { return gCallbacks == 1; }));
    FakeModels models;
    SceneCharacterManager characters(loader, &models);
    const uint32_t own = SceneNameHash("own");
    EXPECT_EQ(characters.InstanceCharacter(own, "player", "scene/none.abin", "n_0"), nullptr) << "no database";
    IEntity* borrowed = characters.InstanceCharacter(own, "player", "scene/a.abin", "a_0");
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(models.playerType, kEntityTypeNISCharacter) << "retyped for the scene";
    EXPECT_FALSE(characters.OwnsModel(0));
    std::vector<IEntity*> made = {borrowed};
    for (int i = 1; i < 8; ++i) {
        IEntity* e = characters.InstanceCharacter(own, "other", "scene/a.abin", "a_0");
        ASSERT_NE(e, nullptr) << i;
        made.push_back(e);
    }
    EXPECT_EQ(characters.FindFreeManagerIndex(), -1);
    EXPECT_EQ(characters.InstanceCharacter(own, "other", "scene/a.abin", "a_0"), nullptr) << "a ninth";
    EXPECT_EQ(characters.GetCharacter(0), borrowed) << "the slot in use kept";
    dizov::Delete(made[0]);
    EXPECT_EQ(models.playerType, 7) << "its old type back";
    EXPECT_EQ(characters.FindFreeManagerIndex(), 0);
    models.recipes = false;
    EXPECT_EQ(characters.InstanceCharacter(own, "other", "scene/a.abin", "a_0"), nullptr) << "no recipe";
    EXPECT_EQ(characters.FindFreeManagerIndex(), 0) << "the refused character's slot is free again";
    models.playerModel = false;
    EXPECT_EQ(characters.InstanceCharacter(own, "player", "scene/a.abin", "a_0"), nullptr) << "no player model to borrow";
    // A character plays at every time change and places its model; a swap to a database that is
    // not loaded leaves it without a pose.
    made[1]->SetSceneTransform(SceneMatrix44{});
    made[1]->SetTime(1.0f);
    EXPECT_NEAR(models.placed[1].m[3][1], 1.2f, 3e-3f) << "the bind pose's hips risen";
    EXPECT_EQ(characters.GetLocalToWorldMatrix(1).m[3][1], models.placed[1].m[3][1]);
    uint32_t bones = 0;
    EXPECT_NE(characters.GetSkaterBoneBuffer(1, &bones), nullptr);
    EXPECT_EQ(bones, scenetest::kCharacterBones);
    made[1]->SwapAnimation("scene/none.abin", "n_0");
    EXPECT_EQ(characters.GetSkaterBoneBuffer(1), nullptr);
    EXPECT_EQ(characters.GetSkaterBoneBuffer(0), nullptr) << "an empty slot";
    for (size_t i = 1; i < made.size(); ++i) dizov::Delete(made[i]);
    EXPECT_EQ(models.calls.back(), "release 7");
    EXPECT_EQ(characters.FindFreeManagerIndex(), 0);
}

namespace {

// The scene the command line asks for: loaded by the facade's frame begins, played at its place,
// ended at its length, then destroyed and unloaded; a name the directory lacks plays nothing.
TEST_F(SceneLoaderTest, TheAskedSceneIsLoadedPlayedOnceAndUnloaded) {
    const Image image = Build("scene fly type=Flythrough length=0.5 location=1,2,3\n");
    const struct {
        const char* asked;
        bool plays;
    } cases[] = {{"fly", true}, {"nothere", false}};
    for (const auto& c : cases) {
        SceneManager::PlaySceneOnBoot(c.asked);
        SceneManager scenes;
        scenes.InitFromImage(image.words.data(), image.size);
        ScenePlayer* player = scenes.Player();
        ASSERT_NE(player, nullptr);
        const uint32_t fly = SceneNameHash("fly");
        bool played = false;
        float at[3] = {};
        uint32_t framesPlayed = 0;
        for (int frame = 0; frame < 60; ++frame) {  // 2 s: the load, 0.5 s of play, the end
            scenes.UpdateFrameBegin(1.0f / 30.0f);
            const uint32_t handle = player->GetNumActiveScenes() ? player->GetActiveSceneHandle(0) : 0;
            if (const Scene* scene = handle ? player->GetScene(handle) : nullptr) {
                played = true;
                ++framesPlayed;
                at[0] = scene->GetTransform().m[3][0], at[1] = scene->GetTransform().m[3][1], at[2] = scene->GetTransform().m[3][2];
                EXPECT_TRUE(player->IsPlaying(handle));
            }
        }
        EXPECT_EQ(played, c.plays) << c.asked;
        if (c.plays) {
            EXPECT_EQ(at[0], 1.0f);
            EXPECT_EQ(at[1], 2.0f);
            EXPECT_EQ(at[2], 3.0f);
            EXPECT_NEAR(float(framesPlayed), 0.5f * 30.0f, 1.0f) << "played for its length";
            EXPECT_TRUE(scenes.Loader()->IsUnLoaded(fly));
            for (uint32_t i = 0; i < player->GetNumActiveScenes(); ++i) EXPECT_EQ(player->GetActiveSceneHandle(i), 0u) << "destroyed";
        }
    }
}

// The asset managers end a request on whichever thread pumps them: the load thread does while a
// module loads. A platform thread ends each request here while the main thread spins on the host
// until it has, the order a fast host gives: the character loader goes on only after the main
// thread's next wait, never at the look right after, so the pass that goes on is the same on any
// host. On the thread that ended it (the main thread's own updates) it goes on at once, as the
// other tests show.
struct OtherThreadAnswers {
    OSThread thread{};
    OSSemaphore go{};
    std::atomic<assman::cAssetRequestCallback*> callback{nullptr};
    std::atomic<int> answered{0};

    static void* Entry(void* p) {
        auto* self = static_cast<OtherThreadAnswers*>(p);
        for (;;) {
            OSWaitSemaphore(&self->go);
            assman::cAssetRequestCallback* cb = self->callback.exchange(nullptr);
            if (!cb) return nullptr;
            cb->OnComplete(assman::cAssetID(200));
            self->answered.fetch_add(1);
        }
    }
    OtherThreadAnswers() {
        OSInitSemaphore(&go, 0);
        OSCreateThread(&thread, Entry, this, nullptr, 65536, 16, 0);
        OSResumeThread(&thread);
    }
    ~OtherThreadAnswers() {
        OSSignalSemaphore(&go);
        OSJoinThread(&thread, nullptr);
    }
    // Ends the request there and returns once it has.
    void Answer(assman::cAssetRequestCallback* cb) {
        const int before = answered.load();
        callback.store(cb);
        OSSignalSemaphore(&go);
        while (answered.load() == before) {
        }
    }
};

struct HandOverClock {
    const char* name;
    platform::os::ClockMode clock;
    bool seenAtOnce;
};

class SceneCharacterHandOver : public ::testing::TestWithParam<HandOverClock> {
protected:
    void TearDown() override { platform::os::SetClockMode(platform::os::ClockMode::Virtual); }
};

TEST_P(SceneCharacterHandOver, ARequestEndedOnAnotherThreadIsTakenAfterTheLoadersNextWait) {
    const HandOverClock& c = GetParam();
    platform::os::SetClockMode(c.clock);
    FakeAssets assets;
    OtherThreadAnswers other;
    SceneCharacterLoader character(assets, "scene_char", Character::Category_Marquee);
    character.Load();
    ASSERT_EQ(assets.pending.size(), 1u) << "the player's skater's unload";
    other.Answer(assets.pending.back());
    assets.pending.clear();
    // Until the unload is taken in, the scene character is not asked for.
    EXPECT_FALSE(character.IsLoaded()) << c.name;
    EXPECT_EQ(assets.pending.size(), c.seenAtOnce ? 1u : 0u) << c.name;
    OSYieldThread();
    EXPECT_FALSE(character.IsLoaded()) << c.name << ": the scene character is asked for";
    ASSERT_EQ(assets.pending.size(), 1u) << c.name;
    other.Answer(assets.pending.back());
    assets.pending.clear();
    EXPECT_EQ(character.IsLoaded(), c.seenAtOnce) << c.name;
    OSYieldThread();
    EXPECT_TRUE(character.IsLoaded()) << c.name << ", after a yield";
    EXPECT_EQ(uint64_t(character.GetCharacterAssetID()), 200u) << c.name;
}

const HandOverClock kHandOverClocks[] = {
    {"virtual", platform::os::ClockMode::Virtual, false},
    {"real", platform::os::ClockMode::Real, true},
};

INSTANTIATE_TEST_SUITE_P(Clocks, SceneCharacterHandOver, ::testing::ValuesIn(kHandOverClocks),
                         [](const ::testing::TestParamInfo<HandOverClock>& info) { return std::string(info.param.name); });

}  // namespace
