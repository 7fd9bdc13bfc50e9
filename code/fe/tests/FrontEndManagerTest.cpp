// The front-end manager without a running UI: what it asks of the UI scripts (the binding keeps a
// record of every call, running or not), the pause states it pushes, its HUD rules, popups,
// tutorial screens and the in-game screens' two ways of pausing.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/tests/HUDTestSupport.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/eventsys/Messages.h"
#include "tools/lang/LangTool.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace Vyk;
using dizov::SingletonHolder;

std::mutex sTraceMutex;
std::vector<std::string> sTrace;
void Record(const char* call) {
    std::lock_guard<std::mutex> lock(sTraceMutex);
    sTrace.emplace_back(call);
}

class FrontEndManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pause = SingletonHolder<PauseMan>::Instance();
        pause->Clear();
        base = pause->GetStackDepth();
        fe = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        ovo = SingletonHolder<FE::OvoIntegration>::Get();
        BE::GameBackEnd::sGameInfo = BE::GameInfo{};
        sTrace.clear();
        SetCallTrace(&Record);
    }
    void TearDown() override {
        SetCallTrace(nullptr);
        ActivityManager::sMainChallenge = nullptr;
        ActivityManager::sMainChallengeType = 0;
        SingletonHolder<FE::FrontEndManager>::Destroy();
        pause->Clear();
    }
    bool Traced(const char* call) {
        std::lock_guard<std::mutex> lock(sTraceMutex);
        for (const std::string& s : sTrace)
            if (s == call) return true;
        return false;
    }
    uint32_t Depth() { return pause->GetStackDepth() - base; }
    // The name of the last UI function called and its arguments, joined by '|'.
    std::string LastCall() {
        std::string s = FE::VykOvoVariableIntegration::GetActionScriptCall(ovo->GetLastCallIndex());
        for (uint32_t i = 0; i < ovo->GetLastArgumentCount(); ++i) s += std::string("|") + ovo->GetLastArgument(i);
        return s;
    }

    PauseMan* pause = nullptr;
    FE::FrontEndManager* fe = nullptr;
    FE::OvoIntegration* ovo = nullptr;
    uint32_t base = 0;
};

TEST_F(FrontEndManagerTest, StartsOnTheBootScreenWithItsOwnBindingAndTheDocumentedFlags) {
    ASSERT_NE(ovo, nullptr) << "the manager makes the binding";
    EXPECT_EQ(fe->mInitialScreen, FE::eVykFEScreenState_BootScreen);
    EXPECT_TRUE(fe->mIsVisible && fe->mPauseMenuAllowed && fe->mTimerHudVisible && fe->mScoreboardHudVisible &&
                fe->mIntentionalWipeoutHudVisible);
    EXPECT_FALSE(fe->mIsFEEnabled || fe->mPopupActive || fe->mScreenActive || fe->mHUDReady);
    EXPECT_EQ(fe->m101Type, -1);
    fe->Initialize(false, true);
    EXPECT_TRUE(fe->mIsFEEnabled);
    EXPECT_FALSE(fe->mIsFEOverlay);
    SingletonHolder<FE::FrontEndManager>::Destroy();
    EXPECT_EQ(SingletonHolder<FE::OvoIntegration>::Get(), nullptr) << "and deletes it";
    fe = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
    ovo = SingletonHolder<FE::OvoIntegration>::Get();
}

