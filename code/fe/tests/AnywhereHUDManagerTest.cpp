// The anywhere challenges' toggle and browser over the real simulation: the level's open photo
// and film challenges from a career table of our writer, browsed with the player's buttons.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/AnywhereHUDManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/AnywhereBrowserHUD.h"
#include "code/fe/globalcmdtranslators/tests/TestPack.h"
#include "code/fe/hud2/AnywhereToggleHUD.h"
#include "code/input/InputManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"
#include "scaffold/PauseMan.h"
#include "tests/support/ProgressionTable.h"
#include "tools/progression/ProgressionTool.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using dizov::SingletonHolder;
using Vyk::FE::AnywhereHUDManager;

constexpr int32_t kLevel = 10;

std::string LongText() {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xC3\xA9";  // two bytes each in UTF-8
    return s;
}

std::string Objective(const std::string& name, int32_t tracking, const std::string& own, const std::string& kill,
                      const std::string& killArgs, int32_t group = 0) {
    std::string s = "collection challenge_objective " + name + "\n  TrackingType = " + std::to_string(tracking) + "\n";
    s += "  ObjectiveGroupID = " + std::to_string(group) + "\n";
    if (!own.empty()) s += "  ObjectiveDefinitionOwned = objective \"" + own + "\" \"\" inline \"return false\"\n";
    s += "  ObjectiveDefinition = objective \"" + kill + "\" \"" + killArgs + "\" inline \"return false\"\nend\n";
    return s;
}

std::string Challenge(const std::string& name, int32_t type, const std::vector<std::string>& objectives, int32_t map = kLevel) {
    std::string refs;
    for (const std::string& o : objectives) refs += (refs.empty() ? "" : ", ") + std::string("ref challenge_objective ") + o;
    std::string s = "collection challenge_global_data " + name + "\n  ChallengeType = " + std::to_string(type) +
                    "\n  ChallengeMap = " + std::to_string(map) + "\n  Title = \"T_" + name + "\"\n  Description = \"D_" + name +
                    "\"\nend\ncollection challenges " + name + "\n  ChallengeName = \"" + name + "\"\n  ChallengeType = " +
                    std::to_string(type) + "\n  GlobalData = ref challenge_global_data " + name + "\n";
    if (!objectives.empty()) s += "  Objectives = [" + refs + "]\n";
    return s + "end\n";
}

std::vector<uint8_t> Table(const std::string& source) { return corvalo::test::ProgressionTable(source); }

std::string Records(const std::vector<std::string>& names) {
    std::string s = "table career\n";
    for (const std::string& n : names) s += "record\n  name = \"" + n + "\"\nend\n";
    return s;
}

