#include <gtest/gtest.h>

#include "code/fe/FrontEndManager.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/PauseMan.h"
#include "vykchallenge/tests/FakeActivityController.h"

namespace {

using namespace Vyk;
using Vyk::Challenge::cChallengePauseManager;

class ChallengePauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        pause = dizov::SingletonHolder<PauseMan>::Instance();
        pause->Clear();
        frontEnd = dizov::SingletonHolder<FE::FrontEndManager>::Instance();
        base = pause->GetStackDepth();
    }
    void TearDown() override {
        pause->Clear();
        dizov::SingletonHolder<FE::FrontEndManager>::Destroy();
    }
    uint32_t Depth() { return pause->GetStackDepth() - base; }

    Challenge::FakeActivityController controller;
    cChallengePauseManager manager{controller};
    PauseMan* pause = nullptr;
    FE::FrontEndManager* frontEnd = nullptr;
    uint32_t base = 0;
};

TEST_F(ChallengePauseTest, TheScreenAndContestPausesAreSeparateStates) {
    cChallengePauseManager::PauseSimulation();
    cChallengePauseManager::PauseSimulationForContest();
    EXPECT_EQ(Depth(), 2u);
    EXPECT_TRUE(pause->IsPaused(kPAUSE_FLAG_SIM));
    cChallengePauseManager::UnpauseSimulation();
    EXPECT_EQ(Depth(), 1u) << "the contest state stays";
    EXPECT_TRUE(pause->IsPaused(kPAUSE_FLAG_SIM));
    cChallengePauseManager::UnpauseSimulationForContest();
    EXPECT_EQ(Depth(), 0u);
    EXPECT_FALSE(pause->IsPaused(kPAUSE_FLAG_SIM));
}

TEST_F(ChallengePauseTest, AMainChallengeClosesThePauseMenuAndCompletingPullsOnlyThePlainPause) {
    frontEnd->mPauseMenuAllowed = true;
    manager.RunMainActivity(nullptr);
    EXPECT_FALSE(frontEnd->mPauseMenuAllowed);
    cChallengePauseManager::PauseSimulation();
    cChallengePauseManager::PauseSimulationForContest();
    manager.CompleteChallenge(nullptr, true);
    EXPECT_TRUE(frontEnd->mPauseMenuAllowed);
    EXPECT_EQ(Depth(), 1u);
    cChallengePauseManager::UnpauseSimulationForContest();
    EXPECT_EQ(Depth(), 0u) << "what stayed was the contest state";
}

TEST_F(ChallengePauseTest, UnloadingTheGameLiftsThePlainPause) {
    cChallengePauseManager::PauseSimulation();
    cChallengePauseManager::PauseSimulation();
    manager.GameUnload(nullptr);
    EXPECT_EQ(Depth(), 0u);
    EXPECT_FALSE(pause->IsPaused(kPAUSE_FLAG_SIM));
}

}  // namespace
