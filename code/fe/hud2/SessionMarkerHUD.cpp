#include "code/fe/hud2/SessionMarkerHUD.h"

namespace Vyk::HUD {

void SessionMarkerHUD::SetScreenState(int32_t state) {
    if (bRestrictedUse && state != 4) return;
    mState = state;
}

void SessionMarkerHUD::ClosePopup() {
    if (mState == 1) mState = 0;
    else if (mState == 2) mState = 3;
    else if (mState == 4) mState = 5;
}

void SessionMarkerHUD::ReceiveSequenceBeginMsg(const cMsgSequenceBegin&) {
    bRestrictedUse = true;
    ClosePopup();
}

void SessionMarkerHUD::ReceiveSequenceCompleteMsg(const cMsgSequenceComplete&) {
    bRestrictedUse = false;
    ClosePopup();
}

void SessionMarkerHUD::Update(unsigned long) {
    const bool opening = mState == 1 || mState == 2 || mState == 4;
    if (!CanShow()) ClosePopup();
    else if (!mVisible && opening) {
        OvoHUDComponent::SetScreenState(mState);
        mVisible = true;
    }
    if (mVisible && (mState == 0 || mState == 3 || mState == 5)) {
        OvoHUDComponent::SetScreenState(mState);
        mVisible = false;
    }
}

}  // namespace Vyk::HUD
