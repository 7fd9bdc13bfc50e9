#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "scaffold/AppStubs.h"
#include "vykchallengeassets/ChallengeAssetManager.h"
#include "vykchallengeassets/ChallengeHullLoader.h"
#include "assets/VykAssetManager.h"
#include "locations/LocationManager.h"
#include "scaffold/HashName.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"
#include "tools/worlddata/LevelArena.h"
#include "ztarena_base/Arena.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::Challenge;

// Challenges with hull lists: two hulls, six (more than fit), a name that is no plain file name,
// one accepted once loaded (mode 1), and sixteen fillers for the table's limit.
std::string HullChallenges() {
    std::string text = R"(
collection challenges hulls_two
  ChallengeName = "hulls_two"
  RequiredChallengeHulls = ["hull_a", "hull_b"]
end
collection challenges hulls_six
  ChallengeName = "hulls_six"
  RequiredChallengeHulls = ["h1", "h2", "h3", "h4", "h5", "h6"]
end
collection challenges hulls_bad
  ChallengeName = "hulls_bad"
  RequiredChallengeHulls = ["..\\..\\system", "good", "c:evil"]
end
collection challenges hulls_accepted
  ChallengeName = "hulls_accepted"
  AssetLoadMode = 1
end
)";
    for (int i = 0; i < 16; ++i) {
        const std::string name = "filler_" + std::to_string(i);
        text += "collection challenges " + name + "\n  ChallengeName = \"" + name + "\"\nend\n";
    }
    return text;
}

// A hull loader that answers when the test says so.
class FakeHulls : public IChallengeHullLoader {
public:
    assman::cAssetID LoadHull(const char* fileName, cChallengeAssetManager&) override {
        loads.emplace_back(fileName);
        return assman::cAssetID(1000 + loads.size());
    }
    bool UnloadHull(assman::cAssetID id, cChallengeAssetManager&) override {
        unloads.push_back(uint64_t(id));
        return !refuseUnloads;
    }
    std::vector<std::string> loads;
    std::vector<uint64_t> unloads;
    bool refuseUnloads = false;
};

struct Completions {
    std::vector<uint64_t> keys;
    void On(const cMsgChallengeAssetLoadComplete& m) { keys.push_back(m.fActivityKey); }
};

class ChallengeAssetsTest : public challenge_test::ChallengeSimTest {
protected:
    std::string ExtraSources() override { return HullChallenges(); }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        assets = std::make_unique<cChallengeAssetManager>(*Challenges().ActivityManager, &Challenges().EventBroadcaster,
                                                          Challenges().AIManager, Challenges().CharacterManager, &hulls);
        handle.Set(Challenges().EventBroadcaster.AddHandler(&completions, &Completions::On, 0));
    }
    void TearDown() override {
        handle.Release();
        assets.reset();
        ChallengeSimTest::TearDown();
    }
    cActivity& Named(const char* name) {
        cActivity* a = Challenges().ActivityManager->GetChallenge(Attrib::StringToKey(name));
        EXPECT_NE(a, nullptr) << name;
        return *a;
    }
    int32_t StateOf(const char* name) {
        const auto* info = assets->FindLoadInfo(name);
        return info ? int32_t(info->State) : -1;
    }
    void Update(int n = 1) {
        for (int i = 0; i < n; ++i) assets->Update(nullptr);
        Challenges().EventBroadcaster.Dispatch();
    }
    uint64_t Id(size_t request) { return 1000 + request; }  // the fake's id of its n-th load (from 1)

    FakeHulls hulls;
    std::unique_ptr<cChallengeAssetManager> assets;
    Completions completions;
    Postrel::SmartHandle handle;
};

