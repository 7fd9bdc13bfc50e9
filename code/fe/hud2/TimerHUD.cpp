#include "code/fe/hud2/TimerHUD.h"

#include <cmath>
#include <cstdio>

#include "Localizer/LocalizerManager.h"
#include "code/audio/AudioSystem.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykhuddata/HUDData.h"
#include "vykovoint/OvoScriptCalls.h"

namespace Vyk::HUD {

using Qe::Localizer::LocalizerManager;

void SplitTime(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths, bool ceiling) {
    if (!(t >= 0.0f)) t = 0.0f;  // NaN too
    // A time beyond the range of whole seconds shows as the largest.
    if (t > 2.0e9f) t = 2.0e9f;
    if (ceiling) {
        const int32_t n = int32_t(ShownSecond(t));
        hours = n / 3600;
        minutes = n / 60 - hours * 60;
        seconds = n - hours * 3600 - minutes * 60;
        hundredths = 0;
        return;
    }
    hours = int32_t(t / 3600.0f);
    minutes = int32_t(t / 60.0f - float(hours) * 60.0f);
    seconds = int32_t(t - float(hours) * 3600.0f - float(minutes) * 60.0f);
    hundredths = int32_t(100.0f * (t - float(int32_t(t))));
}

float ChallengeTimerTime(int32_t timerId) {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    return challenges && challenges->TimerManager ? challenges->TimerManager->GetTime(timerId) : -1.0f;
}

void PlayHUDSound(const char* component, const char* sound) {
    OSReport("HUD: %s plays \"%s\"\n", component, sound);
    if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get()) audio->GetFESingleSoundMap()->play(sound);
}

float ShownSecond(float t) { return std::ceil(t - 0.001f); }

namespace {

// Minutes and seconds, taken up to the next whole second, into `out` (32 bytes).
template <typename Split> void FormatRemaining(char (&out)[32], float t, Split split) {
    int32_t h = 0, m = 0, s = 0, c = 0;
    split(t, h, m, s, c);
    LocalizerManager::FormatTime(out, sizeof out, 0, m, s, c, true, 16);
}

bool OutOfTime() {
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    return game && game->mOutOfTime;
}

}  // namespace

// ---- the challenge timer ----

TimerHUD::TimerHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_TimerHUD, false) {}

void TimerHUD::GetTimeFromFloat(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths,
                                bool ceiling) const {
    SplitTime(t, hours, minutes, seconds, hundredths, ceiling);
}

void TimerHUD::BindData(IHUDData* data) { mData = HUDDataCast<TimerHUDData>(data); }

void TimerHUD::Show(bool show) {
    if (show) Refresh();
    ShowByScreenState(show);
}

void TimerHUD::Update(unsigned long) {
    const bool running = mData && mData->IsDirty();  // set by the script that starts the timer
    if (!running && mVisible) {
        // Nothing counts for this record: a group whose timer never started took the component
        // back shown, as a challenge's deleted group left it. No empty clock stays on screen.
        Show(false);
        return;
    }
    if (running && !mVisible && CanShow()) Show(true);
    else if (running && mVisible && !CanShow()) Show(false);
    else if (!mVisible) return;
    if (++mTicks < kRefreshEvery) return;
    mTicks = 0;
    Refresh();
}

void TimerHUD::Refresh() {
    if (!mVisible || !mData) return;
    const float t = ChallengeTimerTime(mData->mTimerID);
    FormatRemaining(mTimeBuffer, t, [this](float v, int32_t& h, int32_t& m, int32_t& s, int32_t& c) {
        GetTimeFromFloat(v, h, m, s, c, true);
    });
    const bool changed = ShownSecond(t) != ShownSecond(mTime);
    if (t < kLastSeconds && changed) SetScreenState(4);
    else if (mTime < kLastSeconds && t > kLastSeconds) SetScreenState(5);
    mTime = t;
    mColour = t < kLastSeconds ? eTimerColour_Red : eTimerColour_White;
    if (!changed) return;
    OSReport("HUD: TimerHUD shows %s\n", mTimeBuffer);
    if (OutOfTime()) PlayHUDSound(kHUDName, "ui_x_sec_left");
    SetScreenState(3);
}

// ---- the trick-trial timer ----

TrickTrialTimerHUD::TrickTrialTimerHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_TrickTrialTimerHUD, false) {}

void TrickTrialTimerHUD::GetTimeFromFloat(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths,
                                          bool ceiling) {
    if (t < 0.0f) Show(false);
    SplitTime(t, hours, minutes, seconds, hundredths, ceiling);
}

void TrickTrialTimerHUD::BindData(IHUDData* data) { mData = HUDDataCast<TrickTrialTimerHUDData>(data); }

void TrickTrialTimerHUD::Show(bool show) {
    if (show) Refresh();
    ShowByScreenState(show);
}

void TrickTrialTimerHUD::Update(unsigned long) {
    if (!mVisible || ++mTicks < TimerHUD::kRefreshEvery) return;
    mTicks = 0;
    Refresh();
}

void TrickTrialTimerHUD::Refresh() {
    if (!mVisible || !mData) return;
    const float t = ChallengeTimerTime(mData->mTimerID);
    FormatRemaining(mTimeBuffer, t, [this](float v, int32_t& h, int32_t& m, int32_t& s, int32_t& c) {
        GetTimeFromFloat(v, h, m, s, c, true);
    });
    if (ShownSecond(t) != ShownSecond(mTime)) SetScreenState(3);
    mTime = t;
}

// ---- the out-of-bounds timer ----

OutOfBoundTimerHUD::OutOfBoundTimerHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_OutOfBoundTimerHUD, false) {}

void OutOfBoundTimerHUD::GetTimeFromFloat(float t, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& hundredths,
                                          bool ceiling) const {
    SplitTime(t, hours, minutes, seconds, hundredths, ceiling);
}

void OutOfBoundTimerHUD::BindData(IHUDData* data) { mData = HUDDataCast<OutOfBoundTimerHUDData>(data); }

void OutOfBoundTimerHUD::Show(bool show) {
    if (show) Refresh();
    ShowByScreenState(show);
}

void OutOfBoundTimerHUD::Update(unsigned long) {
    if (mVisible && (!CanShow() || !mEnabled)) Show(false);
    else if (!mVisible && mEnabled && CanShow()) Show(true);
    if (!mVisible || ++mTicks < TimerHUD::kRefreshEvery) return;
    mTicks = 0;
    Refresh();
}

void OutOfBoundTimerHUD::Refresh() {
    if (!mVisible || !mData) return;
    const float t = ChallengeTimerTime(mData->mTimerID);
    if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get()) audio->mOobCountdownTime = t;
    FormatRemaining(mTimeBuffer, t, [this](float v, int32_t& h, int32_t& m, int32_t& s, int32_t& c) {
        GetTimeFromFloat(v, h, m, s, c, true);
    });
    const bool changed = ShownSecond(t) != ShownSecond(mTime);
    mTime = t;
    if (!changed) return;
    PlayHUDSound(kHUDName, "ui_x_sec_left");
    const char* const arguments[1] = {mTimeBuffer};
    CallFunction(FE::eASCall(40), 1, arguments);  // OutOfBoundTimerHUD_DisplayNewOOBTime
}

void OutOfBoundTimerHUD::SetTextBuf(const char* text) {
    const char* const arguments[1] = {text ? text : ""};
    CallFunction(FE::eASCall(39), 1, arguments);  // OutOfBoundTimerHUD_SetOutOfBoundText
}

}  // namespace Vyk::HUD
