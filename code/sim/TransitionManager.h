#pragma once
// The screen transitions the simulation asks the presentation for. A transition starts a fade-in
// and is held until every party that must release it has done so; then the fade-out starts. The
// fades themselves are the presentation's: they are asked for on the presentation broadcaster
// (queue 2) and reported done on the simulation broadcaster (queue 1), whose dispatch at the start
// of a step runs the handlers below. Main thread.

#include <cstdint>

#include "code/sim/VisualTransition.h"
#include "eventsys/Postrel.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
class cMsgPresentationTransitionComplete;
class cMsgNISLoadStart;
class cMsgNISLoadFinish;
class cMsgNISUnloadStart;

namespace Vyk {

enum eTransitionType : int32_t {
    TRANSITION_TYPE_NONE = 0,
    TRANSITION_TYPE_ENTER_GAME = 1,
    TRANSITION_TYPE_LEAVE_GAME = 2,
    TRANSITION_TYPE_TELEPORT = 3,
    TRANSITION_TYPE_LOADSCREEN = 4,
    TRANSITION_TYPE_NISLOADSCREEN = 5,
    TRANSITION_TYPE_COUNT = 6,
};

enum eTransitionEndParam : int32_t {
    TRANSITION_END_PARAM_NORMAL = 0,           // one release ends it
    TRANSITION_END_PARAM_EXTERNALRELEASE = 1,  // two releases
    TRANSITION_END_PARAM_ACTIVATEONLY = 2,     // adds no release
    TRANSITION_END_PARAM_COUNT = 3,
};

class ITransitionManager {
public:
    virtual ~ITransitionManager() = default;
    virtual void BeginTransition(eTransitionType type, eTransitionEndParam end) = 0;
    virtual void EndTransition(bool force) = 0;
};

class TransitionManager : public ITransitionManager {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;

    // The fade a transition type shows: white for entering, leaving and teleports, black for the
    // two load screens, none otherwise.
    static eVisualTransitionType FadeFor(eTransitionType type);

    TransitionManager();
    ~TransitionManager() override;
    TransitionManager(const TransitionManager&) = delete;
    TransitionManager& operator=(const TransitionManager&) = delete;

    // Subscribes the four handlers on `sim` and sends fades on `pres`. Without broadcasters the
    // manager still counts, but no fade is asked for and no report arrives.
    void Init(Broadcaster* sim, Broadcaster* pres);

    void BeginTransition(eTransitionType type, eTransitionEndParam end) override;
    void EndTransition(bool force) override;
    void RunTransition(eVisualTransitionType type, eVisualTransitionDirection direction);

    void ReceivePresentationTransitionCompleteMsg(const cMsgPresentationTransitionComplete& m);
    void ReceiveNISLoadStartMsg(const cMsgNISLoadStart& m);
    void ReceiveNISLoadFinishedMsg(const cMsgNISLoadFinish& m);
    void ReceiveNISUnloadStartMsg(const cMsgNISUnloadStart& m);

    bool IsInTransition() const { return mIsInTransition; }
    bool IsLoadingTransitionFinished() const { return mIsLoadingTransitionFinished; }
    eTransitionType GetTransitionType() const { return mTransitionType; }
    uint32_t GetRequiredReleaseCount() const { return RequiredReleaseCount; }
    bool IsBeginTransitionActive() const { return mBeginTransitionActive; }
    bool IsEndTransitionActive() const { return mEndTransitionActive; }

private:
    Postrel::SmartHandle mHandlePresentationTransitionComplete, mHandleNISLoadStart, mHandleNISLoadFinish,
        mHandleNISUnloadStart;
    bool mIsInTransition = false;
    bool mIsLoadingTransitionFinished = true;
    eTransitionType mTransitionType = TRANSITION_TYPE_NONE;  // read only after a begin
    uint32_t RequiredReleaseCount = 0;
    bool mBeginTransitionActive = false;
    bool mEndTransitionActive = false;
    Broadcaster* mPres = nullptr;
};

}  // namespace Vyk
