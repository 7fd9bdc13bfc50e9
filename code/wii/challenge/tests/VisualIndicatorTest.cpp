#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykchallenge/VisualIndicatorManager.h"

namespace {

using namespace Vyk::Challenge;

// Beside the demo contest (a point contest marking "demo_contest_start" as a boundary, 11, and
// trigger 7 as an obstacle, 4): a go-to challenge with a teleporter (13) at the same location and
// a sign-up marker (2) on trigger 9, and a tutorial.
const char kExtra[] = R"(
collection challenge_global_data test_goto
  LocationName = "demo_contest_start"
  ActivityKind = 3
  ChallengeType = 44
end
collection challenges test_goto
  ChallengeName = "test_goto"
  GlobalData = ref challenge_global_data test_goto
  StateNodes = [ref challenge_states demo_score_done]
  VisualIndicators = [visual location "demo_contest_start" 13, visual trigger 9 2]
end
collection challenge_global_data test_tutorial
  LocationName = "demo_contest_start"
  ActivityKind = 3
  ChallengeType = 2
end
collection challenges test_tutorial
  ChallengeName = "test_tutorial"
  GlobalData = ref challenge_global_data test_tutorial
  StateNodes = [ref challenge_states demo_score_done]
end
)";

class VisualIndicatorTest : public challenge_test::ChallengeSimTest {
protected:
    std::string ExtraSources() override { return kExtra; }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        LoadLevel();
        ASSERT_NE(Contest(), nullptr);
        ASSERT_NE(Goto(), nullptr);
    }
    cVisualIndicatorManager& Markers() { return *Challenges().VisualIndicatorManager; }
    cActivity* Goto() { return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("test_goto")); }
    cActivity* Tutorial() { return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("test_tutorial")); }
    const cLocationItem* Start() { return Markers().FindLocation("demo_contest_start"); }
    // "kind:enabled" of the start and of triggers 7 and 9, "-" for none.
    std::string Summary() {
        auto item = [](auto* p) { return p ? std::to_string(int(p->IndicatorData)) + ":" + std::to_string(int(p->Enabled)) : std::string("-"); };
        return item(Start()) + " " + item(Markers().FindTrigger(7.0f)) + " " + item(Markers().FindTrigger(9.0f));
    }
};

TEST_F(VisualIndicatorTest, ALocationMarkerSitsAtItsLocationAndSignUpsAndTeleportersTwoUnitsAbove) {
    Markers().AddChallengeIndicators(*Contest());
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Start()->IndicatorData, eVykChallengeIndicators_ChallengeBoundary);
    EXPECT_FLOAT_EQ(Start()->Transform.wAxis.x, 10.0f);
    EXPECT_FLOAT_EQ(Start()->Transform.wAxis.y, 0.0f);
    EXPECT_FLOAT_EQ(Start()->Transform.wAxis.z, 10.0f);
    // The go-to challenge's teleporter replaces the boundary at the same place, raised.
    Markers().AddChallengeIndicators(*Goto());
    EXPECT_EQ(Markers().GetLocationCount(), 1u);
    EXPECT_EQ(Start()->IndicatorData, eVykChallengeIndicators_Teleporter);
    EXPECT_FLOAT_EQ(Start()->Transform.wAxis.y, 2.0f);
    EXPECT_FLOAT_EQ(Start()->Transform.wAxis.x, 10.0f);
    EXPECT_EQ(Summary(), "13:1 4:1 2:1");
    // The trigger volumes are not loaded: their markers carry no instance.
    EXPECT_EQ(Markers().FindTrigger(7.0f)->TriggerData, nullptr);
}

TEST_F(VisualIndicatorTest, TriggerMarkersClampTheirTimerAndReplaceOneAnother) {
    struct Case {
        int32_t timer;
        int32_t stored;
    };
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{42, 42}, Case{99, 99}, Case{100, 99}, Case{INT_MAX, 99}, Case{INT_MIN, 0}}) {
        Markers().AddIndicator(5.0f, eVykChallengeIndicators_RaceGates, c.timer);
        ASSERT_NE(Markers().FindTrigger(5.0f), nullptr);
        EXPECT_EQ(Markers().FindTrigger(5.0f)->TimerValue, c.stored) << c.timer;
    }
    EXPECT_EQ(Markers().GetTriggerCount(), 1u);
    Markers().AddIndicator(5.0f, eVykChallengeIndicators_None, 3);
    EXPECT_EQ(Markers().FindTrigger(5.0f)->IndicatorData, eVykChallengeIndicators_None) << "kind none is kept too";
    Markers().RemoveIndicator(5.0f);
    EXPECT_EQ(Markers().GetTriggerCount(), 0u);
}