// Without a list the one hull is named after the challenge; the load completes once accepted.
TEST_F(ChallengeAssetsTest, WithoutAListOneHullNamedAfterTheChallengeLoads) {
    cActivity& contest = *Contest();
    EXPECT_TRUE(assets->IsAssetLoadComplete(contest)) << "no entry";
    assets->LoadChallengeAssets(contest);
    EXPECT_FALSE(assets->IsAssetLoadComplete(contest));
    Update();
    ASSERT_EQ(hulls.loads, std::vector<std::string>{"data/content/missions/demo_score_contest.rg2"});
    EXPECT_EQ(StateOf("demo_score_contest"), eChallengeLoadState_WaitingForChallengeHull);
    Update(3);
    EXPECT_EQ(StateOf("demo_score_contest"), 1) << "the loader has not answered";
    assets->AssetAdded(Id(1));
    EXPECT_EQ(assets->GetNumAllocatedAssets(), 1);
    Update(5);
    EXPECT_EQ(StateOf("demo_score_contest"), eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted)
        << "waits until accepted";
    EXPECT_TRUE(completions.keys.empty());
    assets->ChallengeAccepted(&contest);
    Update(4);
    EXPECT_EQ(StateOf("demo_score_contest"), eChallengeLoadState_LoadComplete);
    EXPECT_TRUE(assets->IsAssetLoadComplete(contest));
    EXPECT_EQ(completions.keys, std::vector<uint64_t>{contest.GetUniqueID()});

    assets->UnloadChallengeAssets(contest);
    Update(2);
    EXPECT_EQ(hulls.unloads, std::vector<uint64_t>{Id(1)});
    assets->AssetRemoved(Id(1));
    Update(2);
    EXPECT_EQ(assets->GetLoadInfoCount(), 0u);
    EXPECT_EQ(assets->GetNumAllocatedAssets(), 0);
    EXPECT_TRUE(assets->IsAssetUnloadComplete(contest));
}

// A shutdown while the second hull loads: the load stops after it, then both unload in reverse.
TEST_F(ChallengeAssetsTest, AShutdownDuringTheSecondHullUnloadsBothInReverse) {
    cActivity& two = Named("hulls_two");
    assets->LoadChallengeAssets(two);
    Update();
    assets->AssetAdded(Id(1));
    ASSERT_EQ(hulls.loads.size(), 2u);
    EXPECT_EQ(hulls.loads[1], "data/content/missions/hull_b.rg2");
    assets->ShutdownActivity(&two);
    EXPECT_EQ(StateOf("hulls_two"), 1) << "the hull in flight arrives first";
    assets->AssetAdded(Id(2));
    EXPECT_EQ(StateOf("hulls_two"), eChallengeLoadState_AllChallengeHullsLoaded);
    Update(2);
    ASSERT_EQ(hulls.unloads, std::vector<uint64_t>{Id(2)});
    assets->AssetRemoved(Id(2));
    EXPECT_EQ(hulls.unloads, (std::vector<uint64_t>{Id(2), Id(1)}));
    assets->AssetRemoved(Id(1));
    Update(2);
    EXPECT_EQ(assets->GetLoadInfoCount(), 0u);
    EXPECT_EQ(hulls.loads.size(), 2u);
    EXPECT_TRUE(completions.keys.empty()) << "an unloaded challenge never reports loaded";
}

TEST_F(ChallengeAssetsTest, AnUnstartedEntryGoesWithoutTheLoader) {
    assets->LoadChallengeAssets(Named("hulls_two"));
    assets->UnloadChallengeAssets(Named("hulls_two"));
    EXPECT_EQ(StateOf("hulls_two"), eChallengeLoadState_UnloadComplete);
    Update();
    EXPECT_EQ(assets->GetLoadInfoCount(), 0u);
    EXPECT_TRUE(hulls.loads.empty() && hulls.unloads.empty());
}

