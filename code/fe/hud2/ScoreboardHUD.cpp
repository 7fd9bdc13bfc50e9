#include "code/fe/hud2/ScoreboardHUD.h"

#include <cstdio>

#include "Localizer/LocalizerManager.h"
#include "code/fe/hud2/TimerHUD.h"
#include "vykhuddata/HUDData.h"

namespace Vyk::HUD {

ScoreboardHUD::ScoreboardHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_ScoreboardHUD, false) {}

void ScoreboardHUD::BindData(IHUDData* data) { mData = HUDDataCast<ScoreboardHUDData>(data); }

void ScoreboardHUD::Show(bool show) {
    if (show) Refresh();
    ShowByScreenState(show);
}

void ScoreboardHUD::Update(unsigned long) {
    FollowFrontEnd();
    if (++mTicks < TimerHUD::kRefreshEvery) return;
    mTicks = 0;
    Refresh();
}

void ScoreboardHUD::Refresh() {
    if (!mVisible || !mData) return;
    const float t = ChallengeTimerTime(mData->mTimerID);
    if (t > 0.0f) {
        // Whole seconds and hundredths, truncated; a time past the range of seconds shows the largest.
        const float kept = t < 2.0e9f ? t : 2.0e9f;
        const long seconds = long(kept);
        Qe::Localizer::LocalizerManager::FormatTime(mTimeBuffer, sizeof mTimeBuffer, 0, 0, seconds,
                                                    long(100.0f * (kept - float(seconds))), false, 0);
    } else {
        std::snprintf(mTimeBuffer, sizeof mTimeBuffer, "--");
    }
    SetScreenState(3);
}

}  // namespace Vyk::HUD
