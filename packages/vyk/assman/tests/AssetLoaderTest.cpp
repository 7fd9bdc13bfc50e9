#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "assman/ArenaAssetInfo.h"
#include "assman/AssetLoader.h"
#include "assman/AssetRegistry.h"
#include "scaffold/AppMan.h"
#include "thread/Thread.h"
#include "ztarena_base/Arena.h"

namespace assman::test {
namespace {

const cAssetType kBlob{"Blob"};

Bytes Small(uint32_t n, uint8_t seed) {
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i) b[i] = uint8_t(i * 3 + seed);
    return b;
}

class AssetLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Files();
        memory.Install();
        loader = std::make_unique<cAssetLoader>(&manager, &registry, nullptr);
        Files().Put("small.bin", Small(700, 1));
    }
    void TearDown() override {
        EXPECT_TRUE(WaitUntil([&] { return loader->GetFreeRequestCount() == cAssetLoader::kNumRequests; }));
        manager.DropAll();
        loader.reset();
        memory.Uninstall();
        EXPECT_EQ(memory.live.load(), 0) << "every resource given back";
    }
    cAssetInfo KnownLevelInfo() {
        cAssetInfo info;
        EXPECT_TRUE(SyncCreateArenaAssetInfo("dvd:assets/level.arena", info));
        return info;
    }

    RecordingManager manager;
    cAssetRegistry registry;
    CountingResourceAllocator memory;
    std::unique_ptr<cAssetLoader> loader;
};

TEST_F(AssetLoaderTest, LoadsFromTheDiscAndFromArchiveMembersRawAndCompressed) {
    const char* names[] = {"dvd:assets/level.arena", "assets/level.arena", "big:raw.big|level.arena",
                           "big:packed.big|level.arena", "level.arena"};
    uint64_t id = 1000;
    for (const char* name : names) {
        for (bool known : {true, false}) {
            for (bool blocking : {true, false}) {
                ++id;
                if (known) manager.AddAssetInfo(id, KnownLevelInfo());
                RecordingCallback done;
                if (blocking) {
                    ASSERT_TRUE(loader->LoadAsset(name, id, kAssetType_Arena)) << name;
                } else {
                    ASSERT_TRUE(loader->LoadAsset(name, id, kAssetType_Arena, &done)) << name;
                    ASSERT_TRUE(WaitUntil([&] { return done.completed.load() == 1; })) << name;
                    EXPECT_EQ(done.lastID.load(), id);
                }
                EXPECT_EQ(manager.Contents(id), LevelArena()) << name << (known ? " known" : " unknown");
                const cAssetInfo* info = manager.GetAssetInfo(id);
                ASSERT_NE(info, nullptr);
                EXPECT_EQ(info->AssetSize(), LevelArena().size());
                EXPECT_EQ(manager.GetAssetInfoRefCount(id), known ? 2 : 1) << "the load keeps its info reference";
                ASSERT_TRUE(loader->UnloadAsset(id));
                EXPECT_EQ(manager.GetAsset(id), nullptr);
                EXPECT_EQ(manager.GetAssetInfoRefCount(id), known ? 1 : 0) << "the unload drops one";
                if (known) manager.RemoveAssetInfoRef(id);
            }
        }
    }
    EXPECT_EQ(manager.processed.load(), manager.unprocessed.load());
}

TEST_F(AssetLoaderTest, AnAlreadyLoadedAssetCompletesWithoutReadingTheFile) {
    ASSERT_TRUE(loader->LoadAsset("mem:small.bin", 1, kBlob));
    const int opens = Files().Opens("small.bin");
    RecordingCallback done;
    ASSERT_TRUE(loader->LoadAsset("mem:small.bin", 1, kBlob, &done));
    EXPECT_EQ(done.completed.load(), 1) << "at once, on the requesting thread";
    EXPECT_EQ(Files().Opens("small.bin"), opens);
    EXPECT_EQ(manager.GetLoadedCount(1), 2);
    EXPECT_EQ(manager.processed.load(), 1);
}

TEST_F(AssetLoaderTest, AnUnloadCompletesBeforeTheAssetIsUnprocessed) {
    ASSERT_TRUE(loader->LoadAsset("mem:small.bin", 2, kBlob));
    RecordingCallback done(&manager);
    ASSERT_TRUE(loader->UnloadAsset(2, &done));
    ASSERT_TRUE(WaitUntil([&] { return manager.unprocessed.load() == 1; }));
    const std::vector<std::string> log = manager.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "complete");
    EXPECT_EQ(log.back(), "unprocess");
    EXPECT_EQ(done.completed.load(), 1);
}

