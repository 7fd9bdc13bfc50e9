// The timer components over the challenge timer manager of a real simulation: the screen states
// each sends as its timer's shown second changes, the texts, the sounds, the countdown's values,
// and which components keep their screens updating after they hide.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/CountdownHUD.h"
#include "code/fe/hud2/ScoreboardHUD.h"
#include "code/fe/hud2/TimerHUD.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/Host.h"
#include "tests/support/TestLabels.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykhuddata/HUDData.h"

namespace {

using namespace Vyk::HUD;

std::mutex sLinesMutex;
std::vector<std::string> sLines;
void Keep(std::string_view text, void*) {
    std::lock_guard<std::mutex> lock(sLinesMutex);
    if (text.substr(0, 5) == "HUD: ") sLines.emplace_back(text.substr(5, text.size() - 5 - (text.back() == '\n')));
}

class TimerHUDTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        platform::os::SetReportSink(&Keep, nullptr);
        // A language pack: its time format is what the timers' texts follow.
        ASSERT_TRUE(corvalo::test::SetLabel("CMN_TIME", "Time"));
    }
    void TearDown() override {
        platform::os::SetReportSink(nullptr, nullptr);
        if (Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()) game->mOutOfTime = false;
        ChallengeSimTest::TearDown();
    }
    template <typename T> T& Loaded(const char* name, int32_t screen) {
        HUDManager2* huds = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager();
        T* c = static_cast<T*>(huds->GetComponent(name));
        OvoHUDComponent::OnScreenLoadedCallBack(screen, c);  // as the front end reports the screen
        return *c;
    }
    int32_t Timer(float seconds) {
        return Challenges().TimerManager->AddTimer(Vyk::Challenge::eChallengeTimerType_CountDown, seconds, nullptr);
    }
    void Set(int32_t timer, float seconds) { Challenges().TimerManager->ResetTimer(timer, seconds); }
    // The HUD's report lines since the last call, joined by " / ".
    std::string Lines() {
        std::lock_guard<std::mutex> lock(sLinesMutex);
        std::string out;
        for (const std::string& l : sLines) out += (out.empty() ? "" : " / ") + l;
        sLines.clear();
        return out;
    }
};

// Across five seconds the state order tells the screen the last seconds began or ended; each new
// shown second is state 3, with "ui_x_sec_left" once the script flagged the time running short.
TEST_F(TimerHUDTest, TheChallengeTimerMarksTheLastFiveSecondsAndEachNewSecond) {
    TimerHUD& timer = Loaded<TimerHUD>("TimerHUD", 7);
    TimerHUDData record;
    record.mTimerID = Timer(5.4f);
    timer.BindData(&record);
    timer.Show(true);
    timer.Refresh();
    Lines();
    EXPECT_EQ(timer.GetColour(), eTimerColour_White);
    struct Step {
        float seconds;
        bool outOfTime;
        const char* lines;
        eTimerColour colour;
    };
    const Step steps[] = {
        {4.6f, false, "TimerHUD screen state 4 / TimerHUD shows 05 / TimerHUD screen state 3", eTimerColour_Red},
        {4.5f, false, "", eTimerColour_Red},  // the same shown second
        {5.2f, false, "TimerHUD screen state 5 / TimerHUD shows 06 / TimerHUD screen state 3", eTimerColour_White},
        {3.9f, true, "TimerHUD screen state 4 / TimerHUD shows 04 / TimerHUD plays \"ui_x_sec_left\" / TimerHUD screen state 3",
         eTimerColour_Red},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.seconds);
        Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()->mOutOfTime = s.outOfTime;
        Set(record.mTimerID, s.seconds);
        timer.Refresh();
        EXPECT_EQ(Lines(), s.lines);
        EXPECT_EQ(timer.GetColour(), s.colour);
    }
    // Shown up to the next whole second (the language pack's format drops the empty minutes).
    EXPECT_STREQ(timer.GetTimeText(), "04");
    Lines();
    timer.BindData(nullptr);
    timer.Refresh();
    EXPECT_EQ(Lines(), "") << "nothing to show without a record";
    timer.Show(false);
}

// A time split into its parts: up to the next whole second for the timers' texts, otherwise each
// part truncated; a time below zero is zero.
TEST_F(TimerHUDTest, TimesSplitUpToTheNextSecondOrTruncated) {
    struct Case {
        float t;
        bool ceiling;
        int32_t h, m, s, c;
    };
    const Case cases[] = {
        {3725.5f, true, 1, 2, 6, 0}, {3725.5f, false, 1, 2, 5, 50}, {59.25f, true, 0, 1, 0, 0},
        {59.25f, false, 0, 0, 59, 25}, {-0.3f, true, 0, 0, 0, 0},  {-0.3f, false, 0, 0, 0, 0},
        {5400.0f / 60.0f + 0.0000036f, true, 0, 1, 30, 0},  // ninety seconds read back from sixtieths
    };
    const TimerHUD timer;
    for (const Case& k : cases) {
        int32_t h = -1, m = -1, sec = -1, c = -1;
        timer.GetTimeFromFloat(k.t, h, m, sec, c, k.ceiling);
        EXPECT_EQ(std::vector<int32_t>({h, m, sec, c}), std::vector<int32_t>({k.h, k.m, k.s, k.c})) << k.t << " " << k.ceiling;
    }
}