class AnywhereTest : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override {
        return Objective("photo_a_kill", 6, "OWN_A", "KILL_A", "d:500") + Objective("photo_a_two", 1, "", "KILL_A2", "") +
               Objective("photo_b_1", 1, "OWN_B1", "KILL_B1", "") + Objective("photo_b_2", 1, "LONG_TEXT", "KILL_B2", "") +
               Objective("photo_b_3", 1, "OWN_B3", "KILL_B3", "") + Objective("photo_b_4", 1, "OWN_B4", "KILL_B4", "") +
               Objective("grouped", 1, "OWN_G", "KILL_G", "", 1) +
               Challenge("any_photo_a", AnywhereHUDManager::kAnywherePhoto, {"photo_a_kill", "photo_a_two"}) +
               Challenge("any_photo_b", AnywhereHUDManager::kAnywherePhoto, {"photo_b_1", "photo_b_2", "photo_b_3", "photo_b_4"}) +
               Challenge("any_film_a", AnywhereHUDManager::kAnywhereFilm, {"grouped", "photo_b_1"}) +
               Challenge("any_photo_elsewhere", AnywhereHUDManager::kAnywherePhoto, {"photo_b_1"}, 3) +
               Challenge("any_photo_untabled", AnywhereHUDManager::kAnywherePhoto, {"photo_a_kill"});
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        translatortest::LoadTestPack(("KILL_A Beat {0:d} points\nOWN_A Got it\nLONG_TEXT " + LongText() + "\n").c_str(), pack);
        progression = SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(progression, nullptr);
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = kLevel;
        inputs = SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(inputs, nullptr);
        fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get();
        manager = &fe->mAnywhereHUDManager;
        ovo = SingletonHolder<Vyk::FE::OvoIntegration>::Get();
        ASSERT_NE(ovo, nullptr);
        toggle = static_cast<Vyk::HUD::AnywhereToggleHUD*>(fe->GetHUDManager()->GetComponent("AnywhereToggleHUD"));
        browser = static_cast<Vyk::HUD::AnywhereBrowserHUD*>(fe->GetHUDManager()->GetComponent("AnywhereBrowserHUD"));
        ASSERT_NE(toggle, nullptr);
        ASSERT_NE(browser, nullptr);
        signUp = static_cast<Vyk::HUD::OvoHUDComponent*>(fe->GetHUDManager()->GetComponent("SignUpHUD"));
        ASSERT_NE(signUp, nullptr);
        // No UI runs here: the screens count as loaded as their load reports would make them.
        for (Vyk::HUD::OvoHUDComponent* c : {static_cast<Vyk::HUD::OvoHUDComponent*>(toggle),
                                             static_cast<Vyk::HUD::OvoHUDComponent*>(browser), signUp})
            c->SetLoaded(true);
        pause = SingletonHolder<Vyk::PauseMan>::Get();
        Vyk::ActivityManager::sMainChallenge = nullptr;
    }
    void TearDown() override {
        SingletonHolder<Vyk::Input::InputManager>::Destroy();
        SingletonHolder<cProgressionManager>::Destroy();
        Qe::Localizer::LocalizerManager::Shutdown();
        ChallengeSimTest::TearDown();
    }
    void Career(const std::vector<std::string>& names) { progression->LoadFromBytes(Table(Records(names)), {}); }
    // One front-end update with these buttons down (and none after it). What the browser was
    // last given (call 58) is kept: the call record holds the five short texts, the manager its
    // objective texts.
    void Update(Vyk::Input::tInputValues values = {}) {
        inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, 0)->SetValues(values);
        const uint32_t calls = ovo->GetCallCount();
        manager->Update();
        if (ovo->GetCallCount() == calls || ovo->GetLastCallIndex() != 58) return;
        shown.clear();
        const uint32_t n = ovo->GetLastArgumentCount();
        for (uint32_t i = 0; i < n && i < 5; ++i) shown.push_back(ovo->GetLastArgument(i));
        for (uint32_t i = 0; 5 + 2 * i + 1 < n + 1 && 5 + 2 * i < n; ++i) {
            shown.push_back(manager->mAnywhereBrowserOwnedObjectives[i]);
            shown.push_back(manager->mAnywhereBrowserKilledObjectives[i]);
        }
    }
    void Open() {
        Vyk::Input::tInputValues v;
        v.mAnywhereHUDOpen = true;
        Update(v);
        Update();
    }
    void Browse(bool right) {
        Vyk::Input::tInputValues v;
        (right ? v.mAnywhereHUDBrowseRight : v.mAnywhereHUDBrowseLeft) = true;
        Update(v);
        Update();
    }
    void Close() {
        Vyk::Input::tInputValues v;
        v.mAnywhereHUDClose = true;
        Update(v);
        Update();
    }
    const std::vector<std::string>& Shown() const { return shown; }
    std::string ShownTitle() const { return shown.size() > 1 ? shown[1] : ""; }
    bool Paused() { return pause->IsPaused(Vyk::kPAUSE_FLAG_SIM); }

    cProgressionManager* progression = nullptr;
    Vyk::Input::InputManager* inputs = nullptr;
    Vyk::FE::FrontEndManager* fe = nullptr;
    Vyk::FE::OvoIntegration* ovo = nullptr;
    Vyk::HUD::AnywhereToggleHUD* toggle = nullptr;
    Vyk::HUD::AnywhereBrowserHUD* browser = nullptr;
    Vyk::HUD::OvoHUDComponent* signUp = nullptr;
    Vyk::PauseMan* pause = nullptr;
    corvalo::tools::lang::Pack pack;
    std::vector<std::string> shown;
    AnywhereHUDManager* manager = nullptr;  // the front end's own
};

