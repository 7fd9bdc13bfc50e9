// The central and race message components of the front end's HUD without a running UI: when
// each message reaches the screen's script, counted in HUD updates, and what waits meanwhile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/CentralHUD.h"
#include "code/fe/hud2/GatePassedHUD.h"
#include "code/fe/hud2/PartyPlayCelebrationHUD.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/PauseMan.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace Vyk;
using dizov::SingletonHolder;

class HUDMessages : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonHolder<PauseMan>::Instance()->Clear();
        fe = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        ASSERT_NE(fe, nullptr);
        ovo = SingletonHolder<FE::OvoIntegration>::Get();
        progression = SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        central = static_cast<HUD::CentralHUD*>(fe->GetHUDManager()->GetComponent("CentralHUD"));
        gates = static_cast<HUD::GatePassedHUD*>(fe->GetHUDManager()->GetComponent("GatePassedHUD"));
        ASSERT_NE(central, nullptr);
        ASSERT_NE(gates, nullptr);
    }
    void TearDown() override {
        SingletonHolder<cProgressionManager>::Destroy();
        SingletonHolder<FE::FrontEndManager>::Destroy();
    }
    // Updates the central HUD (and the checkpoint component) until the script call `index` is
    // made: the number of the update that made it, or 0 when none of `limit` did.
    int UpdatesUntil(FE::eASCall index, int limit, bool withGates = false) {
        for (int n = 1; n <= limit; ++n) {
            const uint32_t before = ovo->GetCallCount();
            if (withGates) gates->Update(16);
            central->Update(16);
            if (ovo->GetCallCount() != before && ovo->GetLastCallIndex() == index) return n;
        }
        return 0;
    }
    std::string LastArguments() {
        std::string s;
        for (uint32_t i = 0; i < ovo->GetLastArgumentCount(); ++i) s += std::string(i ? "|" : "") + ovo->GetLastArgument(i);
        return s;
    }

    FE::FrontEndManager* fe = nullptr;
    FE::OvoIntegration* ovo = nullptr;
    cProgressionManager* progression = nullptr;
    HUD::CentralHUD* central = nullptr;
    HUD::GatePassedHUD* gates = nullptr;
};

constexpr FE::eASCall kCentred = FE::eASCall_CentralHUD_ShowCenteredMessage;

TEST_F(HUDMessages, ACentredMessageWaitsOutTheCheckpointHoldAndTheLastOneWins) {
    gates->DisplayCheckpointMsg(true, "Checkpoint 1");
    EXPECT_EQ(ovo->GetLastCallIndex(), FE::eASCall_GatePassedHUD_DisplayCheckpointMsg);
    EXPECT_EQ(LastArguments(), "true|Checkpoint 1");
    EXPECT_EQ(central->mDelayedCentralMessageTicks, HUD::GatePassedHUD::kCentralHoldTicks);
    central->mDelayAllMessagesTicks = 0;  // the checkpoint itself holds nothing else
    EXPECT_EQ(UpdatesUntil(kCentred, 10), 0);
    central->ShowCenteredMessage("first");
    EXPECT_NE(ovo->GetLastCallIndex(), kCentred) << "held";
    central->ShowCenteredMessage("second");
    EXPECT_EQ(UpdatesUntil(kCentred, 100), 40) << "50 updates after the checkpoint";
    EXPECT_EQ(LastArguments(), "second");
    EXPECT_EQ(UpdatesUntil(kCentred, 300), 0) << "shown once";
}

TEST_F(HUDMessages, TheCheckpointHoldStandsStillWhileTheLongHoldRuns) {
    central->ShowChallengeOwnedMessage();  // holds for 210 updates
    EXPECT_EQ(ovo->GetLastCallIndex(), FE::eASCall_CentralHUD_ShowOwnedMessage);
    gates->DelayTrickTrialMsg();
    central->ShowCenteredMessage("late");
    EXPECT_EQ(UpdatesUntil(kCentred, 400), 210 + 50);
    EXPECT_EQ(LastArguments(), "late");
}

TEST_F(HUDMessages, ASponsorWaitsForTheHoldThenEightyTwoEligibleUpdates) {
    central->ShowChallengeOwnedMessage();
    central->Update(16);
    central->ShowNewSponsor("Acme");
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowNewSponsor, 209), 0) << "the rest of the hold";
    // Ineligible updates: a screen, a popup, a progression action.
    fe->mScreenActive = true;
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowNewSponsor, 100), 0);
    fe->mScreenActive = false;
    fe->mPopupActive = true;
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowNewSponsor, 100), 0);
    fe->mPopupActive = false;
    progression->mActionIndex = 3;
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowNewSponsor, 100), 0);
    progression->mActionIndex = -1;
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowNewSponsor, 100), 82);
    EXPECT_EQ(LastArguments(), "1|Acme||||");
}

TEST_F(HUDMessages, ACheatedHallOfMeatMilestoneShowsOnTheNextFreeUpdateEvenUnderAPopup) {
    const char* titles[] = {"Broke 10 bones", "Flew 30 m"};
    central->ShowHOMMilestoneCompleteMessage(3, "2", titles);
    central->mCheatHoM = true;
    fe->mPopupActive = true;
    progression->mActionIndex = 0;
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowHOMMilestone, 5), 0) << "a progression action is pending";
    progression->mActionIndex = -1;
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowHOMMilestone, 5), 1);
    EXPECT_EQ(LastArguments(), "2|Broke 10 bones|Flew 30 m");
    EXPECT_FALSE(central->mCheatHoM);
}

