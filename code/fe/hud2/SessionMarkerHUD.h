#pragma once
// The session marker's popup, as the player UI drives it: a requested popup state (1 set-and-use,
// 2 set, 4 use open it; 0, 3 and 5 close them) and the restriction while a trick sequence runs,
// when only the use popup may open. The popup's own update shows a requested opening state while
// the front end allows it and hides at a closing one; Show and Refresh do nothing.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

class cMsgSequenceBegin;
class cMsgSequenceComplete;

namespace Vyk::HUD {

class SessionMarkerHUD : public OvoHUDComponent {
public:
    SessionMarkerHUD() : OvoHUDComponent("SessionMarkerHUD", FE::eVykFEScreenState_SessionMarkerHUD, false) {}

    void Show(bool) override {}
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void SetScreenState(int32_t state);  // while restricted only 4 is taken
    void ClosePopup();                   // an open state to its closing one: 1 to 0, 2 to 3, 4 to 5
    void ReceiveSequenceBeginMsg(const cMsgSequenceBegin&);     // restricted, the popup closing
    void ReceiveSequenceCompleteMsg(const cMsgSequenceComplete&);  // free again, the popup closing
    int32_t GetRequestedState() const { return mState; }
    bool IsRestricted() const { return bRestrictedUse; }

private:
    int32_t mState = -1;
    bool bRestrictedUse = false;  // a trick sequence runs
};

}  // namespace Vyk::HUD
