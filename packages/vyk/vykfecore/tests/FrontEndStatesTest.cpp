// The front-end states over a test manager of three states: a main menu and a pause screen on the
// front-end stack, the in-game HUD on the HUD stack (the idle HUD state). Every call the base
// makes into the states and the manager goes into one log, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vykfecore/StateManagerFrontEndBase.h"

namespace {

using namespace Vyk::FE;

using Log = std::vector<std::string>;

class TestState : public FrontEndStateBase {
public:
    TestState(int index, Log& log) : mIndex(index), mLog(log) {}
    void OnEnter() override { Say("enter"); }
    void OnLeave() override { Say("leave"); }
    void SetState(int32_t sub) override { Say("state", sub); }
    void OnGainFocus() override { Say("focus"); }
    void OnIntroDone() override { Say("intro done"); }
    void OnLoaded() override { Say("loaded"); }
    void OnOutroDone() override { Say("outro done"); }
    bool HasScreenTransition() override { return mTransition; }
    void PlayTransitionIn() override { Say("transition in"); }
    void PlayTransitionOut() override { Say("transition out"); }
    void DestroyScreen() override { Say("destroy screen"); }
    void HideScreen() override { Say("hide screen"); }
    void ShowScreen(bool show) override { Say("show screen", show); }
    bool RemovesScreenFor(int32_t next) override {
        Say("removes for", next);
        return mRemovesNow;
    }
    void OnShown() override { Say("shown"); }

    bool mTransition = false;
    bool mRemovesNow = true;

private:
    void Say(const char* what) { mLog.push_back(std::to_string(mIndex) + " " + what); }
    void Say(const char* what, int value) { mLog.push_back(std::to_string(mIndex) + " " + what + " " + std::to_string(value)); }
    int mIndex;
    Log& mLog;
};

enum { kMainMenu, kPause, kHUD, kStates };

sFEStateInfo Info(bool pause, bool chyron, bool transition, eHUDState hud, bool hudStack, eFEMusicState music) {
    sFEStateInfo i;
    i.mbPause = pause;
    i.mbEnableChyron = chyron;
    i.mbTransition = transition;
    i.mShowHUD = hud;
    i.mbHUDStack = hudStack;
    i.mFEMusicState = music;
    return i;
}

const sFEStateInfo kInfos[kStates] = {
    Info(false, false, false, eHUDState_Hide, false, eFEMusicState_MainMenu),
    Info(true, true, true, eHUDState_HideExceptOnline, false, eFEMusicState_PauseMenu),
    Info(false, false, false, eHUDState_Show, true, eFEMusicState_InGame),
};

class TestManager : public StateManagerFrontEndBase {
public:
    TestManager(FrontEndStateBase* const* states, Log& log) : StateManagerFrontEndBase(states, kInfos, kStates), mLog(log) {
        mIdleHUDState = kHUD;
        mUnknownHUDState = -1;
    }
    void SetFEMusic(eFEMusicState music) override { mLog.push_back("music " + std::to_string(music)); }
    void PauseOn() override { mLog.push_back("pause on"); }
    void PauseOff() override { mLog.push_back("pause off"); }
    void SetHUDVisibility(bool show, bool online) override {
        mLog.push_back("hud " + std::to_string(show) + " " + std::to_string(online));
    }
    void EnableChyron(bool on) override { mLog.push_back("chyron " + std::to_string(on)); }
    int32_t FilterActions(const sStateStack*, int count, const tStack& stack) override {
        mLog.push_back("filter " + std::to_string(count) + (&stack == &GetHUDStateStack() ? " hud" : " fe"));
        return mFilter;
    }
    int32_t mFilter = -1;

private:
    Log& mLog;
};

struct Machine {
    Machine() : states{&menu, &pause, &hud}, manager(states, log) {}
    void Run() {
        log.clear();
        manager.ExecuteActions();
    }
    sFEStateTransition Keep(bool keep, bool visible, int sub = 0) {
        sFEStateTransition t;
        t.mSubState = sub;
        t.mbKeepPrevious = keep;
        t.mbKeepPreviousVisible = visible;
        return t;
    }
    Log log;
    TestState menu{kMainMenu, log}, pause{kPause, log}, hud{kHUD, log};
    FrontEndStateBase* states[kStates];
    TestManager manager;
};

TEST(FrontEndStates, SetEntersAndTheSameStateOnlyChangesItsSubState) {
    Machine m;
    m.manager.Set(kMainMenu, 1);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "hud 0 0", "chyron 0", "0 enter", "music 0", "0 state 1"}));
    m.manager.Set(kMainMenu, 4);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "0 state 4"})) << "no leave, no enter, no music";
    EXPECT_EQ(m.manager.GetStateStack().mEntries[0].mInfo.mSubState, 4);
    // Another state replaces the top: the old one is left (without a screen nothing is removed).
    m.manager.Set(kPause, 2);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "0 leave", "hud 0 1", "pause on", "chyron 1", "1 enter", "music 6", "1 state 2"}));
    EXPECT_EQ(m.manager.GetStateStack().mCount, 1);
}