TEST_F(AssetLoaderTest, AnUnknownAssetGetsOneBlockOfTheFileSizeAlignedTo32) {
    ASSERT_TRUE(loader->LoadAsset("mem:small.bin", 3, kBlob));
    const cAssetInfo* info = manager.GetAssetInfo(3);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(uint32_t(info->mAssetType), uint32_t(kBlob));
    EXPECT_EQ(info->mAssetResourceDescriptor.m_baseResourceDescriptors[0], zt::BaseResourceDescriptor(700, 32));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(info->mAssetResourceDescriptor.m_baseResourceDescriptors[i], zt::BaseResourceDescriptor()) << i;
    EXPECT_EQ(manager.Contents(3), Small(700, 1));
}

// The first request stops in its open; 127 more queue behind it, so all 128 are in use.
class FullLoader : public AssetLoaderTest {
protected:
    void FillWith(cAssetRequestCallback* first) {
        Files().Put("held.bin", Small(100, 9));
        Files().Hold("held.bin");
        ASSERT_TRUE(loader->LoadAsset("mem:held.bin", 10, kBlob, first));
        Files().Reached();
        for (int i = 0; i < cAssetLoader::kNumRequests - 1; ++i) ASSERT_TRUE(loader->LoadAsset("mem:small.bin", 11, kBlob, &queued));
        EXPECT_EQ(loader->GetFreeRequestCount(), 0);
    }
    RecordingCallback queued;
};

TEST_F(FullLoader, The129thRequestWaitsUntilOneIsFree) {
    RecordingCallback first;
    FillWith(&first);
    struct Context {
        cAssetLoader* loader = nullptr;
        RecordingCallback done;
        std::atomic<bool> returned{false};
    } ctx;
    ctx.loader = loader.get();
    Qe::Thread::Thread thread;
    thread.Begin(
        [](void* p) -> int32_t {
            auto* c = static_cast<Context*>(p);
            c->loader->LoadAsset("mem:small.bin", 12, kBlob, &c->done);
            c->returned = true;
            return 0;
        },
        &ctx);
    Qe::Thread::ThreadSleep(200);  // lets the thread run until it waits
    EXPECT_FALSE(ctx.returned.load()) << "no request was free";
    Files().Release();
    thread.WaitForEnd();
    EXPECT_TRUE(ctx.returned.load());
    ASSERT_TRUE(WaitUntil([&] { return ctx.done.completed.load() == 1 && queued.completed.load() == 127; }));
    EXPECT_EQ(first.completed.load(), 1);
}

// A requester that answers its completion with another load, while every request is in use.
class LoadAgain : public cAssetRequestCallback {
public:
    explicit LoadAgain(cAssetLoader* l) : loader(l) {}
    void OnComplete(cAssetID) override { loadedAgain = loader->LoadAsset("mem:small.bin", 13, kBlob, &again); }
    cAssetLoader* loader;
    RecordingCallback again;
    std::atomic<bool> loadedAgain{false};
};

TEST_F(FullLoader, ACallbackThatLoadsAgainWhileAllAreInUseCompletes) {
    LoadAgain first(loader.get());
    FillWith(&first);
    Files().Release();
    ASSERT_TRUE(WaitUntil([&] { return first.again.completed.load() == 1 && queued.completed.load() == 127; }));
    EXPECT_TRUE(first.loadedAgain.load());
    EXPECT_NE(manager.GetAsset(13), nullptr);
}

// Threads that load and unload the same few assets, half of them waiting on each request: every
// request is answered, and at the end nothing is loaded or counted.
TEST_F(AssetLoaderTest, SixteenThreadsOfLoadsAndUnloadsLoseNoCompletion) {
    constexpr int kThreads = 16, kRounds = 12, kAssets = 4;
    for (int a = 0; a < kAssets; ++a) Files().Put("t" + std::to_string(a) + ".bin", Small(300 + a * 50, uint8_t(a)));
    struct Context {
        cAssetLoader* loader = nullptr;
        RecordingCallback* done = nullptr;
        int index = 0;
        std::atomic<int> blockingFailures{0};
    };
    RecordingCallback done;
    std::vector<std::unique_ptr<Context>> contexts;
    std::vector<std::unique_ptr<Qe::Thread::Thread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        contexts.push_back(std::make_unique<Context>());
        contexts.back()->loader = loader.get();
        contexts.back()->done = &done;
        contexts.back()->index = t;
        threads.push_back(std::make_unique<Qe::Thread::Thread>());
        threads.back()->Begin(
            [](void* p) -> int32_t {
                auto* c = static_cast<Context*>(p);
                for (int r = 0; r < kRounds; ++r) {
                    const int a = (c->index + r) % kAssets;
                    const std::string name = "mem:t" + std::to_string(a) + ".bin";
                    if (c->index % 2 == 0) {
                        c->loader->LoadAsset(name.c_str(), 500 + a, kBlob, c->done);
                        c->loader->UnloadAsset(500 + a, c->done);
                    } else {
                        if (!c->loader->LoadAsset(name.c_str(), 500 + a, kBlob)) ++c->blockingFailures;
                        if (!c->loader->UnloadAsset(500 + a)) ++c->blockingFailures;
                    }
                }
                return 0;
            },
            contexts.back().get());
    }
    for (auto& t : threads) t->WaitForEnd();
    const int expected = kThreads / 2 * kRounds * 2;
    ASSERT_TRUE(WaitUntil([&] { return done.completed.load() + done.failed.load() == expected; }))
        << done.completed.load() << " completed, " << done.failed.load() << " failed";
    EXPECT_EQ(done.failed.load(), 0);
    for (auto& c : contexts) EXPECT_EQ(c->blockingFailures.load(), 0);
    ASSERT_TRUE(WaitUntil([&] { return loader->GetFreeRequestCount() == cAssetLoader::kNumRequests; }));
    for (int a = 0; a < kAssets; ++a) {
        EXPECT_EQ(manager.GetAsset(500 + a), nullptr) << a;
        EXPECT_EQ(manager.GetAssetInfo(500 + a), nullptr) << "every load's info reference dropped by its unload";
    }
    EXPECT_EQ(manager.processed.load(), manager.unprocessed.load());
    EXPECT_EQ(memory.live.load(), 0);
}