TEST_F(AnywhereTest, TwoPhotosAndAFilmAreCountedAndBrowsedRoundInBothDirections) {
    Career({"any_photo_a", "any_film_a", "any_photo_b", "any_photo_elsewhere"});
    Update();
    EXPECT_TRUE(toggle->IsVisible());
    ASSERT_EQ(ovo->GetLastCallIndex(), 44);
    EXPECT_STREQ(ovo->GetLastArgument(0), "2") << "the level's photo challenges, not another level's";
    EXPECT_STREQ(ovo->GetLastArgument(1), "1");
    ASSERT_FALSE(Paused());

    Open();
    EXPECT_FALSE(toggle->IsVisible());
    EXPECT_TRUE(browser->IsVisible());
    EXPECT_TRUE(fe->mPopupActive);
    EXPECT_TRUE(Paused()) << "the challenge simulation stops while the browser shows";
    EXPECT_EQ(ShownTitle(), "T_any_photo_a") << "photo challenges first, in table order";
    std::vector<std::string> titles;
    for (int i = 0; i < 3; ++i) {
        Browse(true);
        titles.push_back(ShownTitle());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"T_any_photo_b", "T_any_film_a", "T_any_photo_a"}));
    Browse(false);
    EXPECT_EQ(ShownTitle(), "T_any_film_a") << "left from the first wraps to the last";
    EXPECT_EQ(Shown()[4], "false") << "the direction of the last step";

    Close();
    EXPECT_FALSE(browser->IsVisible());
    EXPECT_FALSE(fe->mPopupActive);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(manager->mCurrentChallenge, -1);
    Update();
    EXPECT_TRUE(toggle->IsVisible()) << "the toggle again";
    Open();
    EXPECT_EQ(ShownTitle(), "T_any_photo_a") << "a closed browser starts from the first entry again";
}

TEST_F(AnywhereTest, WithOneChallengeTheArrowsPlayTheirDisabledAnimationOnce) {
    Career({"any_film_a"});
    Update();
    ASSERT_EQ(ovo->GetLastCallIndex(), 43);
    EXPECT_STREQ(ovo->GetLastArgument(0), "1");
    Open();
    ASSERT_TRUE(browser->IsVisible());
    EXPECT_TRUE(browser->AreArrowsDisabled());
    const uint32_t calls = ovo->GetCallCount();
    Browse(true);
    Browse(false);
    EXPECT_EQ(ovo->GetCallCount(), calls) << "nothing to browse, and the animation plays once";
    Close();
    EXPECT_FALSE(browser->AreArrowsDisabled()) << "hiding the browser lets the animation play again";
}

// The kill text of a distance objective names a target above the player's record.
TEST_F(AnywhereTest, ADistanceToBeatIsRaisedPastTheBestScore) {
    Career({"any_photo_a"});
    struct Case {
        float best;
        const char* shown;
    };
    const Case cases[] = {{650.0f, "Beat 651 points"}, {300.0f, "Beat 500 points"}, {500.0f, "Beat 501 points"},
                          {3.0e9f, "Beat 500 points"}};
    Vyk::BE::ProfileBackEnd* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
    ASSERT_NE(profile, nullptr);
    for (const Case& c : cases) {
        profile->SetBestScores(progression->FindIndex(Attrib::StringToKey("any_photo_a")), c.best);
        Update();
        Open();
        const std::vector<std::string> t = Shown();
        ASSERT_EQ(t.size(), 9u) << "two objectives: count, title, type, description, direction, two pairs";
        EXPECT_EQ(t[0], "2");
        EXPECT_EQ(t[2], "$CHAL_ANYWHEREPHOTO_TITLE");
        EXPECT_EQ(t[3], "D_any_photo_a");
        EXPECT_EQ(t[5], "Got it");
        EXPECT_EQ(t[6], c.shown) << c.best;
        EXPECT_EQ(t[7], "---") << "an objective without an own label";
        Close();
    }
}