TEST(FrontEndStates, PopOfTheLastEntrySetsTheIdleHUDStatesMusic) {
    Machine m;
    m.manager.Set(kHUD, 0);
    m.manager.Set(kMainMenu, 0);
    m.Run();
    // The HUD state enters without touching the HUD's visibility; its music is the idle HUD's.
    EXPECT_EQ(m.log, (Log{"filter 1 hud", "chyron 0", "2 enter", "music 7", "2 state 0", "filter 1 fe", "hud 0 0", "chyron 0",
                          "0 enter", "music 0", "0 state 0"}));
    m.manager.Pop(false);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "0 leave", "music 7"}));
    EXPECT_EQ(m.manager.mFEMusicState, eFEMusicState_InGame);
    // With the HUD stack empty too, nothing is set.
    m.manager.Pop(true);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 hud", "2 leave"}));
    m.manager.Pop(true);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 hud"})) << "a pop of an empty stack";
}

TEST(FrontEndStates, PopToAStateNotInTheStackChangesNothing) {
    Machine m;
    m.manager.Set(kPause, 0);
    m.Run();
    for (auto pop : {&StateManagerFrontEndBase::PopTo, &StateManagerFrontEndBase::PopToPrevious}) {
        (m.manager.*pop)(kMainMenu);
        m.Run();
        EXPECT_EQ(m.log, (Log{"filter 1 fe"}));
        ASSERT_EQ(m.manager.GetStateStack().mCount, 1);
        EXPECT_EQ(m.manager.GetStateStack().mEntries[0].mScreen, kPause);
    }
    m.manager.PopTo(kPause);  // already on top
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe"}));
}

TEST(FrontEndStates, HUDActionsRunBeforeThoseOfTheFrontEnd) {
    Machine m;
    m.manager.Set(kMainMenu, 0);
    m.manager.Set(kHUD, 0);
    EXPECT_TRUE(m.manager.IsStateInStack(kMainMenu)) << "queued counts";
    EXPECT_TRUE(m.manager.IsHUDStateInStack(kHUD));
    EXPECT_FALSE(m.manager.IsStateInStack(kHUD));
    m.Run();
    ASSERT_GE(m.log.size(), 4u);
    EXPECT_EQ(m.log[0], "filter 1 hud");
    EXPECT_EQ(m.log[2], "2 enter");
    EXPECT_NE(std::find(m.log.begin(), m.log.end(), "0 enter"), m.log.end());
    EXPECT_LT(std::find(m.log.begin(), m.log.end(), "2 enter"), std::find(m.log.begin(), m.log.end(), "0 enter"));
    m.log.clear();
    EXPECT_FALSE(m.manager.ExecuteActions()) << "nothing queued";
    EXPECT_TRUE(m.log.empty());
}