// The HUD rules by component: which conditions hide each, and the flags some need.
TEST_F(FrontEndManagerTest, EachHUDComponentIsHiddenByItsOwnConditions) {
    struct Case {
        const char* name;
        bool screen, popup, mover, browser;
        bool timerFlag, scoreboardFlag;
        bool shown;
    };
    const Case cases[] = {
        {"TimerHUD", false, false, false, false, true, true, true},
        {"TimerHUD", false, false, false, true, true, true, false},  // hidden under the anywhere browser
        {"TimerHUD", false, false, false, false, false, true, false},
        {"WipeoutHUD", true, true, false, true, true, true, true},  // screens and popups leave it
        {"WipeoutHUD", false, false, true, false, true, true, false},
        {"AnywhereToggleHUD", false, false, false, true, true, true, true},
        {"AnywhereToggleHUD", false, true, false, false, true, true, false},
        {"ObjectiveHUD", false, true, false, true, true, true, true},  // not a popup, not the browser
        {"ObjectiveHUD", true, false, false, false, true, true, false},
        {"ScoreboardHUD", false, false, false, true, true, true, true},
        {"ScoreboardHUD", false, false, false, false, true, false, false},
        {"GatesHUD", false, true, false, false, true, true, false},
        {"CentralHUD", false, false, false, true, true, true, false},  // any other name: everything hides it
        {"CentralHUD", false, false, false, false, false, false, true},
    };
    HUD::HUDManager2* hud = fe->GetHUDManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.screen ? " screen" : "") + (c.popup ? " popup" : "") +
                     (c.mover ? " mover" : "") + (c.browser ? " browser" : ""));
        fe->mScreenActive = c.screen;
        fe->mPopupActive = c.popup;
        static_cast<HUD::MOIconHUD*>(hud->GetComponent("MOIconHUD"))->InMOMode(c.mover);
        hud->GetComponent("AnywhereBrowserHUD")->Show(c.browser);
        fe->mTimerHudVisible = c.timerFlag;
        fe->mScoreboardHudVisible = c.scoreboardFlag;
        EXPECT_EQ(fe->CanShowHUDComponent(c.name), c.shown);
    }
}

namespace calls {
int sCalled[4];
template <int N> void Button() { ++sCalled[N]; }
int sSpecial = -1;
void Special(int32_t v) { sSpecial = v; }
}  // namespace calls

TEST_F(FrontEndManagerTest, APopupPausesAndEachButtonsCallbackRunsOnce) {
    std::memset(calls::sCalled, 0, sizeof calls::sCalled);
    fe->SetPopupCallbacks(&calls::Button<0>, &calls::Button<1>, &calls::Button<2>, &calls::Button<3>);
    const char* const texts[3] = {"#Title", "$POP_1", "2"};
    fe->OpenPopup(3, texts);
    EXPECT_TRUE(fe->mPopupActive);
    EXPECT_EQ(LastCall(), "_global.showPopup|#Title|$POP_1|2");
    EXPECT_EQ(Depth(), 1u);
    EXPECT_TRUE(pause->IsPaused(kPAUSE_FLAG_SIM));
    struct Close {
        int button;
        int calls[4];
    };
    const Close closes[] = {{2, {0, 0, 1, 0}}, {2, {0, 0, 1, 0}}, {0, {1, 0, 1, 0}}, {7, {1, 0, 1, 0}}, {-1, {1, 0, 1, 0}}};
    for (const Close& c : closes) {
        SCOPED_TRACE(c.button);
        fe->mPopupActive = true;
        fe->PopupClosed(c.button);
        EXPECT_FALSE(fe->mPopupActive);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(calls::sCalled[i], c.calls[i]) << i;
    }
    EXPECT_NE(fe->GetPopupCallback(1), nullptr) << "the others stay set";
    EXPECT_EQ(fe->GetPopupCallback(2), nullptr);
    EXPECT_EQ(Depth(), 1u) << "the script's report does not pull the pause";
    fe->CloseCurrentPopup(true);
    EXPECT_EQ(LastCall(), "_global.hidePopup|1");
    EXPECT_EQ(Depth(), 0u);

    fe->SetSpecialPopupCallback(&calls::Special);
    fe->SpecialPopupClosed(5);
    fe->SpecialPopupClosed(6);
    EXPECT_EQ(calls::sSpecial, 5) << "called once, then cleared";
}