// The rhythm: a running timer's record shows the component when the front end allows, and it
// redraws on every fifth update.
TEST_F(TimerHUDTest, ARunningTimerShowsItselfAndRedrawsEveryFifthUpdate) {
    TimerHUD& timer = Loaded<TimerHUD>("TimerHUD", 8);
    TimerHUDData record;
    record.mTimerID = Timer(90.0f);
    timer.BindData(&record);
    timer.Update(16);
    EXPECT_FALSE(timer.IsVisible()) << "a clean record: no timer started";
    record.mDirty = true;  // the script's StartTimer
    timer.Update(16);
    EXPECT_TRUE(timer.IsVisible());
    Lines();
    for (int i = 0; i < 3; ++i) timer.Update(16);
    EXPECT_EQ(Lines(), "");
    timer.Update(16);
    EXPECT_EQ(Lines(), "TimerHUD screen state 5 / TimerHUD shows 01:30 / TimerHUD screen state 3") << "the fifth update redraws";
    EXPECT_STREQ(timer.GetTimeText(), "01:30");  // ninety seconds
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->mTimerHudVisible = false;
    timer.Update(16);
    EXPECT_FALSE(timer.IsVisible()) << "the front end no longer allows it";
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->mTimerHudVisible = true;
    timer.Show(false);
}

// Shown for a record whose timer was never started (the standing group's, once a challenge's
// group that showed the timer is gone) or for no record, the timer hides at its next update.
TEST_F(TimerHUDTest, ATimerShownWithNothingCountingHidesAtItsNextUpdate) {
    TimerHUD& timer = Loaded<TimerHUD>("TimerHUD", 9);
    TimerHUDData standing;
    for (TimerHUDData* record : {&standing, static_cast<TimerHUDData*>(nullptr)}) {
        timer.BindData(record);
        timer.Show(true);
        ASSERT_TRUE(timer.IsVisible());
        Lines();
        timer.Update(16);
        EXPECT_FALSE(timer.IsVisible()) << (record ? "a clean record" : "no record");
        EXPECT_EQ(Lines(), "TimerHUD screen state 2");
    }
}

TEST_F(TimerHUDTest, TheTrickTrialTimerHidesAtANegativeTimeAndTheScoreboardShowsDashes) {
    TrickTrialTimerHUD& trial = Loaded<TrickTrialTimerHUD>("TrickTrialTimerHUD", 9);
    TrickTrialTimerHUDData trialRecord;
    trialRecord.mTimerID = Timer(12.0f);
    trial.BindData(&trialRecord);
    trial.Show(true);
    trial.Refresh();
    EXPECT_STREQ(trial.GetTimeText(), "12") << "twelve seconds, not the thirteenth";
    Set(trialRecord.mTimerID, -0.3f);
    trial.Refresh();
    EXPECT_FALSE(trial.IsVisible()) << "the trick trial's time ran out";

    ScoreboardHUD& race = Loaded<ScoreboardHUD>("ScoreboardHUD", 10);
    ScoreboardHUDData raceRecord;
    raceRecord.mTimerID = Timer(75.25f);
    race.BindData(&raceRecord);
    race.Show(true);
    Lines();
    race.Refresh();
    EXPECT_STRNE(race.GetTimeText(), "--");
    EXPECT_EQ(Lines(), "ScoreboardHUD screen state 3");
    for (float t : {0.0f, -2.0f}) {
        Set(raceRecord.mTimerID, t);
        race.Refresh();
        EXPECT_STREQ(race.GetTimeText(), "--") << t;
    }
    race.Show(false);
}