// Each failing load is followed by a good one in the queue: the failure is reported, what it
// took is given back, its file is closed, and the next request runs.
TEST_F(AssetLoaderTest, FailedLoadsReportAndTheNextRequestStillRuns) {
    const Bytes& level = LevelArena();
    Files().Put("cut.arena", Bytes(level.begin(), level.begin() + level.size() - 10));
    Files().Put("header.arena", [&] { Bytes b = level; b[1] ^= 0xFF; return b; }());
    Files().Put("liar.bin", Small(300, 2), 600);
    Files().Put("refused.bin", Small(300, 3));
    Files().Put("huge.arena", level);
    const struct {
        const char* name;
        bool knownInfo;
        bool opens;  // the file opens, so the loader must close it
    } cases[] = {
        {"mem:missing.arena", false, false}, {"mem:missing.arena", true, false}, {"mem:cut.arena", true, true},
        {"mem:header.arena", false, true},   {"mem:header.arena", true, true},   {"mem:liar.bin", false, true},
        {"mem:refused.bin", false, true},    {"mem:huge.arena", true, true},
    };
    manager.checkArenas = true;
    manager.refuse = {6999};
    const cAssetInfo level_info = KnownLevelInfo();
    int n = 0;
    for (const auto& c : cases) {
        for (bool blocking : {false, true}) {
            ++n;
            const uint64_t id = std::string(c.name) == "mem:refused.bin" ? 6999 : 7000 + n * 2;
            // No allocator holds 3.75 GiB: the resource cannot be had.
            const bool huge = std::string(c.name) == "mem:huge.arena";
            if (c.knownInfo) manager.AddAssetInfo(id, huge ? cAssetInfo(kBlob, zt::ResourceDescriptor(0xF0000000u, 32)) : level_info);
            const int closes = Files().Closes();
            const int live = memory.live.load();
            RecordingCallback failing, next;
            if (blocking) {
                EXPECT_FALSE(loader->LoadAsset(c.name, id, kBlob)) << c.name;
            } else {
                ASSERT_TRUE(loader->LoadAsset(c.name, id, kBlob, &failing));
            }
            ASSERT_TRUE(loader->LoadAsset("dvd:assets/level.arena", id + 1, kBlob, &next));
            ASSERT_TRUE(WaitUntil([&] { return next.completed.load() == 1; })) << c.name;
            if (!blocking) {
                EXPECT_EQ(failing.failed.load(), 1) << c.name;
                EXPECT_EQ(failing.completed.load(), 0) << c.name;
                EXPECT_EQ(failing.lastID.load(), id);
            }
            EXPECT_EQ(manager.GetAsset(id), nullptr) << c.name;
            EXPECT_EQ(manager.GetAssetInfoRefCount(id), c.knownInfo ? 1 : 0) << c.name << ": its info reference given back";
            EXPECT_EQ(Files().Closes() - closes, c.opens ? 1 : 0) << c.name;
            EXPECT_EQ(memory.live.load(), live + 1) << c.name << ": only the good load holds memory";
            ASSERT_TRUE(loader->UnloadAsset(id + 1));
            if (c.knownInfo) manager.RemoveAssetInfoRef(id);
        }
    }
}

TEST_F(AssetLoaderTest, ANameOf256CharactersFailsTheRequest) {
    const std::string name = "mem:" + std::string(252, 'n');
    RecordingCallback done;
    EXPECT_FALSE(loader->LoadAsset(name.c_str(), 20, kBlob, &done));
    EXPECT_EQ(done.failed.load(), 1);
    EXPECT_FALSE(loader->LoadAsset(name.c_str(), 20, kBlob));
    EXPECT_FALSE(loader->LoadAsset(nullptr, 20, kBlob));
    EXPECT_EQ(loader->GetFreeRequestCount(), cAssetLoader::kNumRequests);
}

