#include "code/fe/hud2/CountdownHUD.h"

#include "code/fe/hud2/TimerHUD.h"
#include "platform/os/OSReport.h"
#include "vykhuddata/HUDData.h"

namespace Vyk::HUD {

CountdownHUD::CountdownHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_CountdownHUD, false) {}

void CountdownHUD::BindData(IHUDData* data) { mData = HUDDataCast<CountdownHUDData>(data); }

int32_t CountdownHUD::TimeLeft() const {
    const float t = ShownSecond(ChallengeTimerTime(mData ? mData->mTimerId : -1));
    // NaN and times below zero show zero; one past the range of seconds the largest.
    if (!(t > 0.0f)) return 0;
    return t < 2.0e9f ? int32_t(t) : 2000000000;
}

void CountdownHUD::Show(bool show) {
    if (show && mData) {
        StartCountdown();
        return;
    }
    if (mScreenId < 0) mStartPending = false;  // hidden before its screen loaded: nothing to resume
    mCountdownVisible = false;
    mCountdownVal = 0;
    SetScreenState(1);
}

void CountdownHUD::ScreenLoaded() {
    if (!mStartPending) return;
    mStartPending = false;
    if (mData) StartCountdown();
}

void CountdownHUD::StartCountdown() {
    if (mScreenId < 0) mStartPending = true;
    mCountdownVal = TimeLeft();
    mCountdownVisible = true;
    OSReport("HUD: CountdownHUD starts at %d\n", int(mCountdownVal));
    SetScreenState(2);
}

void CountdownHUD::Update(unsigned long) {
    if (!mCountdownVisible) return;
    const int32_t v = TimeLeft();
    if (v != mCountdownVal) {
        mCountdownVal = v;
        OSReport("HUD: CountdownHUD shows %d\n", int(v));
        if (v != 0) PlayHUDSound(kHUDName, "ui_countdown");
        SetScreenState(2);
    }
    if (mCountdownVal != 0) return;
    PlayHUDSound(kHUDName, "ui_countdown_zero");
    mCountdownVisible = false;
}

}  // namespace Vyk::HUD
