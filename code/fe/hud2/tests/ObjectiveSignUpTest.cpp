// The objective, sign-up and trick-display components over the real simulation's challenge
// system and the demo disc's contest: the screen states they send as objectives change, the
// new-group introduction, the sign-up offer kept in step with the front end, the multiplier call.

#include <gtest/gtest.h>

#include <string>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/fe/hud2/ObjectiveHUD.h"
#include "code/fe/hud2/SignUpHUD.h"
#include "code/fe/hud2/TrickDisplayHUD.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykobjectives/ChallengeObjective.h"
#include "vykobjectives/ChallengeObjectiveGroup.h"
#include "vykobjectives/ObjectivesManager.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace Vyk;
using Challenge::cChallengeObjective;

constexpr int32_t kScreen = 7;  // the id the front end reports for the component's screen

class ComponentTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
        ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get();
        ASSERT_TRUE(fe && ovo);
        objectives = static_cast<HUD::ObjectiveHUD*>(fe->GetHUDManager()->GetComponent("ObjectiveHUD"));
        ASSERT_NE(objectives, nullptr);
    }
    // The component's screen as loaded: screen states reach the script from now on.
    static void Loaded(HUD::OvoHUDComponent& component) { HUD::OvoHUDComponent::OnScreenLoadedCallBack(kScreen, &component); }
    // The contest's grind objective in a group of its own, bound through a record.
    void BindContest() {
        Challenge::cChallengeObjectiveGroup* group =
            Challenges().ObjectivesManager->AddObjectiveChallenge(Contest(), 0, Challenge::eObjectiveFlow_AllAtStart, ~0u);
        ASSERT_NE(group, nullptr);
        group->AddObjective(Attrib::StringToKey("demo_score_grind"));
        record.mChallengeKey = Contest()->GetChallengeData()->GetCollection();
        record.mObjectiveGroup = group;
        objectives->BindData(&record);
        Loaded(*objectives);
        grind = group->GetObjectives(0);
        ASSERT_NE(grind, nullptr);
    }
    // What an action sends: "" nothing, the state of a screen-state call ("3"), "#index" for
    // another call, "N calls, last ..." for several.
    template <typename F> std::string Each(F&& action) {
        std::string s;
        const uint32_t before = ovo->GetCallCount();
        action();
        const uint32_t made = ovo->GetCallCount() - before;
        if (made == 0) return s;
        if (ovo->GetLastCallIndex() == 9) s = ovo->GetLastArgument(1);
        else s = "#" + std::to_string(ovo->GetLastCallIndex());
        return made > 1 ? std::to_string(made) + " calls, last " + s : s;
    }

    FE::FrontEndManager* fe = nullptr;
    FE::OvoIntegration* ovo = nullptr;
    HUD::ObjectiveHUD* objectives = nullptr;
    HUD::ObjectiveHUDData record;
    cChallengeObjective* grind = nullptr;
};

TEST_F(ComponentTest, AnObjectivesChangeIsSentOnceAndAgainWhenItIsDirty) {
    BindContest();
    grind->SetObjectiveStatus(Challenge::eObjectiveStatus_Active);
    grind->mDirty = false;
    EXPECT_EQ(Each([&] { objectives->Refresh(); }), "2 calls, last 3") << "objective 0 changed (4), refreshed (3)";
    EXPECT_EQ(objectives->mState[0], HUD::eOS_Active);
    EXPECT_EQ(Each([&] { objectives->Refresh(); }), "3") << "nothing changed";
    grind->SetObjectiveStatus(Challenge::eObjectiveStatus_Complete);
    grind->mDirty = false;
    EXPECT_EQ(Each([&] { objectives->Refresh(); }), "2 calls, last 3");
    EXPECT_EQ(objectives->mState[0], HUD::eOS_Complete);
    EXPECT_EQ(Each([&] { objectives->Refresh(); }), "3");
    grind->mDirty = true;
    EXPECT_EQ(Each([&] { objectives->Refresh(); }), "2 calls, last 3") << "dirty, state unchanged";
    EXPECT_EQ(objectives->mNumObjectives, 1);
    EXPECT_STREQ(objectives->mObjectiveTitle[1], "") << "an entry not in use shows nothing";
}

TEST_F(ComponentTest, ShowingBeforeAChallengeIsKnownLeavesTheScreenHidden) {
    objectives->BindData(&record);
    Loaded(*objectives);
    EXPECT_EQ(Each([&] { objectives->Show(true); }), "");
    EXPECT_FALSE(objectives->IsVisible());
}