TEST_F(HUDMessages, HallOfMeatTextsAreCopiedAndAnUnusableCountShowsNothing) {
    char title[32] = "Broke a leg";
    const char* titles[] = {title};
    central->ShowHOMMilestoneCompleteMessage(2, "1", titles);
    title[0] = 0;  // the caller's buffer goes on being used
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowHOMMilestone, 200), central->mWipeoutAnimCompleteMinTicks + 1);
    EXPECT_EQ(LastArguments(), "1|Broke a leg");

    const char* three[] = {"a", "b", "c"};
    central->mDelayAllMessagesTicks = 0;
    central->ShowHOMMilestoneCompleteMessage(4, "3", three);
    central->mCheatHoM = true;
    const uint32_t before = ovo->GetCallCount();
    central->Update(16);
    EXPECT_FALSE(central->mShowNewHOMMilestone) << "its turn came";
    EXPECT_EQ(ovo->GetCallCount(), before) << "three texts are not shown";
}

TEST_F(HUDMessages, TheLevelOwnedMessageNeverShowsWhileASponsorOrMilestoneWaits) {
    constexpr FE::eASCall kOwned = FE::eASCall_CentralHUD_ShowMapOwnedMessage;
    central->mShowMapOwnedMessage = true;
    central->ShowNewSponsor("Acme");
    EXPECT_EQ(UpdatesUntil(kOwned, 81), 0) << "the sponsor's wait";
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowNewSponsor, 1), 1);
    central->mDelayAllMessagesTicks = 0;
    const char* titles[] = {"x"};
    central->ShowHOMMilestoneCompleteMessage(2, "1", titles);
    EXPECT_EQ(UpdatesUntil(kOwned, central->mWipeoutAnimCompleteMinTicks), 0) << "the milestone's wait";
    EXPECT_EQ(UpdatesUntil(FE::eASCall_CentralHUD_ShowHOMMilestone, 1), 1);
    central->mDelayAllMessagesTicks = 0;
    EXPECT_EQ(UpdatesUntil(kOwned, 400), central->mMapOwnedMinTicks + 2) << "its own wait must pass 180";
}

TEST_F(HUDMessages, MessagesAndTheirCalls) {
    struct Case {
        const char* what;
        void (*show)(HUD::CentralHUD&);
        FE::eASCall call;
        const char* arguments;
    };
    const Case cases[] = {
        {"right", [](HUD::CentralHUD& c) { c.ShowRightMessage("x2"); }, FE::eASCall_CentralHUD_ShowRightMessage, "x2"},
        {"killed", [](HUD::CentralHUD& c) { c.ShowChallengeKilledMessage(); }, FE::eASCall_CentralHUD_ShowKilledMessage, ""},
        {"failed", [](HUD::CentralHUD& c) { c.ShowChallengeFailedMessage(); }, FE::eASCall_CentralHUD_ShowFailedMessage, ""},
        {"complete", [](HUD::CentralHUD& c) { c.ShowCompleteMessage("Score 900", "Well done", false); },
         FE::eASCall_CentralHUD_ShowCompleteMessage, "Score 900|Well done"},
        {"bailed", [](HUD::CentralHUD& c) { c.ShowCompleteMessage("Score 900", "Ouch", true); },
         FE::eASCall_CentralHUD_ShowBailedMessage, "Score 900|Ouch"},
        {"milestones", [](HUD::CentralHUD& c) {
             const char* titles[] = {"One", "Two"};
             c.ShowMilestoneCompleteMessage(3, "2", titles);
         }, FE::eASCall_CentralHUD_ShowMilestone, "2|One|Two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        central->mDelayAllMessagesTicks = 0;
        c.show(*central);
        EXPECT_EQ(ovo->GetLastCallIndex(), c.call);
        EXPECT_EQ(LastArguments(), c.arguments);
        EXPECT_EQ(central->mDelayAllMessagesTicks, central->mDelayAllMessagesMinTicks) << "every message holds";
    }
}

TEST_F(HUDMessages, ACentredMessageIsCutBetweenCharacters) {
    gates->DelayTrickTrialMsg();
    std::string text(HUD::CentralHUD::kMessageSize - 2, 'a');
    text += "\xC3\xA9\xC3\xA9";  // two two-byte characters across the end
    central->ShowCenteredMessage(text.c_str());
    EXPECT_EQ(std::string(central->mCentralMessageBuffer), std::string(HUD::CentralHUD::kMessageSize - 2, 'a'));
}

TEST_F(HUDMessages, ACheckpointMessageWaitsForTheAddedTimeAndGoesOutOnTheFiftiethUpdate) {
    gates->mWaitTicks = 50;
    gates->DisplayCheckpointMsg(false, "Gate 2");
    gates->DisplayCheckpointMsg(true, "Gate 3");
    int at = 0;
    for (int n = 1; n <= 60 && !at; ++n) {
        const uint32_t before = ovo->GetCallCount();
        gates->Update(16);
        if (ovo->GetCallCount() != before) at = n;
    }
    EXPECT_EQ(at, 50);
    EXPECT_EQ(LastArguments(), "true|Gate 3");
    gates->DisplayGatePassedBonus("+2 s");
    EXPECT_EQ(ovo->GetLastCallIndex(), FE::eASCall_GatePassedHUD_DisplayGatePassedBonus);
}

TEST_F(HUDMessages, TheCelebrationGoesToItsScriptFunction) {
    auto* party = static_cast<HUD::PartyPlayCelebrationHUD*>(fe->GetHUDManager()->GetComponent("PartyPlayCelebrationHUD"));
    ASSERT_NE(party, nullptr);
    party->PlayCelebrationMessage("Player 2 wins");
    EXPECT_EQ(ovo->GetLastCallIndex(), FE::eASCall_PartyPlayHUD_PlayCelebration);
    EXPECT_EQ(LastArguments(), "Player 2 wins");
}

}  // namespace
