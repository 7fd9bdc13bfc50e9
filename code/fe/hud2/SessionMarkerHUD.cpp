#include "code/fe/hud2/SessionMarkerHUD.h"

namespace Vyk::HUD {

void SessionMarkerHUD::SetScreenState(int32_t state) {
    if (bRestrictedUse && state != 4) return;
    mState = state;
    if (state != 1 && state != 2 && state != 4) return;
    mVisible = true;
    OvoHUDComponent::SetScreenState(state);
}

void SessionMarkerHUD::ClosePopup() {
    if (mState == 1) mState = 0;
    else if (mState == 2) mState = 3;
    else if (mState == 4) mState = 5;
    if (mState != 0 && mState != 3 && mState != 5) return;
    if (mVisible) OvoHUDComponent::SetScreenState(mState);
    mVisible = false;
}

}  // namespace Vyk::HUD