TEST_F(FrontEndManagerTest, PopupTextsAreKeptWholeCharactersAndCountedUpToTheCallsLimit) {
    std::string longText(300, 'a');
    longText.replace(253, 3, "\xE2\x82\xAC");  // a euro sign across the cut
    const char* texts[20];
    for (const char*& t : texts) t = "x";
    texts[0] = longText.c_str();
    fe->OpenPopup(20, texts);
    EXPECT_EQ(fe->GetPopupStringCount(), FE::FrontEndManager::kMaxPopupStrings);
    EXPECT_EQ(std::strlen(fe->GetPopupString(0)), 253u) << "cut before the character that does not fit";
    fe->OpenPopup(-3, texts);
    EXPECT_EQ(fe->GetPopupStringCount(), 0);
}

TEST_F(FrontEndManagerTest, TheUnpluggedPopupOpensAndClosesOnce) {
    const uint32_t before = ovo->GetCallCount();
    fe->OpenControllerUnpluggedPopup(1);
    fe->OpenControllerUnpluggedPopup(0);
    EXPECT_EQ(ovo->GetCallCount(), before + 1);
    ASSERT_EQ(ovo->GetLastArgumentCount(), 6u);
    EXPECT_STREQ(ovo->GetLastArgument(0), "");
    EXPECT_STREQ(ovo->GetLastArgument(1), fe->GetUnpluggedPopupText());
    EXPECT_EQ(std::string(ovo->GetLastArgument(2)) + ovo->GetLastArgument(3) + ovo->GetLastArgument(4) + ovo->GetLastArgument(5),
              "0010");
    EXPECT_TRUE(fe->IsControllerUnpluggedPopupOpen());
    EXPECT_EQ(Depth(), 1u);
    fe->CloseControllerUnpluggedPopup();
    fe->CloseControllerUnpluggedPopup();
    EXPECT_EQ(ovo->GetCallCount(), before + 2);
    EXPECT_EQ(LastCall(), "_global.hidePopup|0");
    EXPECT_EQ(Depth(), 0u);
}

// The templates go to the script in table order, name and movie (row 0 with an empty movie); the
// front end makes no HUD groups, the overlay makes the three standing ones once.
TEST_F(FrontEndManagerTest, RegisteringTheTemplatesNamesAll35AndInGameMakesTheStandingGroupsOnce) {
    const uint32_t before = ovo->GetCallCount();
    fe->RegisterScreenTemplates();
    EXPECT_EQ(ovo->GetCallCount(), before + FE::eVykFEScreenState_Max);
    EXPECT_EQ(LastCall(), "_global.ScreenManager_RegisterTemplate|MyReplays|fe/media/F41_MyReplays.swf");
    EXPECT_EQ(fe->GetHUDGroupsToLoad(), 0);
    EXPECT_EQ(fe->GetHUDManager()->GetGroup("MainHUDs"), nullptr);
    fe->mIsFEOverlay = true;
    fe->RegisterScreenTemplates();
    fe->RegisterScreenTemplates();
    EXPECT_EQ(fe->GetHUDGroupsToLoad(), 3) << "made once";
    EXPECT_EQ(fe->GetHUDManager()->GetGroupCount(), 3u);
    EXPECT_EQ(fe->GetHUDManager()->GetActiveGroupCount(), 3u);
    EXPECT_EQ(fe->GetHUDManager()->GetActiveGroup(0), fe->GetHUDManager()->GetGroup("MoveableObjects")) << "the last made in front";
    EXPECT_FALSE(fe->mHUDReady);
    corvalo::test::LoadHUDScreens(*fe->GetHUDManager());
    EXPECT_TRUE(fe->mHUDReady);
    HUD::HUDGroup* main = fe->GetHUDManager()->GetGroup("MainHUDs");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetHUDCount(), 12u) << "the eleven and the low-battery label";
    EXPECT_NE(main->GetHUD("LowBatteryHUD"), nullptr);
    EXPECT_TRUE(main->IsLoaded());
    EXPECT_NE(main->GetHUDData<HUD::SignUpData>(), nullptr);
    fe->Shutdown();
    EXPECT_EQ(fe->GetHUDManager()->GetGroup("MainHUDs"), nullptr);
}

