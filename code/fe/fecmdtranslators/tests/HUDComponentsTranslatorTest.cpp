// "HUDComponents" on a started UI runtime over the real simulation's challenge system and the
// demo disc's contest: the components' texts and values in the script's values, the objective
// indices and wipeout frames the scripts may pass, and the two notifications.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/fecmdtranslators/HUDComponentsCmdTranslator.h"
#include "code/fe/globalcmdtranslators/tests/TranslatorRuntime.h"
#include "code/fe/hud2/ObjectiveHUD.h"
#include "code/fe/hud2/SignUpHUD.h"
#include "code/fe/hud2/TrickDisplayHUD.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "ovo/OvoGC.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykobjectives/ChallengeObjective.h"
#include "vykobjectives/ChallengeObjectiveGroup.h"
#include "vykobjectives/ObjectivesManager.h"
#include "vykrender/render/deferred/DeferredMan.h"

namespace {

using namespace translatortest;
using namespace Vyk;
using HUD::HUDComponentsCmdTranslator;

class HUDComponentsTranslator : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartRuntime());
        fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
        ASSERT_NE(fe, nullptr);
        objectives = static_cast<HUD::ObjectiveHUD*>(fe->GetHUDManager()->GetComponent("ObjectiveHUD"));
        ASSERT_NE(objectives, nullptr);
    }
    void TearDown() override {
        Render::Deferred::DeferredMan::m_pInstance = nullptr;
        EndUpdate();
        StopRuntime();
        ChallengeSimTest::TearDown();
    }
    static std::string T(const char* method, std::initializer_list<OvoValue*> args = {}) {
        return Text(Call("HUDComponents", method, args));
    }
    static bool Undefined(const char* method, std::initializer_list<OvoValue*> args = {}) {
        OvoValue* v = Call("HUDComponents", method, args);
        return v && v->getType() == OvoValueFactory::CreateUndefined()->getType();
    }
    // The contest's grind objective shown by the objective component.
    void ShowContest() {
        Challenge::cChallengeObjectiveGroup* group =
            Challenges().ObjectivesManager->AddObjectiveChallenge(Contest(), 0, Challenge::eObjectiveFlow_AllAtStart, ~0u);
        ASSERT_NE(group, nullptr);
        group->AddObjective(Attrib::StringToKey("demo_score_grind"));
        group->GetObjectives(0)->SetObjectiveStatus(Challenge::eObjectiveStatus_Active);
        record.mChallengeKey = Contest()->GetChallengeData()->GetCollection();
        record.mObjectiveGroup = group;
        record.mEnableScore = true;
        record.mScore = 250;
        record.mScoreRequired = 1000;
        objectives->BindData(&record);
        objectives->Refresh();
    }

    FE::FrontEndManager* fe = nullptr;
    HUD::ObjectiveHUD* objectives = nullptr;
    HUD::ObjectiveHUDData record;
};

TEST_F(HUDComponentsTranslator, MethodsAreRegisteredInOrder) {
    HUDComponentsCmdTranslator translator;
    translator.Initialize();
    ASSERT_EQ(translator.GetMethodCount(), HUDComponentsCmdTranslator::kNumMethods);
    for (uint32_t i = 0; i < HUDComponentsCmdTranslator::kNumMethods; ++i)
        EXPECT_NE(Call("HUDComponents", HUDComponentsCmdTranslator::kMethodNames[i]), nullptr)
            << HUDComponentsCmdTranslator::kMethodNames[i];
}

TEST_F(HUDComponentsTranslator, ObjectiveDataIsAlwaysTwentyOneValues) {
    ShowContest();
    OvoValue* data = Call("HUDComponents", "Objective_GetData");
    ASSERT_NE(data, nullptr);
    const std::string text = Text(data);
    size_t commas = 0;
    for (char c : text) commas += c == ',';
    EXPECT_EQ(commas, 20u) << text;
    // The type's icon, the title, the score, its flag, one objective of four; the three not in
    // use are empty.
    EXPECT_EQ(text.rfind("icon_pointcontest,", 0), 0u) << text;
    EXPECT_NE(text.find(",250,true,1,"), std::string::npos) << text;
    EXPECT_NE(text.find(",,,0,false,,,0,false,,,0,false"), std::string::npos) << text;
    EXPECT_EQ(T("Objective_GetScoringData"), "250,1000");
    EXPECT_EQ(T("Objective_GetNumObjectives"), "1");
    EXPECT_EQ(T("Objective_GetObjectiveState", {Int(0)}), std::to_string(int(HUD::eOS_Active)));
}