// The smallest application: only its exception callback matters here.
int gExceptionChecks = 0;
class CheckingApp : public AppMan {
public:
    void SystemEvent() override {}
    bool CanExit() override { return true; }
    ExceptionCallback GetExceptionCallback() override { return [] { ++gExceptionChecks; }; }
    Vyk::Input::InputManager* GetInputManager() override { return nullptr; }
    int32_t GetModuleUpdateTick() override { return 0; }
    void ConstructGameBootDependencies() override {}
    void ConstructPreStubBootDependencies() override {}
    void InBootControllerDisconnection() override {}
    bool IsInFE() override { return false; }
    void Init(int, char**) override {}
    void Purge() override {}
    void Flush() override {}
    bool PreUpdate() override { return false; }
    void PostPostUpdate() override {}
    void TimerCallback(int32_t) override {}
    void PanicExit() override {}
    void PanicExitPrep() override {}
};

TEST_F(AssetLoaderTest, BlockingWaitsRunTheApplicationsExceptionCallback) {
    CheckingApp app;
    gExceptionChecks = 0;
    Files().Put("slow.bin", Small(64, 4));
    Files().Hold("slow.bin");
    Qe::Thread::Thread releaser;
    releaser.Begin(
        [](void*) -> int32_t {
            Files().Reached();
            Qe::Thread::ThreadSleep(20);
            Files().Release();
            return 0;
        },
        nullptr);
    EXPECT_TRUE(loader->LoadAsset("mem:slow.bin", 30, kBlob));
    releaser.WaitForEnd();
    EXPECT_GT(gExceptionChecks, 0);
}

// Seeded damage to an arena file: cut at any length or a few bytes flipped, mostly in the header.
// The info functions agree with the arena file check, and the loader fails exactly the loads
// whose bytes do not match what they promise, leaving nothing behind.
TEST_F(AssetLoaderTest, SeededDamageIsRefusedCleanly) {
    const Bytes& level = LevelArena();
    const cAssetInfo knownInfo = KnownLevelInfo();
    std::mt19937 random(0xA55E7);
    manager.checkArenas = true;
    for (int round = 0; round < 150; ++round) {
        Bytes damaged = level;
        if (random() % 3 == 0) {
            damaged.resize(random() % (level.size() + 1));
        } else {
            for (int flips = 1 + int(random() % 3); flips > 0; --flips) {
                const size_t at = random() % 2 ? random() % zt::core::arena::kArenaRecordSize : random() % level.size();
                damaged[at] ^= uint8_t(1u << (random() % 8));
            }
        }
        Files().Put("fuzz.arena", damaged);
        zt::ResourceDescriptor stored;
        const bool sound = zt::core::arena::Arena::CheckFile(damaged.data(), uint32_t(damaged.size()), &stored);

        cAssetInfo sync;
        EXPECT_EQ(SyncCreateArenaAssetInfo("mem:fuzz.arena", sync), sound) << round;
        cAssetInfo async;
        EXPECT_EQ(RunSteps("mem:fuzz.arena", async).result, sound ? kArenaInfoStep_Done : kArenaInfoStep_Failed) << round;
        if (sound) {
            EXPECT_EQ(sync.mAssetResourceDescriptor, stored) << round;
            EXPECT_EQ(async.mAssetResourceDescriptor, stored) << round;
        }

        const uint64_t known = 90000 + round * 2, unknown = known + 1;
        manager.AddAssetInfo(known, knownInfo);
        const bool knownFits = damaged.size() >= level.size() &&
                               zt::core::arena::Arena::CheckFile(damaged.data(), uint32_t(level.size()), nullptr);
        EXPECT_EQ(loader->LoadAsset("mem:fuzz.arena", known, kAssetType_Arena), knownFits) << round;
        EXPECT_EQ(loader->LoadAsset("mem:fuzz.arena", unknown, kAssetType_Arena), sound) << round;
        EXPECT_EQ(manager.GetAsset(known) != nullptr, knownFits);
        EXPECT_EQ(manager.GetAssetInfoRefCount(known), knownFits ? 2 : 1) << round;
        EXPECT_EQ(manager.GetAssetInfoRefCount(unknown), sound ? 1 : 0) << round;
        for (uint64_t id : {known, unknown})
            if (manager.GetAsset(id)) loader->UnloadAsset(id);
        manager.RemoveAssetInfoRef(known);
        EXPECT_EQ(manager.GetAssetInfo(known), nullptr);
        EXPECT_EQ(memory.live.load(), 0) << round;
    }
}

}  // namespace
}  // namespace assman::test
