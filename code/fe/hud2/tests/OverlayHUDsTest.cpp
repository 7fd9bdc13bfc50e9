// The overlay and icon components without a running UI: what each sends its screen (states and
// script calls, as the binding records them), step by step, under the conditions that decide it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/hud2/IconHUDs.h"
#include "code/fe/hud2/OverlayHUDs.h"
#include "code/fe/hud2/WipeoutHUD.h"
#include "code/input/InputManager.h"
#include "code/pres/Presentation.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/scaffold/tests/TestApp.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "tools/lang/LangTool.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykovoint/OvoVariableIntegration.h"

namespace {

using namespace Vyk;
using dizov::SingletonHolder;

// What the components told their screens, one entry per call: "N" for a screen state, the
// function's name and its arguments joined by '|' for a script call.
class Screens {
public:
    explicit Screens(FE::OvoIntegration* ovo) : mOvo(ovo), mSeen(ovo->GetCallCount()) {}
    // The calls since the last look (each action here makes at most one).
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        if (mOvo->GetCallCount() != mSeen) out.push_back(Last());
        mSeen = mOvo->GetCallCount();
        return out;
    }
    std::string Last() const {
        const std::string name = FE::VykOvoVariableIntegration::GetActionScriptCall(mOvo->GetLastCallIndex());
        if (name == "_global.ScreenManager_SetScreenState") return mOvo->GetLastArgument(1);
        std::string s = name;
        for (uint32_t i = 0; i < mOvo->GetLastArgumentCount(); ++i) s += std::string("|") + mOvo->GetLastArgument(i);
        return s;
    }

private:
    FE::OvoIntegration* mOvo;
    uint32_t mSeen;
};

using Calls = std::vector<std::string>;

class OverlayHUDsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonHolder<BE::BackEndManager>::Instance();
        BE::BackEndManager::Initialize();
        fe = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        ovo = SingletonHolder<FE::OvoIntegration>::Get();
        pres = SingletonHolder<Presentation>::Create(dizov::kMemCategory_FE);
        BE::GameBackEnd::sGameInfo = BE::GameInfo{};
    }
    void TearDown() override {
        ActivityManager::sMainChallenge = nullptr;
        SingletonHolder<Presentation>::Destroy();
        SingletonHolder<EndgameManager>::Destroy();
        SingletonHolder<FE::FrontEndManager>::Destroy();
        BE::GameBackEnd::sGameInfo = BE::GameInfo{};
    }
    // The registered component of that class, its screen loaded under `id`.
    template <typename C> C& Loaded(int32_t id) {
        auto* c = static_cast<C*>(fe->GetHUDManager()->GetComponent(C::kHUDName));
        HUD::OvoHUDComponent::OnScreenLoadedCallBack(id, c);
        return *c;
    }
    // An update of the component, and what it sent.
    template <typename C> Calls Step(C& component) {
        Screens screens(ovo);
        component.Update(16);
        return screens.Take();
    }
    // What an action sent.
    template <typename F> Calls Sent(F&& action) {
        Screens screens(ovo);
        action();
        return screens.Take();
    }
    void WipingOut(int32_t state, bool replay = false) {
        pres->SetHasSkaterRecord(true);
        pres->GetLocalSkaterRecord()->mWipeoutState = state;
        pres->GetLocalSkaterRecord()->mInReplay = replay;
    }

    FE::FrontEndManager* fe = nullptr;
    FE::OvoIntegration* ovo = nullptr;
    Presentation* pres = nullptr;
};