TEST_F(ComponentTest, ANewGroupIsIntroducedOnceAndShownOnlyWhenTheScriptIsReady) {
    BindContest();
    record.mNewObjectiveGroup = true;
    objectives->Update(16);  // shows (41), introduces the group (9), draws the score (50)
    EXPECT_TRUE(objectives->IsVisible());
    EXPECT_TRUE(objectives->mPlayedNewObjGroupAnim);
    EXPECT_FALSE(record.mNewObjectiveGroup);
    EXPECT_FALSE(objectives->mReadyToDisplayNewObjectives);
    grind->mDirty = true;
    EXPECT_EQ(Each([&] { objectives->Update(16); }), "") << "not ready: no refresh";
    EXPECT_TRUE(grind->mDirty);
    EXPECT_EQ(Each([&] { objectives->SetReadyToDisplayNewObjectives(true); }), "10");
    EXPECT_EQ(Each([&] { objectives->Update(16); }), "2 calls, last 3") << "refreshed: the dirty objective (4), the list (3)";
    EXPECT_FALSE(grind->mDirty) << "shown, so no longer dirty";
    EXPECT_EQ(Each([&] { objectives->Update(16); }), "");
}

TEST_F(ComponentTest, ObjectiveStatusesMapToTheStatesTheScreenShows) {
    const struct {
        int32_t status;
        HUD::eObjectiveState state;
    } cases[] = {{1, HUD::eOS_Incomplete}, {2, HUD::eOS_Incomplete}, {4, HUD::eOS_Active}, {8, HUD::eOS_Owned},
                 {16, HUD::eOS_Complete},  {32, HUD::eOS_Failed},     {0, HUD::eOS_Failed}, {3, HUD::eOS_Failed}};
    for (const auto& c : cases) EXPECT_EQ(HUD::ObjectiveHUD::MapObjectiveState(c.status), c.state) << c.status;
}

TEST_F(ComponentTest, TheSignUpOfferParksWhileAScreenIsUpAndIsMadeAgainOnce) {
    auto* signUp = static_cast<HUD::SignUpHUD*>(fe->GetHUDManager()->GetComponent("SignUpHUD"));
    ASSERT_NE(signUp, nullptr);
    Challenges().GameLoad();
    LoadLevel();
    RideTo(12.9f, 10.0f);
    Step();
    Challenge::cChallengeSignUpManager& manager = *Challenges().GetSignUpManager();
    ASSERT_EQ(manager.GetCurrentState(), Challenge::cChallengeSignUpManager::OverlayActive);
    Loaded(*signUp);
    signUp->Show(true);
    fe->mScreenActive = true;
    signUp->Update(16);
    EXPECT_FALSE(signUp->IsVisible());
    EXPECT_EQ(manager.GetCurrentState(), Challenge::cChallengeSignUpManager::Idle);
    fe->mScreenActive = false;
    signUp->Update(16);
    EXPECT_EQ(manager.GetCurrentState(), Challenge::cChallengeSignUpManager::OverlayActive) << "offered again";
    EXPECT_FALSE(signUp->mWasPreviouslyVisible);
}

TEST_F(ComponentTest, TheSignUpComponentReportsItsLoadToTheManager) {
    auto* signUp = static_cast<HUD::SignUpHUD*>(fe->GetHUDManager()->GetComponent("SignUpHUD"));
    ASSERT_NE(signUp, nullptr);
    Challenge::cChallengeSignUpManager& manager = *Challenges().GetSignUpManager();
    signUp->SetLoaded(false);
    EXPECT_FALSE(manager.IsSignUpHudLoaded());
    signUp->SetLoaded(true);
    EXPECT_TRUE(manager.IsSignUpHudLoaded());
    EXPECT_TRUE(signUp->IsLoaded());
}

TEST_F(ComponentTest, TheMultiplierCallPassesOneOrZero) {
    auto* display = static_cast<HUD::TrickDisplayHUD*>(fe->GetHUDManager()->GetComponent("TrickDisplayHUD"));
    ASSERT_NE(display, nullptr);
    for (bool active : {false, true}) {
        display->SetMultiplierActive(active);
        EXPECT_EQ(ovo->GetLastCallIndex(), FE::eASCall_TrickDisplay_SetMultiplierActive);
        EXPECT_STREQ(ovo->GetLastArgument(0), active ? "1" : "0");
    }
    Loaded(*display);
    EXPECT_EQ(Each([&] { display->Show(true); }), "2");
    EXPECT_EQ(Each([&] { display->Refresh(); }), "1");
    EXPECT_EQ(Each([&] { display->Show(false); }), "3");
}

}  // namespace