// Hull lists are data: past four only the first four load, and a name that is no plain file
// name counts as missing without a request.
TEST_F(ChallengeAssetsTest, HullListsAreCutToFourAndBadNamesAreMissing) {
    EXPECT_EQ(cChallengeAssetManager::NumberOfRequiredChallengeHulls(Named("hulls_six")), 4);
    assets->LoadChallengeAssets(Named("hulls_six"));
    Update();
    for (size_t i = 1; i <= 4; ++i) assets->AssetAdded(Id(i));
    EXPECT_EQ(hulls.loads.size(), 4u);
    EXPECT_EQ(StateOf("hulls_six"), eChallengeLoadState_AllChallengeHullsLoaded);

    hulls.loads.clear();
    assets->LoadChallengeAssets(Named("hulls_bad"));
    assets->UnloadChallengeAssets(Named("hulls_six"));
    Update(3);  // the six unload one at a time meanwhile; the bad one loads after the six's load ended
    EXPECT_EQ(hulls.loads, std::vector<std::string>{"data/content/missions/good.rg2"});
    char name[cChallengeAssetManager::kMaxHullFileName];
    EXPECT_FALSE(cChallengeAssetManager::GenerateChallengeHullFileName(Named("hulls_bad"), 0, name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(cChallengeAssetManager::GenerateChallengeHullFileName(Named("hulls_bad"), 2, name));
    EXPECT_FALSE(cChallengeAssetManager::GenerateChallengeHullFileName(Named("hulls_bad"), 3, name)) << "past the list";
}

// Mode 1 counts as accepted once the hulls are in; a 17th challenge is refused and reported
// loaded at once so that its script goes on.
TEST_F(ChallengeAssetsTest, AcceptedOnLoadAndTheSeventeenthChallenge) {
    cActivity& accepted = Named("hulls_accepted");
    assets->LoadChallengeAssets(accepted);
    Update();
    assets->AssetAdded(Id(1));
    Update(5);
    EXPECT_EQ(StateOf("hulls_accepted"), eChallengeLoadState_LoadComplete);
    ASSERT_EQ(completions.keys, std::vector<uint64_t>{accepted.GetUniqueID()});
    for (int i = 0; i < 15; ++i) assets->LoadChallengeAssets(Named(("filler_" + std::to_string(i)).c_str()));
    EXPECT_EQ(assets->GetLoadInfoCount(), 16u);
    cActivity& seventeenth = Named("filler_15");
    assets->LoadChallengeAssets(seventeenth);
    EXPECT_EQ(assets->GetLoadInfoCount(), 16u);
    Challenges().EventBroadcaster.Dispatch();
    EXPECT_EQ(completions.keys.back(), seventeenth.GetUniqueID());
    EXPECT_TRUE(assets->IsAssetLoadComplete(seventeenth)) << "it has no entry";
}

// The loading screen ends when the load completes; an unload the loader refuses counts as done,
// so the game's unload never waits on it.
TEST_F(ChallengeAssetsTest, TheLoadingScreenEndsWithTheLoadAndARefusedUnloadCountsAsDone) {
    cActivity& accepted = Named("hulls_accepted");
    assets->LoadChallengeAssets(accepted);
    assets->ActivateChallengeAssetLoadingScreen(accepted, Vyk::TRANSITION_END_PARAM_NORMAL, Vyk::TRANSITION_TYPE_NONE);
    EXPECT_EQ(assets->GetLoadScreenActivity(), &accepted);
    Update();
    assets->AssetAdded(Id(1));
    Update(6);
    EXPECT_FALSE(assets->IsLoadingScreenActive());
    hulls.refuseUnloads = true;
    assets->UnloadAll();
    Update(4);  // 8 to 9, the refused request (11), 12, erased
    EXPECT_EQ(hulls.unloads, std::vector<uint64_t>{Id(1)});
    EXPECT_TRUE(assets->IsAllUnloadComplete());
    EXPECT_EQ(assets->GetNumAllocatedAssets(), 0);
}

// In the challenge system: the main challenge's start asks for its hull, the entry waits for the
// acceptance, and the game's unload empties the table. The hull goes through the system's loader,
// whose answers come from the loader thread, so the steps wait on the state with a bound.
TEST_F(ChallengeAssetsTest, TheSystemsAssetManagerFollowsTheMainChallenge) {
    Challenges().GameLoad();
    ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("demo_score_contest")));
    cChallengeAssetManager& own = *Challenges().AssetManager;
    const auto stepsUntil = [&](eChallengeLoadState state) {
        for (int i = 0; i < 2000; ++i) {
            Step();
            const auto* info = own.FindLoadInfo("demo_score_contest");
            if (info && info->State == state) return true;
            Qe::Thread::ThreadSleep(1);
        }
        return false;
    };
    ASSERT_TRUE(stepsUntil(eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted));
    Step(10);
    EXPECT_EQ(own.FindLoadInfo("demo_score_contest")->State, eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted)
        << "it waits until the challenge is accepted";
    Challenges().ChallengeAccepted(Contest());
    EXPECT_TRUE(stepsUntil(eChallengeLoadState_LoadComplete));
    Challenges().GameUnload();
    EXPECT_TRUE(own.IsAllUnloadComplete());
}

