#pragma once
// The three components that count a challenge timer down on screen: the challenge timer, the
// trick-trial timer and the out-of-bounds timer. Each reads its group's record's timer from the
// challenge timer manager and redraws every fifth update, the remaining time shown as minutes and
// seconds taken up to the next whole second.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class TimerHUDData;
class TrickTrialTimerHUDData;
class OutOfBoundTimerHUDData;

// A time in seconds split into its parts: below 0 taken as 0; with `ceiling` up to the next whole
// second (no hundredths), otherwise each part truncated.
void SplitTime(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths, bool ceiling);
// The whole second a time shows as: up to the next one, a time within a thousandth above a whole
// second taken as that second (a timer's whole seconds read back in sixtieths land a hair above).
float ShownSecond(float t);
// The seconds of a challenge timer (Simulation's challenge system); -1 without one.
float ChallengeTimerTime(int32_t timerId);
// A front-end one-shot sound by name, reported in the log.
void PlayHUDSound(const char* component, const char* sound);

enum eTimerMode : int32_t {
    eTimerMode_Time = 0,
    eTimerMode_Distance = 1,  // nothing selects it
};
enum eTimerColour : int32_t {
    eTimerColour_Red = 0,
    eTimerColour_White = 1,
};

// Screen states of the timers: 1 show, 2 hide, 3 a new whole second, 4 into the last five
// seconds, 5 back above five seconds.
class TimerHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "TimerHUD";
    static constexpr uint32_t kRefreshEvery = 5;  // updates
    static constexpr float kLastSeconds = 5.0f;

    TimerHUD();
    void Show(bool show) override;
    void Refresh() override;  // only while shown and bound
    // Shows while its record's timer runs and the front end allows; redraws every fifth update.
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override;
    void GetTimeFromFloat(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths,
                          bool ceiling) const;

    const char* GetTimeText() const { return mTimeBuffer; }
    float GetShownTime() const { return mTime; }
    eTimerColour GetColour() const { return mColour; }

private:
    uint32_t mTicks = 0;
    float mTime = 0.0f;  // the time last shown
    char mTimeBuffer[32] = {};
    eTimerColour mColour = eTimerColour_White;
    TimerHUDData* mData = nullptr;
};

// Screen states 1 show, 2 hide, 3 a new whole second. The scripts show it through its instance.
class TrickTrialTimerHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "TrickTrialTimerHUD";

    TrickTrialTimerHUD();
    void Show(bool show) override;
    void Refresh() override;                  // only while shown and bound
    void Update(unsigned long delta) override;  // every fifth update while shown
    void BindData(IHUDData* data) override;
    // As the challenge timer's; a time below 0 also hides the component.
    void GetTimeFromFloat(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths, bool ceiling);

    const char* GetTimeText() const { return mTimeBuffer; }

private:
    uint32_t mTicks = 0;
    float mTime = 0.0f;
    char mTimeBuffer[32] = {};
    TrickTrialTimerHUDData* mData = nullptr;
};

// The out-of-bounds countdown: shown while enabled (by the script that starts its timer) and the
// front end allows; each new whole second plays "ui_x_sec_left" and goes to the screen's script.
class OutOfBoundTimerHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "OutOfBoundTimerHUD";

    OutOfBoundTimerHUD();
    void Show(bool show) override;
    void Refresh() override;  // only while shown and bound
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override;
    void GetTimeFromFloat(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths,
                          bool ceiling) const;
    // The script's out-of-bounds text, to the screen's script (call 39).
    void SetTextBuf(const char* text);

    const char* GetTimeText() const { return mTimeBuffer; }

    bool mEnabled = false;

private:
    void ScreenLoaded() override { mEnabled = mShowScreenOnLoad; }
    void ScreenUnloading() override { mEnabled = false; }

    uint32_t mTicks = 0;
    float mTime = 0.0f;
    char mTimeBuffer[32] = {};
    OutOfBoundTimerHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
