// The screen manager against a script of its own: the script answers each open with the next id
// (or with nothing, as a binding that is down does), and the callbacks the reports deliver are
// counted per screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "code/fe/ScreenManager.h"

namespace {

using namespace Vyk::FE;

class ScriptedScreens : public ScreenManagerBase {
public:
    ScriptedScreens() {
        mScreenTemplatesTable = gScreenTemplate;
        mOpenScreen = 4;
        mDestroyScreen = 8;
        mSetScreenState = 9;
    }
    void CallASFunction(eASCall index, bool, char* result, uint32_t resultSize, const char*, uint32_t count,
                        const char* const* arguments) override {
        std::string call = std::to_string(int(index));
        for (uint32_t i = 0; i < count; ++i) call += std::string("|") + arguments[i];
        calls.push_back(call);
        if (result && resultSize) result[0] = '\0';
        if (index == 4 && answers && result) std::snprintf(result, resultSize, "%d", nextId++);
    }
    std::vector<std::string> calls;
    bool answers = true;
    int nextId = 7;
};

struct Heard {
    std::vector<std::string> events;
};
void Loaded(int32_t id, void* o) { static_cast<Heard*>(o)->events.push_back("loaded " + std::to_string(id)); }
void Intro(int32_t id, void* o) { static_cast<Heard*>(o)->events.push_back("intro " + std::to_string(id)); }
void Outro(int32_t id, void* o) { static_cast<Heard*>(o)->events.push_back("outro " + std::to_string(id)); }

sScreenCallBack Callbacks(Heard& heard, bool loaded, bool intro, bool outro, int32_t* screenId = nullptr) {
    sScreenCallBack cb;
    cb.mScreenId = screenId;
    cb.SetCallBackObject(&heard);
    if (loaded) cb.SetLoadedCallBack(&Loaded);
    if (intro) cb.mIntroCallBack = &Intro;
    if (outro) cb.mOutroCallBack = &Outro;
    return cb;
}

TEST(ScreenTemplates, TheTableHoldsThe35ScreensInIndexOrder) {
    EXPECT_STREQ(gScreenTemplate[0].mScreenTemplate, "Ignore");
    EXPECT_EQ(gScreenTemplate[0].mScreenUrl, nullptr);
    EXPECT_STREQ(gScreenTemplate[eVykFEScreenState_BootScreen].mScreenUrl, "fe/main/BootScreen.swf");
    EXPECT_STREQ(gScreenTemplate[eVykFEScreenState_MainMenu].mScreenUrl, "fe/main/F01_MainMenu.swf");
    EXPECT_STREQ(gScreenTemplate[eVykFEScreenState_MyReplays].mScreenTemplate, "MyReplays");
    for (const sScreenTemplates& row : gScreenTemplate) EXPECT_EQ(row.mTransitionType, eTransitionType_None) << row.mScreenTemplate;
}

// A record lives until the last callback it asked for: loaded-and-outro outlives loaded, a
// loaded-only record goes at loaded, and every report after its own is ignored.
TEST(ScreenManager, ARecordLivesUntilItsLastRequestedCallback) {
    struct Case {
        bool loaded, intro, outro;
        std::vector<std::string> reports;  // "L", "I", "O" in order
        std::vector<uint32_t> liveAfter;   // live records after each report
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {true, false, true, {"L", "O", "O"}, {1, 0, 0}, {"loaded 7", "outro 7"}},
        {true, false, false, {"L", "L", "O"}, {0, 0, 0}, {"loaded 7"}},
        {false, true, true, {"I", "L", "O"}, {1, 1, 0}, {"intro 7", "outro 7"}},
        {true, true, false, {"I", "L"}, {1, 0}, {"intro 7", "loaded 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loaded ? "L" : "") + (c.intro ? "I" : "") + (c.outro ? "O" : ""));
        ScriptedScreens screens;
        Heard heard;
        int32_t shownId = -1;
        const sScreenCallBack cb = Callbacks(heard, c.loaded, c.intro, c.outro, &shownId);
        ASSERT_EQ(screens.OpenScreen(eVykFEScreenState_CentralHUD, &cb, HUD_SCREEN_LAYER), 7);
        EXPECT_EQ(screens.calls.back(), "4|CentralHUD|hud");
        EXPECT_EQ(screens.GetLiveRecordCount(), 1u);
        for (size_t i = 0; i < c.reports.size(); ++i) {
            if (c.reports[i] == "L") screens.OnScreenLoaded(7);
            if (c.reports[i] == "I") screens.OnScreenIntroComplete(7, false);
            if (c.reports[i] == "O") screens.OnScreenOutroComplete(7, false);
            EXPECT_EQ(screens.GetLiveRecordCount(), c.liveAfter[i]) << i;
        }
        EXPECT_EQ(heard.events, c.heard);
        EXPECT_EQ(shownId, c.reports.size() > 1 || c.reports[0] == "L" ? 7 : -1);
    }
}

TEST(ScreenManager, DestroyingAScreenFreesItsRecordWithoutCallingAndLaterReportsAreIgnored) {
    ScriptedScreens screens;
    Heard heard;
    const sScreenCallBack cb = Callbacks(heard, true, true, true);
    const int32_t id = screens.OpenScreen(eVykFEScreenState_TimerHUD, &cb, nullptr);
    EXPECT_EQ(screens.calls.back(), "4|TimerHUD|screen") << "the default layer";
    screens.DestroyScreen(id);
    EXPECT_EQ(screens.calls.back(), "8|7");
    EXPECT_EQ(screens.GetLiveRecordCount(), 0u);
    screens.OnScreenLoaded(id);
    screens.OnScreenIntroComplete(id, false);
    screens.OnScreenOutroComplete(id, false);
    EXPECT_TRUE(heard.events.empty());
    screens.SetScreenState(id, 3);
    EXPECT_EQ(screens.calls.back(), "9|7|3");
}

TEST(ScreenManager, TwoScreensOfOneTemplateReachTheirOwnCallers) {
    ScriptedScreens screens;
    Heard first, second;
    const sScreenCallBack a = Callbacks(first, true, false, false);
    const sScreenCallBack b = Callbacks(second, true, false, false);
    const int32_t one = screens.OpenScreen(eVykFEScreenState_ObjectiveHUD, &a, HUD_SCREEN_LAYER);
    const int32_t two = screens.OpenScreen(eVykFEScreenState_ObjectiveHUD, &b, HUD_SCREEN_LAYER);
    EXPECT_NE(one, two);
    screens.OnScreenLoaded(two);
    screens.OnScreenLoaded(one);
    EXPECT_EQ(first.events, std::vector<std::string>{"loaded 7"});
    EXPECT_EQ(second.events, std::vector<std::string>{"loaded 8"});
}

TEST(ScreenManager, ASkippedIntroOrOutroCallsNothingButStillLetsGo) {
    ScriptedScreens screens;
    Heard heard;
    const sScreenCallBack cb = Callbacks(heard, false, true, true);
    screens.OpenScreen(eVykFEScreenState_CentralHUD, &cb, nullptr);
    screens.OnScreenLoaded(7);
    screens.OnScreenIntroComplete(7, true);
    screens.OnScreenOutroComplete(7, true);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(screens.GetLiveRecordCount(), 0u) << "no record is left behind";
}

TEST(ScreenManager, NoAnswerNoScreenAndNothingIsRegistered) {
    ScriptedScreens screens;
    screens.answers = false;
    Heard heard;
    const sScreenCallBack cb = Callbacks(heard, true, true, true);
    EXPECT_EQ(screens.OpenScreen(eVykFEScreenState_CentralHUD, &cb, nullptr), -1);
    EXPECT_EQ(screens.OpenScreen(-1, &cb, nullptr), -1);
    EXPECT_EQ(screens.OpenScreen(eVykFEScreenState_Max, &cb, nullptr), -1);
    EXPECT_EQ(screens.GetLiveRecordCount(), 0u);
    EXPECT_EQ(screens.GetPendingLoadedCount() + screens.GetPendingIntroCount() + screens.GetPendingOutroCount(), 0u);
    screens.answers = true;
    EXPECT_EQ(screens.OpenScreen(eVykFEScreenState_CentralHUD, nullptr, nullptr), 7) << "opened, nothing registered";
    EXPECT_EQ(screens.GetPendingLoadedCount(), 0u);
}

TEST(ScreenManager, ReopeningAnIdReplacesItsRecordAndFreesTheOldOne) {
    ScriptedScreens screens;
    Heard first, second;
    const sScreenCallBack a = Callbacks(first, true, false, true);
    const sScreenCallBack b = Callbacks(second, true, false, false);
    screens.OpenScreen(eVykFEScreenState_CentralHUD, &a, nullptr);
    screens.nextId = 7;  // the script hands out the same id again
    screens.OpenScreen(eVykFEScreenState_CentralHUD, &b, nullptr);
    EXPECT_EQ(screens.GetLiveRecordCount(), 2u) << "the first record is still waiting for its outro";
    screens.OnScreenLoaded(7);
    EXPECT_EQ(second.events, std::vector<std::string>{"loaded 7"});
    screens.OnScreenOutroComplete(7, false);
    EXPECT_EQ(first.events, std::vector<std::string>{"outro 7"});
    EXPECT_EQ(screens.GetLiveRecordCount(), 0u);
}

}  // namespace
