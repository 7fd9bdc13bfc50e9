#pragma once
// The session marker's popup, as the player UI drives it. Main thread (its two message handlers run
// where the challenge port is dispatched, on the main thread).

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"
#include "eventsys/Postrel.h"

class cMsgSequenceBegin;
class cMsgSequenceComplete;

namespace Vyk::HUD {

// Screen "hudsessionmarker", the popup for setting and using the session marker (the player UI
// asks for its states): 1, 2 and 4 open it, 0, 3 and 5 close those. While a trick sequence runs
// only state 4 is taken; a sequence's start and end close an open popup. The popup opens and
// closes at the component's update after the request (the HUD's update, once a frame).
class SessionMarkerHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "SessionMarkerHUD";
    static constexpr int32_t kNoState = -1;

    SessionMarkerHUD();
    ~SessionMarkerHUD() override;
    // Subscribes to the sequences' start and end on the challenge port (the front end's own
    // InitHandlers calls it; a second call replaces the first subscriptions).
    void InitHandlers();
    void Show(bool) override {}
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void SetScreenState(int32_t state);
    // An open popup's state becomes its closing one: 1 to 0, 2 to 3, 4 to 5.
    void ClosePopup();
    void ReceiveSequenceBeginMsg(const cMsgSequenceBegin&);
    void ReceiveSequenceCompleteMsg(const cMsgSequenceComplete&);
    int32_t GetRequestedState() const { return mState; }
    bool IsRestricted() const { return bRestrictedUse; }

    int32_t mState = kNoState;    // the requested popup state
    bool bRestrictedUse = false;  // a trick sequence runs

private:
    Postrel::SmartHandle SequenceBeginHandler;
    Postrel::SmartHandle SequenceCompleteHandler;
};

}  // namespace Vyk::HUD