TEST(FrontEndStates, APushKeepingThePreviousOnlyHidesItAndItsPopShowsItAgain) {
    Machine m;
    m.manager.Set(kMainMenu, 0);
    m.Run();
    m.menu.mScreenId = 7;
    m.manager.Push(kPause, m.Keep(true, false, 3));
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "0 show screen 0", "music 6", "hud 0 1", "pause on", "chyron 1", "1 enter", "1 state 3"}))
        << "the main menu is not left";
    m.manager.Pop(false);
    m.Run();
    // The pause screen is left (it has no transition, so its screen stays); the main menu is
    // readied, shown and focused.
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "1 leave", "pause off", "music 0", "0 intro done", "0 show screen 1",
                          "0 focus", "0 shown"}));
    EXPECT_EQ(m.menu.mScreenState, eScreenState_Ready);

    // Without keeping, the previous state is left on the push and entered again on the pop.
    m.manager.Push(kPause, m.Keep(false, false));
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "0 leave", "0 hide screen", "music 6", "hud 0 1", "pause on", "chyron 1", "1 enter",
                          "1 state 0"}));
    m.manager.Pop(false);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "1 leave", "pause off", "music 0", "hud 0 0", "chyron 0", "0 enter"}));
}

TEST(FrontEndStates, PopToAndPopToPreviousLeaveWhatIsStillEntered) {
    Machine m;
    m.manager.Set(kMainMenu, 0);
    m.manager.Push(kPause, m.Keep(true, true));
    m.Run();
    m.manager.PopTo(kMainMenu);
    m.Run();
    // The kept main menu was never left: it is shown again, not entered.
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "1 leave", "pause off", "0 intro done", "0 show screen 1", "0 focus",
                          "0 shown", "music 0"}));
    m.manager.Push(kPause, m.Keep(true, true));
    m.Run();
    m.manager.PopToPrevious(kMainMenu);
    m.Run();
    // Both go: the pause screen on top, then the main menu, still entered below it.
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "1 leave", "pause off", "0 leave"}));
    EXPECT_EQ(m.manager.GetStateStack().mCount, 0);
    // The top itself: a plain pop.
    m.manager.Set(kPause, 0);
    m.Run();
    m.manager.PopToPrevious(kPause);
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe", "1 leave", "pause off"})) << "no HUD state: no music";
}

TEST(FrontEndStates, AFrontEndPushRunsOnlyWhenTheFilterLetsIt) {
    Machine m;
    m.manager.mFilter = kMainMenu;
    m.manager.Push(kPause, m.Keep(false, false));
    m.Run();
    EXPECT_EQ(m.log, (Log{"filter 1 fe"}));
    EXPECT_EQ(m.manager.GetStateStack().mCount, 0);
    m.manager.mFilter = kPause;
    m.manager.Push(kPause, m.Keep(false, false));
    m.Run();
    EXPECT_EQ(m.manager.GetStateStack().mCount, 1);
    m.manager.mFilter = kMainMenu;
    m.manager.Push(kHUD, m.Keep(false, false));  // the HUD stack does not ask
    m.Run();
    EXPECT_EQ(m.manager.GetHUDStateStack().mCount, 1);
    m.manager.mbDisablePushAndSet = 1;
    EXPECT_FALSE(m.manager.Push(kMainMenu, {}));
    EXPECT_FALSE(m.manager.Set(kMainMenu, 0));
    EXPECT_FALSE(m.manager.Set(kStates, 0)) << "no such state";
    EXPECT_FALSE(m.manager.PopTo(-1));
}

TEST(FrontEndStates, AStateKeepsACopyOfItsTransition) {
    Machine m;
    int data = 0;
    {
        sFEStateTransition t = m.Keep(true, true, 5);
        t.mpUserData = &data;
        m.manager.Push(kPause, t);
        t.mSubState = 99;  // the caller's record changes (or dies) after the action is queued
    }
    m.Run();
    ASSERT_NE(m.pause.mpFEStateTransition, nullptr);
    EXPECT_EQ(m.pause.mpFEStateTransition->mSubState, 5);
    EXPECT_EQ(m.pause.mpFEStateTransition->mpUserData, &data);
    EXPECT_EQ(m.manager.GetStateStack().mEntries[0].mInfo.mpUserData, &data);
    m.pause.SetInfo(nullptr);
    EXPECT_EQ(m.pause.mpFEStateTransition, nullptr);
}

