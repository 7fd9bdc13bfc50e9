#pragma once
// The race's time on screen: its group's race timer as whole seconds and hundredths, redrawn
// every fifth update (screen state 3); "--" while the timer has nothing left to show.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class ScoreboardHUDData;

class ScoreboardHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "ScoreboardHUD";

    ScoreboardHUD();
    void Show(bool show) override;  // screen state 1 or 2 when it changes
    void Refresh() override;        // only while shown and bound
    // Follows the front end; counts its five updates also while hidden.
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override;

    const char* GetTimeText() const { return mTimeBuffer; }

private:
    uint32_t mTicks = 0;
    ScoreboardHUDData* mData = nullptr;
    char mTimeBuffer[32] = {};
};

}  // namespace Vyk::HUD