// The bail indicator follows the presented skater's wipeout, but never over a replay, the credits
// or the hall-of-meat event; a movable-object mode, cutscene or movie keeps it hidden.
TEST_F(OverlayHUDsTest, TheWipeoutIndicatorFollowsTheBailOutsideReplaysCreditsAndTheHallOfMeat) {
    struct Case {
        const char* what;
        bool replay, credits, hallOfMeat, mover;
        Calls onBail, onRecover;
    };
    const Case cases[] = {
        {"a bail in play", false, false, false, false, {"1"}, {"0"}},
        {"in a replay", true, false, false, false, {}, {}},
        {"while the credits roll", false, true, false, false, {}, {}},
        {"in the hall-of-meat event", false, false, true, false, {}, {}},
        {"in the movable-object mode", false, false, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HUD::WipeoutHUD wipeout;
        HUD::OvoHUDComponent::OnScreenLoadedCallBack(4, &wipeout);
        if (c.credits) SingletonHolder<EndgameManager>::Instance()->SetEndgameState(EndgameManager::ENDGAME_STATE_CREDITS_ROLLING);
        BE::BackEndManager::Get<BE::GameBackEnd>()->mEventType =
            c.hallOfMeat ? BE::PartyPlayEventType_HallOfMeat : BE::PartyPlayEventType_BestTrick;
        auto* icon = static_cast<HUD::MOIconHUD*>(fe->GetHUDManager()->GetComponent("MOIconHUD"));
        icon->InMOMode(c.mover);
        WipingOut(0, c.replay);
        EXPECT_EQ(Step(wipeout), Calls{});
        WipingOut(1, c.replay);
        EXPECT_EQ(Step(wipeout), c.onBail);
        EXPECT_EQ(Step(wipeout), Calls{}) << "shown once";
        EXPECT_EQ(wipeout.IsVisible(), !c.onBail.empty());
        WipingOut(0, c.replay);
        EXPECT_EQ(Step(wipeout), c.onRecover);
        EXPECT_FALSE(wipeout.IsVisible());
        icon->InMOMode(false);
        SingletonHolder<EndgameManager>::Destroy();
    }
}

// A requested state waits for the update: 0 hides the screen, 1 plays the animation at the speed
// given ("%f"), anything else stays asked for.
TEST_F(OverlayHUDsTest, TheWipeoutRequestsGoOutAtTheNextUpdate) {
    HUD::WipeoutHUD wipeout;
    HUD::OvoHUDComponent::OnScreenLoadedCallBack(4, &wipeout);
    wipeout.SetScreenState(1, 1.5f);
    EXPECT_EQ(Step(wipeout), Calls{"_global.WipeoutHUD_PlayAnimation|1.500000"});
    EXPECT_EQ(wipeout.GetRequestedState(), -1);
    wipeout.SetScreenState(0, 0.0f);
    EXPECT_EQ(Step(wipeout), Calls{"0"});
    wipeout.SetScreenState(7, 0.0f);
    EXPECT_EQ(Step(wipeout), Calls{});
    EXPECT_EQ(wipeout.GetRequestedState(), 7);
}

// The hall-of-meat display shows (state 0) whenever the scripts' flag allows it and a dirty record
// is bound, hides (1) when not, and never reports itself visible.
TEST_F(OverlayHUDsTest, TheIntentionalWipeoutDisplayFollowsItsFlagWithADirtyRecord) {
    auto& display = Loaded<HUD::IntentionalWipeoutHUD>(5);
    EXPECT_EQ(Step(display), Calls{}) << "no record: never shown";
    HUD::IntentionalWipeoutHUDData record;
    record.mDirty = false;
    display.BindData(&record);
    EXPECT_EQ(Step(display), Calls{}) << "a clean record";
    record.MakeDirty();
    EXPECT_EQ(Step(display), Calls{"0"});
    EXPECT_TRUE(display.IsShown());
    EXPECT_FALSE(display.IsVisible()) << "the base's flag stays false";
    EXPECT_EQ(Step(display), Calls{});
    fe->mIntentionalWipeoutHudVisible = false;
    EXPECT_EQ(Step(display), Calls{"1"});
    fe->mIntentionalWipeoutHudVisible = true;
    EXPECT_EQ(Step(display), Calls{"0"}) << "the record stays dirty";
    fe->mPopupActive = true;
    EXPECT_EQ(Step(display), Calls{"1"});
}

// The Balance Board's arrows: a lean lights its arrow and shows them, 210 updates without one hide
// them; nothing moves while the board's input is not live, and the front end's no hides them.
TEST_F(OverlayHUDsTest, ABalanceBoardLeanShowsItsArrowUntil210IdleUpdates) {
    Input::InputManager* inputs = SingletonHolder<Input::InputManager>::Instance();
    Input::cInputPad board;
    auto& tricks = Loaded<HUD::BalanceBoardTricksHUD>(6);
    tricks.LeftInput();
    EXPECT_EQ(Step(tricks), Calls{}) << "no board: the lean waits";
    EXPECT_TRUE(tricks.IsLeftInputPending());
    const float values[8] = {};
    board.Update(values, 4, 3);
    inputs->GetInputRecord(Input::kINPUT_SIM, HUD::BalanceBoardTricksHUD::kBoardInputSlot)->SetPad(&board);
    // The left arrow's state, then the show: two calls, the show last.
    const uint32_t before = ovo->GetCallCount();
    tricks.Update(16);
    EXPECT_EQ(ovo->GetCallCount(), before + 2);
    EXPECT_EQ(Screens(ovo).Last(), "1");
    EXPECT_TRUE(tricks.IsVisible());
    EXPECT_FALSE(tricks.IsLeftInputPending());
    for (int i = 1; i < HUD::BalanceBoardTricksHUD::kIdleUpdates; ++i) ASSERT_EQ(Step(tricks), Calls{}) << i;
    EXPECT_EQ(Step(tricks), Calls{"0"}) << "hidden at the 210th idle update";
    EXPECT_EQ(tricks.GetIdleTicks(), 0);
    // A right lean lights the right arrow; a lean while shown only changes the arrow.
    tricks.RightInput();
    tricks.Update(16);
    EXPECT_TRUE(tricks.IsVisible());
    tricks.LeftInput();
    EXPECT_EQ(Step(tricks), Calls{"3"});
    fe->mScreenActive = true;
    EXPECT_EQ(Step(tricks), Calls{"0"}) << "an in-game screen hides it";
    inputs->GetInputRecord(Input::kINPUT_SIM, HUD::BalanceBoardTricksHUD::kBoardInputSlot)->SetPad(nullptr);
}

// The session-marker popup: requests show at the next update the front end allows; during a trick
// sequence only 4 is taken; a sequence's start or end, or the front end's no, closes it.
TEST_F(OverlayHUDsTest, TheSessionMarkerPopupTakesOnlyUseDuringASequenceAndClosesAtItsEnd) {
    auto& marker = Loaded<HUD::SessionMarkerHUD>(7);
    const cMsgSequenceBegin begin(0);
    const cMsgSequenceComplete complete(0, 100, 0, 0, 1, 1, false, 0);
    struct Case {
        const char* what;
        bool inSequence;
        int32_t asked;
        Calls opened;  // the update after the request
        bool endSequence;
        Calls closed;  // the update after the sequence's end
    };
    const Case cases[] = {
        {"use or set, outside a sequence", false, 1, {"1"}, false, {}},
        {"set during a sequence: ignored", true, 2, {}, true, {}},
        {"use during a sequence", true, 4, {"4"}, true, {"5"}},
        {"set, then a sequence starts", false, 2, {"2"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inSequence) marker.ReceiveSequenceBeginMsg(begin);
        marker.SetScreenState(c.asked);
        EXPECT_EQ(Step(marker), c.opened);
        EXPECT_EQ(marker.IsVisible(), !c.opened.empty());
        if (c.endSequence) {
            marker.ReceiveSequenceCompleteMsg(complete);
            EXPECT_FALSE(marker.IsRestricted());
            EXPECT_EQ(Step(marker), c.closed);
        }
        if (marker.IsVisible()) {
            marker.ReceiveSequenceBeginMsg(begin);  // 1 to 0, 2 to 3
            EXPECT_EQ(Step(marker), Calls{std::to_string(c.asked == 1 ? 0 : 3)});
            marker.ReceiveSequenceCompleteMsg(complete);
        }
        EXPECT_FALSE(marker.IsVisible());
    }
    marker.SetScreenState(4);
    EXPECT_EQ(Step(marker), Calls{"4"});
    fe->mPopupActive = true;
    EXPECT_EQ(Step(marker), Calls{"5"}) << "the front end's no closes it";
    marker.SetScreenState(1);
    EXPECT_EQ(Step(marker), Calls{}) << "and nothing opens meanwhile";
    EXPECT_EQ(marker.GetRequestedState(), 0);
}

// The comment box: UpdateState shows the kind; a main challenge or the movable-object mode hides it;
// its flag is its own.
TEST_F(OverlayHUDsTest, TheCommentBoxShowsItsKindAndHidesForAChallengeOrTheObjectMode) {
    auto& comment = Loaded<HUD::CommentHUD>(8);
    auto* icon = static_cast<HUD::MOIconHUD*>(fe->GetHUDManager()->GetComponent("MOIconHUD"));
    int challenge = 0;
    struct Case {
        const char* what;
        bool mainChallenge, mover;
        Calls update;
    };
    const Case cases[] = {
        {"free skate", false, false, {}},
        {"a main challenge", true, false, {"0"}},
        {"the movable-object mode", false, true, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t kind : {HUD::CommentHUD::HUDComment_Yoln, HUD::CommentHUD::HUDComment_CareerObjective}) {
            EXPECT_EQ(Sent([&] { comment.UpdateState(kind); }), Calls{std::to_string(kind)});
            EXPECT_TRUE(comment.IsShown());
            EXPECT_FALSE(comment.IsVisible());
            ActivityManager::sMainChallenge = c.mainChallenge ? &challenge : nullptr;
            icon->InMOMode(c.mover);
            EXPECT_EQ(Step(comment), c.update);
            EXPECT_EQ(comment.IsShown(), c.update.empty());
            EXPECT_EQ(Step(comment), Calls{}) << "hidden once";
            ActivityManager::sMainChallenge = nullptr;
            icon->InMOMode(false);
            comment.Show(false);
        }
    }
}

// The subtitle line: the two texts go to call 37 in order; hiding is state 2. The tutorial screen
// follows the front end.
TEST_F(OverlayHUDsTest, TheSubtitleLineAndTheTutorialScreen) {
    auto& subtitles = Loaded<HUD::SubtitleHUD>(9);
    EXPECT_EQ(Sent([&] { subtitles.ShowSubtitle("Ride the park", "1"); }), Calls{"_global.SubtitleHUD_ShowSubtitle|Ride the park|1"});
    EXPECT_EQ(Sent([&] { subtitles.HideSubtitle(); }), Calls{"2"});
    EXPECT_EQ(Step(subtitles), Calls{}) << "its update does nothing";
    EXPECT_FALSE(subtitles.IsVisible());

    auto& tutorial = Loaded<HUD::TutorialHUD>(10);
    EXPECT_EQ(Step(tutorial), Calls{"1"});
    EXPECT_EQ(Step(tutorial), Calls{});
    fe->mScreenActive = true;
    EXPECT_EQ(Step(tutorial), Calls{"0"});
}

// The movable-object icon's show opens the mode's tutorial screen (type 15) and hides as soon as
// the phone icon shows; the mode's own HUD sends its state on every call and never changes its flag.
TEST_F(OverlayHUDsTest, TheObjectIconHidesForThePhoneIconAndTheModesHUDSendsEveryCall) {
    auto& icon = Loaded<HUD::MOIconHUD>(11);
    auto& phone = Loaded<HUD::CellmoIconHUD>(12);
    EXPECT_EQ(Sent([&] { icon.Show(true); }), Calls{"1"});
    EXPECT_EQ(fe->GetLast101Type(), HUD::MOIconHUD::kTutorialType);
    EXPECT_EQ(Sent([&] { phone.Show(true); }), Calls{"1"});
    EXPECT_EQ(Step(icon), Calls{"2"});
    EXPECT_FALSE(icon.IsVisible());
    EXPECT_EQ(Step(phone), Calls{"2"}) << "no call waits: the phone icon goes too";

    auto& mode = Loaded<HUD::MOMacroManagement>(13);
    EXPECT_EQ(Sent([&] { mode.Show(true); }), Calls{"1"});
    EXPECT_EQ(Sent([&] { mode.Show(true); }), Calls{"1"}) << "every call";
    EXPECT_EQ(Sent([&] { mode.Show(false); }), Calls{"0"});
    EXPECT_EQ(Sent([&] { mode.Refresh(); }), Calls{"1"}) << "not minimised";
    EXPECT_FALSE(mode.IsVisible());
    HUD::MOMacroManagementData record;
    mode.BindData(&record);
    EXPECT_EQ(fe->GetHUDManager()->GetComponentData("MOMacroManagement"), &record);
}

// The phone icon shows only in the career with a call waiting and outside main challenges; the
// mentor's new-message line plays once each time it shows; the session-marker popup hides it.
TEST_F(OverlayHUDsTest, ThePhoneIconShowsForAWaitingCallInTheCareerOutsideChallenges) {
    auto* speech = SingletonHolder<Audio::VykSpeechSystem>::Instance();
    auto& phone = Loaded<HUD::CellmoIconHUD>(12);
    FE::IncomingCallManager* calls = fe->GetIncomingCallManager();
    EXPECT_EQ(Step(phone), Calls{}) << "no call waits";
    calls->mPendingCallToListen = 1;
    int challenge = 0;
    struct Case {
        const char* what;
        BE::GameMode mode;
        bool mainChallenge;
        bool shown;
    };
    const Case cases[] = {
        {"the career", BE::GM_Career, false, true},
        {"party play", BE::GM_PartyPlay, false, false},
        {"quick play", BE::GM_QuickPlay, false, false},
        {"a tutorial", BE::GM_Tutorial, false, false},
        {"a replay", BE::GM_Replay, false, false},
        {"the career in a main challenge", BE::GM_Career, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BE::GameBackEnd::sGameInfo.gameMode = c.mode;
        ActivityManager::sMainChallenge = c.mainChallenge ? &challenge : nullptr;
        speech->ClearKept();
        EXPECT_EQ(Step(phone), c.shown ? Calls{"1"} : Calls{});
        EXPECT_EQ(Step(phone), Calls{}) << "once";
        EXPECT_EQ(speech->GetLineCount(), c.shown ? 1u : 0u);
        if (c.shown) { EXPECT_STREQ(speech->GetKept(0), "YolnNewMessage 0"); }
        EXPECT_EQ(phone.IsVisible(), c.shown);
        ActivityManager::sMainChallenge = nullptr;
        phone.Show(false);
    }
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_Career;
    auto& marker = Loaded<HUD::SessionMarkerHUD>(7);
    EXPECT_EQ(Step(phone), Calls{"1"});
    marker.SetScreenState(2);
    marker.Update(16);
    EXPECT_EQ(Step(phone), Calls{"2"}) << "the popup hides it";
    calls->mPendingCallToListen = 0;
    SingletonHolder<Audio::VykSpeechSystem>::Destroy();
}

// The progression manager shows the career objective on the comment box (state 2), only when the
// profile's objective label exists in the language packs.
TEST_F(OverlayHUDsTest, TheCareerObjectiveGoesToTheCommentBoxWhenItsLabelExists) {
    corvalo::tools::lang::Pack pack;
    std::string error;
    ASSERT_TRUE(corvalo::tools::lang::Build({"OBJ_FIRST Land a kickflip\n", "", ""}, pack, error)) << error;
    using Qe::Localizer::LocalizerManager;
    ASSERT_TRUE(LocalizerManager::Initialize(4));
    const long db = LocalizerManager::AddDatabase(0, 4);
    ASSERT_GE(db, 0);
    ASSERT_TRUE(LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), db));
    ASSERT_TRUE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), db));
    auto& comment = Loaded<HUD::CommentHUD>(8);
    cProgressionManager progression;
    BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    ASSERT_NE(profile, nullptr);
    profile->SetCareerObjectiveTextHALHash(LocalizerManager::StringHash("OBJ_UNKNOWN"));
    EXPECT_EQ(Sent([&] { progression.ShowCareerObjective(); }), Calls{}) << "no such label";
    EXPECT_FALSE(comment.IsShown());
    profile->SetCareerObjectiveTextHALHash(LocalizerManager::StringHash("OBJ_FIRST"));
    EXPECT_EQ(Sent([&] { progression.ShowCareerObjective(); }), Calls{"2"});
    EXPECT_TRUE(comment.IsShown());
    LocalizerManager::Shutdown();
}