TEST(FrontEndStates, TheQueuesHoldThirtyTwoActions) {
    Machine m;
    for (int i = 0; i < StateManagerFrontEndBase::kMaxStackEntries; ++i) ASSERT_TRUE(m.manager.Set(kMainMenu, i));
    EXPECT_FALSE(m.manager.Set(kMainMenu, 0));
    m.Run();
    EXPECT_EQ(m.log[0], "filter 32 fe");
    for (int i = 0; i < StateManagerFrontEndBase::kMaxStackEntries + 2; ++i) m.manager.Push(kMainMenu, m.Keep(true, true));
    m.Run();
    EXPECT_EQ(m.manager.GetStateStack().mCount, StateManagerFrontEndBase::kMaxStackEntries);
}

// ---- a state's screen ----

TEST(FrontEndStates, AScreenGoesFromRequestToReadyToClosingAndBackToNone) {
    Log log;
    TestState s(0, log);
    s.mTransition = true;
    s.OpenScreen(12, "hud");
    EXPECT_EQ(s.mScreenState, eScreenState_RequestLoad);
    EXPECT_EQ(s.mScreenType, 12);
    EXPECT_STREQ(s.mScreenLayer, "hud");
    EXPECT_EQ(s.mScreenCallBack.mpObject, &s);
    // The screen manager's reports through the trampolines.
    s.mScreenCallBack.mLoadedCallBack(41, s.mScreenCallBack.mpObject);
    EXPECT_EQ(s.mScreenId, 41);
    s.mScreenCallBack.mIntroCallBack(41, s.mScreenCallBack.mpObject);
    EXPECT_EQ(s.mScreenState, eScreenState_Ready);
    EXPECT_EQ(s.mbAllowInput, 1);
    s.CloseScreen(true);
    EXPECT_EQ(s.mScreenState, eScreenState_Closing);
    s.mScreenCallBack.mOutroCallBack(41, s.mScreenCallBack.mpObject);
    EXPECT_EQ(s.mScreenState, eScreenState_None);
    EXPECT_EQ(log, (Log{"0 loaded", "0 transition in", "0 intro done", "0 transition out", "0 outro done"}));
    log.clear();
    s.RemoveScreen();
    s.CloseScreen(false);
    s.RemoveScreen();
    EXPECT_EQ(log, (Log{"0 destroy screen", "0 hide screen"}));
    log.clear();
    s.mScreenId = -1;
    s.RemoveScreen();
    EXPECT_TRUE(log.empty()) << "no screen, nothing to remove";
    // A long layer name is cut to its buffer; none is the default layer.
    s.OpenScreen(3, "a-layer-name-much-longer-than-thirty-two-characters");
    EXPECT_EQ(std::string(s.mScreenLayer).size(), size_t(FrontEndStateBase::kLayerChars - 1));
    s.OpenScreen(3, nullptr);
    EXPECT_STREQ(s.mScreenLayer, DEFAULT_SCREEN_LAYER);
    FrontEndStateBase::OnScreenLoadedCallBack(1, nullptr);  // no object: nothing
}

TEST(FrontEndStates, LeavingATransitionStateRemovesItsScreenOnlyWhenItSaysSo) {
    Machine m;
    m.pause.mTransition = true;
    m.pause.mScreenId = 5;
    m.manager.Set(kPause, 0);
    m.Run();
    m.pause.mRemovesNow = false;
    m.manager.Set(kMainMenu, 0);
    m.Run();
    EXPECT_EQ(std::find(m.log.begin(), m.log.end(), "1 hide screen"), m.log.end());
    EXPECT_NE(std::find(m.log.begin(), m.log.end(), "1 removes for 0"), m.log.end());
    m.pause.mRemovesNow = true;
    m.manager.Set(kPause, 0);
    m.manager.Set(kMainMenu, 0);
    m.Run();
    EXPECT_NE(std::find(m.log.begin(), m.log.end(), "1 hide screen"), m.log.end());
}

}  // namespace