// 3, 2, 1: "ui_countdown" at 2 and 1 (the first value shows silently), at 0 "ui_countdown_zero"
// instead, and the countdown stops; the component itself never counts as visible.
TEST_F(TimerHUDTest, TheCountdownSoundsEachNewValueButTheFirstAndStopsAtZero) {
    CountdownHUD& countdown = Loaded<CountdownHUD>("CountdownHUD", 11);
    CountdownHUDData record;
    record.mTimerId = Timer(2.5f);
    countdown.BindData(&record);
    Lines();
    countdown.Show(true);
    EXPECT_EQ(Lines(), "CountdownHUD starts at 3 / CountdownHUD screen state 2");
    EXPECT_FALSE(countdown.IsVisible());
    countdown.Update(16);
    EXPECT_EQ(Lines(), "") << "the same value";
    const char* const expected[] = {
        "CountdownHUD shows 2 / CountdownHUD plays \"ui_countdown\" / CountdownHUD screen state 2",
        "CountdownHUD shows 1 / CountdownHUD plays \"ui_countdown\" / CountdownHUD screen state 2",
        "CountdownHUD shows 0 / CountdownHUD screen state 2 / CountdownHUD plays \"ui_countdown_zero\"",
    };
    const float times[] = {1.7f, 0.9f, -0.1f};
    for (int i = 0; i < 3; ++i) {
        Set(record.mTimerId, times[i]);
        countdown.Update(16);
        EXPECT_EQ(Lines(), expected[i]) << times[i];
    }
    EXPECT_FALSE(countdown.IsCountdownVisible());
    countdown.Update(16);
    EXPECT_EQ(Lines(), "") << "stopped";
    countdown.BindData(nullptr);
    countdown.Show(true);
    EXPECT_EQ(Lines(), "CountdownHUD screen state 1") << "no record: nothing to count";
}

// A script starts the countdown in the step that makes its group, before the screen has loaded:
// the load's hide does not stop it, the countdown shows once the screen is there.
TEST_F(TimerHUDTest, ACountdownStartedWhileItsScreenLoadsGoesOnOnceItHasLoaded) {
    HUDManager2* huds = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager();
    auto& countdown = *static_cast<CountdownHUD*>(huds->GetComponent("CountdownHUD"));
    CountdownHUDData record;
    record.mTimerId = Timer(3.0f);
    countdown.BindData(&record);
    countdown.Load();
    countdown.Show(true);
    Lines();
    OvoHUDComponent::OnScreenLoadedCallBack(13, &countdown);
    EXPECT_EQ(Lines(), "CountdownHUD screen state 1 / CountdownHUD starts at 3 / CountdownHUD screen state 2");
    EXPECT_TRUE(countdown.IsCountdownVisible());
    countdown.Unload();
    // Hidden again before the load, nothing resumes.
    countdown.Load();
    countdown.Show(true);
    countdown.Show(false);
    OvoHUDComponent::OnScreenLoadedCallBack(14, &countdown);
    EXPECT_FALSE(countdown.IsCountdownVisible());
    countdown.Unload();
}

// An out-of-bounds timer the script enabled before its screen loaded is disabled by the load
// (nothing shows it on load); enabled again it shows, each new second played and sent to the screen.
TEST_F(TimerHUDTest, TheOutOfBoundsTimerFollowsItsEnabledFlagFromTheLoadOn) {
    HUDManager2* huds = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager();
    auto& oob = *static_cast<OutOfBoundTimerHUD*>(huds->GetComponent("OutOfBoundTimerHUD"));
    oob.mEnabled = true;
    OvoHUDComponent::OnScreenLoadedCallBack(12, &oob);
    EXPECT_FALSE(oob.mEnabled);
    OutOfBoundTimerHUDData record;
    record.mTimerID = Timer(4.2f);
    oob.BindData(&record);
    oob.Update(16);
    EXPECT_FALSE(oob.IsVisible());
    oob.mEnabled = true;
    Lines();
    oob.Update(16);
    EXPECT_TRUE(oob.IsVisible());
    for (int i = 0; i < 4; ++i) oob.Update(16);
    EXPECT_EQ(Lines(), "OutOfBoundTimerHUD screen state 1 / OutOfBoundTimerHUD plays \"ui_x_sec_left\"");
    EXPECT_STREQ(oob.GetTimeText(), "05");
    // The time the sound system counts down with: 4.2 s in whole steps of 1/60 s.
    EXPECT_FLOAT_EQ(dizov::SingletonHolder<Vyk::Audio::AudioSystem>::Get()->mOobCountdownTime, 251.0f / 60.0f);
    oob.Unload();
    EXPECT_FALSE(oob.mEnabled);
}

// The six components whose screens update only while ShouldDoFEUpdate is true count updates
// after a load; the others stay at -1.
TEST_F(TimerHUDTest, OnlyTheCountingComponentsKeepTheirScreensUpdatingAfterALoad) {
    HUDManager2* huds = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager();
    struct Case {
        const char* name;
        bool counts;
    };
    const Case cases[] = {{"CentralHUD", true},   {"SignUpHUD", true},      {"AnywhereToggleHUD", true}, {"AnywhereBrowserHUD", true},
                          {"MOIconHUD", true},    {"WipeoutHUD", true},     {"TimerHUD", false},         {"CountdownHUD", false},
                          {"ScoreboardHUD", false}, {"TrickTrialTimerHUD", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* component = static_cast<OvoHUDComponent*>(huds->GetComponent(c.name));
        ASSERT_NE(component, nullptr);
        EXPECT_FALSE(component->ShouldDoFEUpdate());
        component->Load();
        component->Update(16);
        EXPECT_EQ(component->ShouldDoFEUpdate(), c.counts);
        component->Unload();
    }
}

}  // namespace