// A scoreboard or skeleton screen opened during a street or vert contest pauses the contest way,
// and its close resumes the same way; anything else pauses and resumes the plain way.
TEST_F(FrontEndManagerTest, InGameScreensPauseTheContestWayOnlyInAContest) {
    int challenge = 0;
    struct Case {
        const char* screen;
        bool mainChallenge;
        int32_t type;
        bool contest;
    };
    const Case cases[] = {
        {"fe/challenges/Scoreboard", true, 11, true},  {"fe/common/G15_Skeleton", true, 12, true},
        {"fe/challenges/Scoreboard", true, 5, false},  {"fe/challenges/Scoreboard", false, 11, false},
        {"fe/pausemenu/G50_ChallengePauseMenu", true, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ActivityManager::sMainChallenge = c.mainChallenge ? &challenge : nullptr;
        ActivityManager::sMainChallengeType = c.type;
        sTrace.clear();
        cMsgOpenInGameScreen message(c.screen, true);
        fe->ReceiveOpenScreenInGameMsg(message);
        EXPECT_TRUE(fe->mScreenActive);
        EXPECT_EQ(fe->mContestPauseActive, c.contest);
        EXPECT_EQ(LastCall(), std::string("_global.openInGameFEScreen|") + c.screen + "|1");
        fe->CloseScreenInGame();
        EXPECT_FALSE(fe->mScreenActive || fe->mContestPauseActive);
        EXPECT_EQ(Traced("cChallengePauseManager::PauseSimulationForContest"), c.contest);
        EXPECT_EQ(Traced("cChallengePauseManager::UnpauseSimulationForContest"), c.contest);
        EXPECT_EQ(Traced("cChallengePauseManager::UnpauseSimulation"), !c.contest);
        EXPECT_EQ(LastCall(), "_global.closeInGameFEScreen");
        EXPECT_EQ(Depth(), 0u);
    }
}

class Show101Test : public FrontEndManagerTest {
protected:
    void SetUp() override {
        FrontEndManagerTest::SetUp();
        BE::BackEndManager::Initialize();
        profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    }
    void TearDown() override {
        BE::BackEndManager::Purge();
        FrontEndManagerTest::TearDown();
    }
    BE::ProfileBackEnd* profile = nullptr;
};

// Which tutorial screens show: seen types only when forced, contest and tutorial types every time,
// nothing outside the career and tutorial modes, nothing for a type the profile has no flag for.
TEST_F(Show101Test, ShowsByTypeSeenFlagAndGameMode) {
    ASSERT_NE(profile, nullptr);
    struct Case {
        int32_t type, id;
        bool force;
        BE::GameMode mode;
        bool seenBefore, shown;
    };
    const Case cases[] = {
        {5, 0, false, BE::GM_Career, false, true},       {5, 0, false, BE::GM_Career, true, false},
        {5, 0, true, BE::GM_Career, true, true},         {11, 0, false, BE::GM_Career, true, true},
        {12, 0, false, BE::GM_Tutorial, true, true},     {2, 4, false, BE::GM_CareerTutorial, true, true},
        {5, 0, false, BE::GM_QuickPlay, false, false},   {11, 0, false, BE::GM_PartyPlay, false, false},
        {64, 0, true, BE::GM_Career, false, false},      {-1, 0, true, BE::GM_Career, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.mode));
        std::memset(profile->mProgressionData.mChallenge101Done, 0, sizeof profile->mProgressionData.mChallenge101Done);
        if (c.type >= 0 && c.type < 64) profile->mProgressionData.mChallenge101Done[c.type] = c.seenBefore ? 1 : 0;
        BE::GameBackEnd::sGameInfo.gameMode = c.mode;
        const uint32_t calls = ovo->GetCallCount();
        EXPECT_EQ(fe->Show101(c.type, c.id, c.force, false), c.shown);
        EXPECT_EQ(fe->m101Type, c.type);
        EXPECT_EQ(fe->m101ID, c.id);
        EXPECT_EQ(ovo->GetCallCount(), calls + (c.shown ? 1 : 0));
        if (c.shown) {
            EXPECT_EQ(LastCall(), "_global.openInGameFEScreen|fe/career/G25_Generic101|0");
            EXPECT_EQ(profile->mProgressionData.mChallenge101Done[c.type], 1);
        }
    }
}