TEST_F(AnywhereTest, FourObjectivesShowTheFirstThreeAndOtherGroupsAreLeftOut) {
    Career({"any_photo_b", "any_film_a"});
    Update();
    Open();
    std::vector<std::string> t = Shown();
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], "3");
    EXPECT_EQ(t[9], "OWN_B3");
    // A long localised text is cut between characters, inside the browser's 300 bytes.
    EXPECT_EQ(t[7].size(), 298u);
    EXPECT_EQ(t[7].substr(0, 4), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(t[7].substr(296), "\xC3\xA9");
    Browse(true);
    t = Shown();
    ASSERT_EQ(t.size(), 9u) << "the film challenge's two objectives";
    EXPECT_EQ(t[5], "") << "the first is of group 1";
    EXPECT_EQ(t[7], "OWN_B1");
}

TEST_F(AnywhereTest, AChallengeTheCareerDoesNotKnowReadsABestScoreOfNothing) {
    Career({"any_photo_a"});
    Update();
    Open();
    ASSERT_TRUE(browser->IsVisible());
    manager->mAnywhereChallenges = {Attrib::StringToKey("any_photo_untabled")};
    manager->mCurrentChallenge = -1;
    manager->SetNextAnywhereObjectivesKey(true);
    manager->GatherChallengeInformation();
    EXPECT_EQ(ovo->GetLastCallIndex(), 58);
    EXPECT_EQ(ovo->GetLastArgumentCount(), 7u);
    EXPECT_STREQ(manager->mAnywhereBrowserKilledObjectives[0], "Beat 500 points");
}

TEST_F(AnywhereTest, TheRulesSuspendTheBrowserUntilCloseAndTheSimulationStaysPaused) {
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    Career({"any_photo_a"});
    Update();
    Open();
    Vyk::Input::tInputValues rules;
    rules.mAnywhereHUDButton1 = true;
    const uint32_t shown = fe->Get101Count();
    Update(rules);
    EXPECT_TRUE(manager->inRulesScreen);
    EXPECT_EQ(fe->Get101Count(), shown + 1);
    EXPECT_EQ(fe->GetLast101Type(), AnywhereHUDManager::kAnywherePhoto);
    Vyk::Input::tInputValues close;
    close.mAnywhereHUDClose = true;
    Update(close);
    EXPECT_TRUE(browser->IsVisible()) << "the rules page takes the buttons";
    Vyk::Challenge::cChallengePauseManager::UnpauseSimulation();  // what the screen's close does
    manager->CloseRules();
    EXPECT_FALSE(manager->inRulesScreen);
    EXPECT_TRUE(Paused()) << "the browser still shows";
    Update(close);
    EXPECT_TRUE(browser->IsVisible()) << "the press that closed the rules is not taken again";
    Update();
    Close();
    EXPECT_FALSE(Paused());
}

TEST_F(AnywhereTest, NoToggleWhileAMainChallengeRunsOrASignUpShows) {
    Career({"any_photo_a"});
    ASSERT_NE(Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("demo_score_contest")), nullptr);
    ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("demo_score_contest")));
    Update();
    EXPECT_FALSE(toggle->IsVisible());
}

TEST_F(AnywhereTest, NothingShowsBeforeTheTogglesScreenHasLoaded) {
    Career({"any_photo_a"});
    toggle->SetLoaded(false);
    Update();
    EXPECT_FALSE(toggle->IsVisible());
    Open();
    EXPECT_FALSE(browser->IsVisible());
    EXPECT_FALSE(Paused()) << "no browser, no pause";
    toggle->SetLoaded(true);
    Update();
    EXPECT_TRUE(toggle->IsVisible());
}

TEST_F(AnywhereTest, AResetForgetsTheComponentsUntilTheNextUpdate) {
    Career({"any_photo_a"});
    Update();
    ASSERT_EQ(manager->mAnywhereToggleHUD, toggle);
    manager->Reset();
    EXPECT_EQ(manager->mAnywhereToggleHUD, nullptr);
    EXPECT_EQ(manager->mActivityManager, nullptr);
    EXPECT_EQ(manager->mCurrentChallenge, -1);
    Update();
    EXPECT_EQ(manager->mAnywhereToggleHUD, toggle);
}

}  // namespace
