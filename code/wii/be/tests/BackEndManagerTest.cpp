#include <gtest/gtest.h>

#include <atomic>
#include <climits>

#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "dizov/MemCategoryMap.h"
#include "thread/Thread.h"

namespace {

using Vyk::BE::BackEndManager;
using Vyk::BE::eBE_MODULE_Total;

class BackEndManagerTest : public betest::BackEndTest {};

TEST_F(BackEndManagerTest, InitializeCreatesTheModulesInOrderAndInitsThemBySlot) {
    dizov::SingletonHolder<BackEndManager>::Destroy();
    StartTrace();
    BackEndManager::Initialize();
    const std::vector<std::string> expected = {
        "BackEndManager::Initialize", "new PlayersBackEnd", "new GameBackEnd", "new TricksBackEnd",
        "new UnlockablesBackEnd", "new CACBackEnd", "new ProfileBackEnd", "new ReplayBackEnd", "new LogBookBackend",
        "new StatsBackEnd", "new WipeoutBackEnd", "new MovableBackEnd", "new ScreenshotBackEnd", "GameBackEnd::Init",
        "PlayersBackEnd::Init", "TricksBackEnd::Init", "UnlockablesBackEnd::Init", "CACBackEnd::Init",
        "ProfileBackEnd::Init", "ReplayBackEnd::Init", "LogBookBackend::Init", "StatsBackEnd::Init",
        "WipeoutBackEnd::Init", "MovableBackEnd::Init", "ScreenshotBackEnd::Init",
    };
    EXPECT_EQ(TakeTrace(), expected);
    EXPECT_TRUE(BackEndManager::IsValid());
    for (int32_t slot = 0; slot < eBE_MODULE_Total; ++slot) {
        const Vyk::BE::IBackEndModule* module = BackEndManager::GetInterface(slot);
        if (slot == 4 || slot == 7) {
            EXPECT_EQ(module, nullptr) << slot;
            continue;
        }
        ASSERT_NE(module, nullptr) << slot;
        EXPECT_EQ(module->mInterfaceIndex, uint32_t(slot));
    }
    for (int32_t slot : {-1, 14, 15, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(BackEndManager::GetInterface(slot), nullptr) << slot;
}

TEST_F(BackEndManagerTest, BeforeInitializeEverySlotIsNullAndPurgeDoesNothing) {
    dizov::SingletonHolder<BackEndManager>::Destroy();
    EXPECT_FALSE(BackEndManager::IsValid());
    StartTrace();
    BackEndManager::Purge();
    EXPECT_TRUE(TakeTrace().empty());
    for (int32_t slot = 0; slot < eBE_MODULE_Total; ++slot) EXPECT_EQ(BackEndManager::GetInterface(slot), nullptr) << slot;
}

TEST_F(BackEndManagerTest, ASecondInitializePurgesFirstAndLeavesDefaults) {
    M<Vyk::BE::PlayersBackEnd>().SetPlayerScore(2, 500);
    M<Vyk::BE::ProfileBackEnd>().SetHeroPoints(77);
    M<Vyk::BE::GameBackEnd>().mLastChallengeIndex = 9;
    StartTrace();
    BackEndManager::Initialize();
    const std::vector<std::string> trace = TakeTrace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[1], "BackEndManager::Purge");
    EXPECT_EQ(trace[2], "new PlayersBackEnd");
    EXPECT_EQ(M<Vyk::BE::PlayersBackEnd>().GetPlayerScore(2), 0);
    EXPECT_EQ(M<Vyk::BE::ProfileBackEnd>().GetHeroPoints(), 0);
    EXPECT_EQ(M<Vyk::BE::GameBackEnd>().mLastChallengeIndex, 0);
}

TEST_F(BackEndManagerTest, ProfileInitReachesThePlayersWhileTheSlotsFill) {
    // Profile's Init resets the profile name, which refreshes player 0's name.
    EXPECT_STREQ(M<Vyk::BE::PlayersBackEnd>().GetPlayerName(0), "Profile Name 0");
    EXPECT_STREQ(M<Vyk::BE::PlayersBackEnd>().GetPlayerName(1), "");
}

// The load thread builds the back end while this thread keeps asking for modules: it gets null
// until the whole set is published, never a module that is still being built.
TEST_F(BackEndManagerTest, OtherThreadsSeeNoModuleUntilInitializeHasFinished) {
    dizov::SingletonHolder<BackEndManager>::Destroy();
    dizov::SingletonHolder<BackEndManager>::Create(dizov::kMemCategory_BE);
    struct Build {
        std::string builderSawPlayerName;
    } build;
    auto run = [](void* context) -> int32_t {
        auto* b = static_cast<Build*>(context);
        BackEndManager::Initialize();
        b->builderSawPlayerName = BackEndManager::Get<Vyk::BE::PlayersBackEnd>()->GetPlayerName(0);
        return 0;
    };
    Qe::Thread::Thread loader;
    ASSERT_NE(loader.Begin(run, &build), nullptr);
    while (loader.GetStatus() != Qe::Thread::Thread::kStatusEnded) {
        const Vyk::BE::IBackEndModule* profile = BackEndManager::GetInterface(Vyk::BE::eBE_MODULE_Profile);
        if (profile) {
            EXPECT_TRUE(BackEndManager::IsValid()) << "a module reached this thread before the set was published";
            EXPECT_STREQ(static_cast<const Vyk::BE::ProfileBackEnd*>(profile)->GetProfileName(-1), "");
        }
        Qe::Thread::ThreadSleep(0);
    }
    loader.WaitForEnd();
    EXPECT_EQ(build.builderSawPlayerName, "Profile Name 0");
    for (int32_t slot = 0; slot < eBE_MODULE_Total; ++slot)
        EXPECT_EQ(BackEndManager::GetInterface(slot) == nullptr, slot == 4 || slot == 7) << slot;
}

}  // namespace