TEST_F(VisualIndicatorTest, EachMapTakesAHundredAndRefusesNaNKeysAndWalksInKeyOrder) {
    Markers().AddIndicator(std::nanf(""), eVykChallengeIndicators_Obstacle, 0);
    EXPECT_EQ(Markers().GetTriggerCount(), 0u);
    for (int32_t i = 101; i >= 1; --i) Markers().AddIndicator(float(i) * 0.5f, eVykChallengeIndicators_RaceGates, 0);
    EXPECT_EQ(Markers().GetTriggerCount(), 100u);
    EXPECT_EQ(Markers().FindTrigger(0.5f), nullptr) << "the 101st was refused";
    Markers().AddIndicator(50.5f, eVykChallengeIndicators_RaceFinish, 0);
    EXPECT_EQ(Markers().FindTrigger(50.5f)->IndicatorData, eVykChallengeIndicators_RaceFinish) << "replacing fits";
    std::vector<float> keys;
    Markers().ForEachTrigger([&](float key, const cTriggerItem&) { keys.push_back(key); });
    ASSERT_EQ(keys.size(), 100u);
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]);
}

TEST_F(VisualIndicatorTest, AMainChallengeHidesSignUpsAndTeleportersUntilItCompletes) {
    Markers().AddChallengeIndicators(*Goto());
    Markers().AddIndicator(7.0f, eVykChallengeIndicators_Signup_Mazzo, 0);
    Markers().AddIndicator(8.0f, eVykChallengeIndicators_Signup_Tutorial, 0);
    Markers().AddIndicator(10.0f, eVykChallengeIndicators_Obstacle, 0);
    Markers().RunMainActivity(Contest());
    EXPECT_EQ(Summary(), "13:0 - -") << "sign-ups (1, 2, 3) gone, the teleporter hidden";
    EXPECT_EQ(Markers().GetTriggerCount(), 1u);
    Markers().CompleteChallenge(Goto(), false);
    EXPECT_EQ(Summary(), "13:1 - -") << "not the main one: its markers stay";
    Markers().CompleteChallenge(Goto(), true);
    EXPECT_EQ(Summary(), "- - -");
    EXPECT_EQ(Markers().GetTriggerCount(), 1u) << "the obstacle was no marker of the go-to";
}

TEST_F(VisualIndicatorTest, AResumedGoToPutsItsMarkersBackOtherTypesDoNot) {
    Markers().ResumeGlobalActivity(Contest());
    EXPECT_EQ(Summary(), "- - -");
    Markers().ResumeGlobalActivity(Goto());
    EXPECT_EQ(Summary(), "13:1 - 2:1");
    Markers().ShutdownActivity(Goto());
    EXPECT_EQ(Summary(), "- - -");
}

TEST_F(VisualIndicatorTest, EachTypeHasItsSignUpKind) {
    EXPECT_EQ(cVisualIndicatorManager::GetSignUpIndicator(*Contest()), eVykChallengeIndicators_Signup_QRT);
    EXPECT_EQ(cVisualIndicatorManager::GetSignUpIndicator(*Goto()), eVykChallengeIndicators_Teleporter);
    ASSERT_NE(Tutorial(), nullptr);
    EXPECT_EQ(cVisualIndicatorManager::GetSignUpIndicator(*Tutorial()), eVykChallengeIndicators_Signup_Tutorial);
}

TEST_F(VisualIndicatorTest, EnablingAndClearingByTypeReachBothMaps) {
    Markers().AddChallengeIndicators(*Contest());
    Markers().AddIndicator(3.0f, eVykChallengeIndicators_ChallengeBoundary, 0);
    Markers().DisableByType(eVykChallengeIndicators_ChallengeBoundary);
    EXPECT_EQ(Start()->Enabled, 0);
    EXPECT_EQ(Markers().FindTrigger(3.0f)->Enabled, 0);
    EXPECT_EQ(Markers().FindTrigger(7.0f)->Enabled, 1);
    Markers().EnableByType(eVykChallengeIndicators_ChallengeBoundary);
    EXPECT_EQ(Start()->Enabled, 1);
    Markers().ClearByType(eVykChallengeIndicators_ChallengeBoundary);
    EXPECT_EQ(Summary(), "- 4:1 -");
    EXPECT_EQ(Markers().GetTriggerCount(), 1u);
}

TEST_F(VisualIndicatorTest, UnloadingTheGameClearsEveryMarker) {
    Challenges().GameLoad();
    Markers().AddChallengeIndicators(*Goto());
    Markers().AddChallengeIndicators(*Contest());
    Challenges().GameUnload();
    EXPECT_EQ(Markers().GetLocationCount(), 0u);
    EXPECT_EQ(Markers().GetTriggerCount(), 0u);
    EXPECT_TRUE(Markers().IsInitialized());
}

}  // namespace