TEST_F(FrontEndManagerTest, UCS2ToUTF8CountsStopsAtZeroAndKeepsCharactersWhole) {
    const uint16_t text[] = {'A', 0xE9, 0x20AC, 'z', 0, 'q'};
    struct Case {
        int32_t maximum;
        uint32_t size;
        const char* utf8;
    };
    const Case cases[] = {
        {-1, 64, "A\xC3\xA9\xE2\x82\xACz"}, {2, 64, "A\xC3\xA9"}, {9, 64, "A\xC3\xA9\xE2\x82\xACz"},
        {-1, 6, "A\xC3\xA9"},  // the euro sign does not fit in what is left
        {-1, 7, "A\xC3\xA9\xE2\x82\xAC"}, {0, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        char out[64];
        std::memset(out, 'x', sizeof out);
        FE::FrontEndManager::UCS2ToUTF8(text, c.maximum, out, c.size);
        EXPECT_STREQ(out, c.utf8);
    }
}

// Subtitles from a language pack of the test's own, through the subtitle HUD: a text is shown,
// "DEFAULT_STRING" hides a shown one and changes nothing when none is shown, and a text longer
// than the field is cut between characters.
TEST_F(FrontEndManagerTest, SubtitlesShowHideOnTheDefaultTextAndAreCutBetweenCharacters) {
    std::string longText;
    for (int i = 0; i < 120; ++i) longText += "\xC3\xA9";  // 120 two-byte characters: 240 bytes
    for (int i = 0; i < 10; ++i) longText += "\xE2\x82\xAC";  // and 10 of three: 270 in all
    corvalo::tools::lang::Pack pack;
    std::string error;
    ASSERT_TRUE(corvalo::tools::lang::Build({"SUB_HELLO Hello there\nSUB_DEFAULT DEFAULT_STRING\nSUB_LONG " + longText + "\n", "", ""},
                                           pack, error))
        << error;
    using Qe::Localizer::LocalizerManager;
    ASSERT_TRUE(LocalizerManager::Initialize(4));
    const long db = LocalizerManager::AddDatabase(0, 4);
    ASSERT_GE(db, 0);
    ASSERT_TRUE(LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), db));
    ASSERT_TRUE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), db));
    auto say = [&](const char* label) {
        cMsgSetSubtitle message(int32_t(LocalizerManager::StringHash(label)));
        fe->ReceiveSubtitleMsg(message);
    };
    // The subtitle HUD's screen (id 7) has loaded: hiding is its screen state 2.
    HUD::OvoHUDComponent::OnScreenLoadedCallBack(7, fe->GetHUDManager()->GetComponent("SubtitleHUD"));
    const uint32_t calls = ovo->GetCallCount();
    say("SUB_DEFAULT");
    EXPECT_FALSE(fe->IsSubtitleOn());
    EXPECT_EQ(ovo->GetCallCount(), calls) << "nothing shown, nothing to hide";
    say("SUB_HELLO");
    EXPECT_TRUE(fe->IsSubtitleOn());
    EXPECT_EQ(LastCall(), "_global.SubtitleHUD_ShowSubtitle|Hello there|1");
    say("SUB_DEFAULT");
    EXPECT_FALSE(fe->IsSubtitleOn());
    EXPECT_EQ(LastCall(), "_global.ScreenManager_SetScreenState|7|2");
    say("SUB_LONG");
    EXPECT_EQ(std::string(fe->GetSubtitle()), longText.substr(0, 240 + 3 * 5)) << "whole characters within 255 bytes";
    LocalizerManager::Shutdown();
}

}  // namespace