TEST_F(HUDComponentsTranslator, ObjectiveIndicesOutsideTheFourAreUndefined) {
    ShowContest();
    for (int32_t i : {-1, 4, 100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Undefined("Objective_GetObjectiveState", {Int(i)}));
        EXPECT_TRUE(Undefined("Objective_GetObjectiveType", {Int(i)}));
        EXPECT_TRUE(Undefined("Objective_GetObjectiveValue", {Int(i)}));
    }
    EXPECT_FALSE(Undefined("Objective_GetObjectiveValue", {Int(3)}));
    EXPECT_EQ(T("Objective_GetMaxNumObjectives"), "4");
}

TEST_F(HUDComponentsTranslator, AnObjectiveHUDWhoseChallengeIsGoneHasNoData) {
    ShowContest();
    objectives->mKey = 12345;  // no such challenge
    EXPECT_TRUE(Undefined("Objective_GetData"));
}

TEST_F(HUDComponentsTranslator, WipeoutFramesSlideTheViewportByTheirTable) {
    Render::Deferred::DeferredMan renderer;
    Render::Deferred::DeferredMan::m_pInstance = &renderer;
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    ASSERT_NE(game, nullptr);
    const struct {
        int32_t frame;
        float x;
    } cases[] = {{0, 0}, {1, 0}, {2, 10}, {-4, 30}, {5, 60}, {7, 80}, {-9, 80}};
    for (const auto& c : cases) {
        renderer.m_fOffsetX = -1;
        EXPECT_TRUE(Undefined("WipeoutHUD_NewWipeoutFrame", {Int(c.frame)}));
        EXPECT_EQ(renderer.m_fOffsetX, c.x) << c.frame;
        EXPECT_EQ(renderer.m_fOffsetY, 0.0f);
    }
    for (int32_t frame : {10, -10, INT_MIN, INT_MAX}) {
        renderer.m_fOffsetX = -1;
        Call("HUDComponents", "WipeoutHUD_NewWipeoutFrame", {Int(frame)});
        EXPECT_EQ(renderer.m_fOffsetX, -1) << "frame " << frame << " moves nothing";
    }
    game->mQuittingToFE = true;
    Call("HUDComponents", "WipeoutHUD_NewWipeoutFrame", {Int(-4)});
    EXPECT_EQ(renderer.m_fOffsetX, -1) << "quitting to the front end";
    game->mQuittingToFE = false;
}

TEST_F(HUDComponentsTranslator, TheOtherReadersAndNotifications) {
    EXPECT_TRUE(Undefined("DistanceMeter_GetData"));
    EXPECT_TRUE(Undefined("HOMMilestone_WipeoutAnimComplete"));
    BE::GameBackEnd::sGameInfo.gameLevel = 13;
    EXPECT_EQ(T("Scoreboard_GetLocationID"), "13");
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_CareerTutorial;
    EXPECT_EQ(T("Objective_IsInTutorialMode"), "true");
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_Career;
    EXPECT_EQ(T("Objective_IsInTutorialMode"), "false");
    objectives->mReadyToDisplayNewObjectives = false;
    Call("HUDComponents", "Objective_ReadyToDisplayNewObjectives");
    EXPECT_TRUE(objectives->mReadyToDisplayNewObjectives);

    std::snprintf(fe->mTrickDispMan.mCurrentTrickName, sizeof fe->mTrickDispMan.mCurrentTrickName, "Ollie 180");
    EXPECT_EQ(T("TrickDisplay_GetCurrentTrickName"), "Ollie 180");
    EXPECT_EQ(T("SignUpHUD_GetChallengeName"), "") << "nothing offered";
}

}  // namespace