// The real loader: hull_a is a hull arena on the disc, hull_b is missing. The hull reaches both
// threads (its location is entered on the simulation's), the missing one is skipped, and the
// unload withdraws and releases the arena.
class ChallengeHullLoaderTest : public ChallengeAssetsTest {
protected:
    void SetUp() override {
        // On the disc before the vault's load builds the disc's file table.
        const auto hull = corvalo::tools::worlddata::BuildHullArena(0x9100, "hull_a_kicker", {4, 0, -6});
        ASSERT_TRUE(hull.error.empty()) << hull.error;
        corvalo::test::WriteDiscFile("vaultdisc/data/content/missions/hull_a.rg2", hull.file);
        ChallengeAssetsTest::SetUp();
        if (HasFatalFailure()) return;
        real = std::make_unique<cChallengeHullLoader>(*manager, sim, pres);
        assets->SetHullLoader(real.get());
        presSide.Attach(pres);
    }
    void TearDown() override {
        if (assets) assets->SetHullLoader(nullptr);
        real.reset();
        presSide.Detach();
        ChallengeAssetsTest::TearDown();
    }
    // A frame: the simulation (its dispatch), the presentation's dispatch, the asset manager.
    template <typename F> bool FramesUntil(F done) {
        for (int i = 0; i < 4000; ++i) {
            Step();
            pres.Dispatch();
            Update();
            if (done()) return true;
            Qe::Thread::ThreadSleep(1);
        }
        return false;
    }
    bool KickerEntered() { return simulation->GetLocationManager()->IsValidLocation("hull_a_kicker"); }

    std::unique_ptr<cChallengeHullLoader> real;
    challenge_test::PresentationAnswers presSide;
};

TEST_F(ChallengeHullLoaderTest, AHullLoadsOnBothThreadsAndUnloadsThroughTheArenaLoader) {
    cActivity& two = Named("hulls_two");
    const assman::cAssetID a = assman::cAssetID(assman::HashName64("data/content/missions/hull_a.rg2"));
    EXPECT_FALSE(KickerEntered());
    assets->LoadChallengeAssets(two);
    assets->ChallengeAccepted(&two);
    ASSERT_TRUE(FramesUntil([&] { return StateOf("hulls_two") == eChallengeLoadState_LoadComplete; }));
    EXPECT_TRUE(KickerEntered()) << "the simulation entered the hull's location";
    EXPECT_EQ(presSide.registered, 1) << "announced to the presentation once";
    EXPECT_EQ(real->GetHullsHeld(), 1u);
    EXPECT_EQ(assets->GetNumAllocatedAssets(), 1) << "hull_b is missing and skipped";
    const auto* info = assets->FindLoadInfo("hulls_two");
    EXPECT_EQ(uint64_t(info->ChallengeHullAssetID[0]), uint64_t(a));
    EXPECT_EQ(info->ChallengeHullAssetID[1], assman::kNullAssetID);
    EXPECT_NE(manager->GetRegistryObject<cArena>(a), nullptr);
    EXPECT_EQ(completions.keys, std::vector<uint64_t>{two.GetUniqueID()});

    assets->UnloadChallengeAssets(two);
    ASSERT_TRUE(FramesUntil([&] { return assets->IsAllUnloadComplete() && !real->IsPendingRequests(); }));
    EXPECT_FALSE(KickerEntered()) << "the location went with its arena";
    EXPECT_EQ(presSide.registered, 0);
    EXPECT_EQ(real->GetHullsHeld(), 0u);
    EXPECT_EQ(assets->GetNumAllocatedAssets(), 0);
    EXPECT_EQ(manager->GetRegistryObject<cArena>(a), nullptr) << "released";
}

// The system installs the real loader over the game asset manager; the game's unload waits for it.
TEST_F(ChallengeHullLoaderTest, TheSystemLoadsTheMainChallengesHullAndTheGameUnloadWithdrawsIt) {
    ASSERT_NE(Challenges().HullLoader, nullptr);
    Challenges().GameLoad();
    ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("hulls_two")));
    Challenges().ChallengeAccepted(&Named("hulls_two"));
    cChallengeAssetManager& own = *Challenges().AssetManager;
    ASSERT_TRUE(FramesUntil([&] {
        const auto* info = own.FindLoadInfo("hulls_two");
        return info && info->State == eChallengeLoadState_LoadComplete;
    }));
    EXPECT_TRUE(KickerEntered());
    EXPECT_EQ(own.GetNumAllocatedAssets(), 1);
    Challenges().GameUnload();
    EXPECT_TRUE(own.IsAllUnloadComplete());
    EXPECT_EQ(own.GetNumAllocatedAssets(), 0) << "unloaded, not abandoned";
    EXPECT_EQ(Challenges().HullLoader->GetHullsHeld(), 0u);
    EXPECT_FALSE(KickerEntered());
}

}  // namespace