// A controller with no buttons of its own: the test looks only at its connection and battery.
class QuietPad : public Input::cPadDevice {
public:
    int SampleButtons(float*, int, uint8_t) override { return 0; }
    void UpdateActuators() override {}
    int NumActuators() override { return 0; }
    void SetActuator(int, float) override {}
};

// The low-battery label shows (state 0) while the local player's plugged controller reports a low
// battery and the front end allows it; it hides (state 1) when the front end says no, when the
// battery is good again (past the input manager's latch) and when the controller leaves.
TEST_F(OverlayHUDsTest, TheLowBatteryLabelShowsForTheLocalPlayersLowBatteryWhileTheFrontEndAllows) {
    corvalo::test::TestApp app;  // the update ticks that space the battery requests
    platform::pad::Reset();
    KPADInit();
    platform::pad::ControllerScript script;
    std::string error;
    ASSERT_TRUE(platform::pad::ParseControllerScript("0ms 0 connect remote\n0ms 0 battery 1\n200f 0 battery 2\n"
                                                     "300f 0 battery 3\n400f 0 battery 0\n500f 0 disconnect\n",
                                                     &script, &error))
        << error;
    platform::pad::UseScript(std::move(script));
    auto* inputs = SingletonHolder<Input::InputManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(inputs, nullptr);
    Input::cPadDevice* pads[] = {new QuietPad, new QuietPad, new QuietPad, new QuietPad};
    inputs->InitWithDevices(pads, 4);
    inputs->LockControllerAndDeviceFilter(0, 0, Input::DT_FILTER_DEV_ALL);
    constexpr OSTime kFrame = OSMillisecondsToTicks(1000) / 60;
    // The timer's poll up to frame `frame`; the last one asks the battery (501 updates after the
    // last request), whose answer the next clock step delivers as an interrupt.
    int32_t frame = 0;
    auto pollTo = [&](int32_t until) {
        for (; frame < until; ++frame) {
            app.mUpdateTick.SetValue(app.mUpdateTick.GetValue() + (frame + 1 == until ? 501 : 1));
            platform::os::AdvanceClock(kFrame);
            inputs->PollHardwareForInput();
        }
        platform::os::AdvanceClock(kFrame);
    };
    auto* label = fe->GetHUDManager()->GetComponent(HUD::LowBatteryHUD::kHUDName);
    ASSERT_NE(label, nullptr) << "registered";
    auto& battery = Loaded<HUD::LowBatteryHUD>(14);
    EXPECT_EQ(Step(battery), Calls{}) << "no controller yet: stays hidden";
    // A controller that turns up is taken after its debounce.
    for (;;) {
        pollTo(frame + 1);
        if (!inputs->IsControllerUnpluggedForPlayer(0)) break;
        ASSERT_EQ(Step(battery), Calls{}) << "unplugged at frame " << frame;
        ASSERT_LT(frame, 90) << "the controller was never taken";
    }

    struct Case {
        const char* what;
        int32_t frame;  // polled up to here first
        bool popup;     // the front end says no
        Calls sent;
        bool shown;
    };
    const Case cases[] = {
        {"level 1: low", 100, false, {"0"}, true},
        {"still low: nothing more", 102, false, {}, true},
        {"a popup: the front end says no", 104, true, {"1"}, false},
        {"the popup gone", 106, false, {"0"}, true},
        {"level 2: still low, the latch holds", 250, false, {}, true},
        {"level 3: good again", 350, false, {"1"}, false},
        {"level 0: low again", 450, false, {"0"}, true},
        {"the controller left", 550, false, {"1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pollTo(c.frame);
        fe->mPopupActive = c.popup;
        EXPECT_EQ(Step(battery), c.sent);
        EXPECT_EQ(battery.IsVisible(), c.shown);
    }
    fe->mPopupActive = false;
    SingletonHolder<Input::InputManager>::Destroy();
    platform::pad::Reset();
}

}  // namespace
