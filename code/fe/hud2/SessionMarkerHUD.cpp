#include "code/fe/hud2/SessionMarkerHUD.h"

#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::HUD {

SessionMarkerHUD::SessionMarkerHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_SessionMarkerHUD, false) {}

SessionMarkerHUD::~SessionMarkerHUD() {
    SequenceBeginHandler.Release();
    SequenceCompleteHandler.Release();
}

void SessionMarkerHUD::InitHandlers() {
    SequenceBeginHandler.Release();
    SequenceCompleteHandler.Release();
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    if (!challenges) return;
    using T = SessionMarkerHUD;
    SequenceBeginHandler.Set(challenges->EventBroadcaster.AddHandler<cMsgSequenceBegin, T, T>(this, &T::ReceiveSequenceBeginMsg, 0));
    SequenceCompleteHandler.Set(
        challenges->EventBroadcaster.AddHandler<cMsgSequenceComplete, T, T>(this, &T::ReceiveSequenceCompleteMsg, 0));
}

void SessionMarkerHUD::SetScreenState(int32_t state) {
    if (bRestrictedUse && state != 4) return;
    mState = state;
}

void SessionMarkerHUD::ClosePopup() {
    switch (mState) {
    case 1: mState = 0; break;
    case 2: mState = 3; break;
    case 4: mState = 5; break;
    default: break;
    }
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
    if (CanShow()) {
        if (!mVisible && opening) {
            OvoHUDComponent::SetScreenState(mState);  // the screen's state, not the request
            mVisible = true;
        }
    } else {
        ClosePopup();
    }
    if (mVisible && (mState == 0 || mState == 3 || mState == 5)) {
        OvoHUDComponent::SetScreenState(mState);
        mVisible = false;
    }
}

}  // namespace Vyk::HUD
