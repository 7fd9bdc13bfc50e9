#pragma once
// The session marker's popup, as the player UI drives it: a requested popup state (1 set-and-use,
// 2 set, 4 use open it; 0, 3 and 5 close them) and the restriction while a trick sequence runs,
// when only the use popup may open. Until its screen comes the popup shows as soon as an opening
// state is asked and hides at the closing one.

#include <cstdint>

#include "code/fe/hud2/HUD2.h"

namespace Vyk::HUD {

class SessionMarkerHUD : public HUDComponent {
public:
    void SetScreenState(int32_t state) {
        if (bRestrictedUse && state != 4) return;
        mState = state;
        if (state == 1 || state == 2 || state == 4) SetVisible(true);
    }
    // An open state to its closing one: 1 to 0, 2 to 3, 4 to 5; others stay.
    void ClosePopup() {
        if (mState == 1) mState = 0;
        else if (mState == 2) mState = 3;
        else if (mState == 4) mState = 5;
        if (mState == 0 || mState == 3 || mState == 5) SetVisible(false);
    }

    int32_t mState = -1;
    bool bRestrictedUse = false;  // a trick sequence runs
};

}  // namespace Vyk::HUD
