#include "code/sim/TransitionManager.h"

#include "event/Broadcaster.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

eVisualTransitionType TransitionManager::FadeFor(eTransitionType type) {
    switch (type) {
    case TRANSITION_TYPE_ENTER_GAME:
    case TRANSITION_TYPE_LEAVE_GAME:
    case TRANSITION_TYPE_TELEPORT:
        return VISUAL_TRANSITION_TYPE_WHITE_FADE;
    case TRANSITION_TYPE_LOADSCREEN:
    case TRANSITION_TYPE_NISLOADSCREEN:
        return VISUAL_TRANSITION_TYPE_BLACK_FADE;
    default:
        return VISUAL_TRANSITION_TYPE_NONE;
    }
}

TransitionManager::TransitionManager() { CallTrace("TransitionManager::TransitionManager"); }

TransitionManager::~TransitionManager() {
    mHandlePresentationTransitionComplete.Release();
    mHandleNISLoadStart.Release();
    mHandleNISLoadFinish.Release();
    mHandleNISUnloadStart.Release();
}

void TransitionManager::Init(Broadcaster* sim, Broadcaster* pres) {
    CallTrace("TransitionManager::Init");
    mPres = pres;
    if (!sim) return;
    using T = TransitionManager;
    mHandlePresentationTransitionComplete.Set(
        sim->AddHandler<cMsgPresentationTransitionComplete, T, T>(this, &T::ReceivePresentationTransitionCompleteMsg, 0));
    mHandleNISLoadStart.Set(sim->AddHandler<cMsgNISLoadStart, T, T>(this, &T::ReceiveNISLoadStartMsg, 0));
    mHandleNISLoadFinish.Set(sim->AddHandler<cMsgNISLoadFinish, T, T>(this, &T::ReceiveNISLoadFinishedMsg, 0));
    mHandleNISUnloadStart.Set(sim->AddHandler<cMsgNISUnloadStart, T, T>(this, &T::ReceiveNISUnloadStartMsg, 0));
}

void TransitionManager::BeginTransition(eTransitionType type, eTransitionEndParam end) {
    if (type == TRANSITION_TYPE_NONE) return;
    mIsInTransition = true;
    mIsLoadingTransitionFinished = true;
    mTransitionType = type;
    RunTransition(FadeFor(type), VISUAL_TRANSITION_DIRECTION_IN);
    if (end == TRANSITION_END_PARAM_NORMAL)
        RequiredReleaseCount += 1;
    else if (end == TRANSITION_END_PARAM_EXTERNALRELEASE)
        RequiredReleaseCount += 2;
}

void TransitionManager::EndTransition(bool force) {
    if (!mIsInTransition && !force) return;
    if (RequiredReleaseCount > 0) --RequiredReleaseCount;
    if (RequiredReleaseCount > 0) return;
    // Every release at 0 asks for the fade-out again: the presentation may be showing another
    // transition's fade by then, and this one must still leave the screen.
    RunTransition(FadeFor(mTransitionType), VISUAL_TRANSITION_DIRECTION_OUT);
}

void TransitionManager::RunTransition(eVisualTransitionType type, eVisualTransitionDirection direction) {
    mIsInTransition = true;
    if (direction == VISUAL_TRANSITION_DIRECTION_IN) mBeginTransitionActive = true;
    if (direction == VISUAL_TRANSITION_DIRECTION_OUT) mEndTransitionActive = true;
    if (!mPres) return;
    cMsgPresentationTransitionStart start(type, direction);
    mPres->Post(start);
}

void TransitionManager::ReceivePresentationTransitionCompleteMsg(const cMsgPresentationTransitionComplete& m) {
    if (m.fVisualTransitionDirection == VISUAL_TRANSITION_DIRECTION_OUT) {
        mEndTransitionActive = false;
        mIsInTransition = false;
    } else if (m.fVisualTransitionDirection == VISUAL_TRANSITION_DIRECTION_IN) {
        mBeginTransitionActive = false;
    }
}

void TransitionManager::ReceiveNISLoadStartMsg(const cMsgNISLoadStart&) {
    BeginTransition(TRANSITION_TYPE_NISLOADSCREEN, TRANSITION_END_PARAM_NORMAL);
}

void TransitionManager::ReceiveNISLoadFinishedMsg(const cMsgNISLoadFinish&) { EndTransition(false); }

void TransitionManager::ReceiveNISUnloadStartMsg(const cMsgNISUnloadStart&) {
    BeginTransition(TRANSITION_TYPE_NISLOADSCREEN, TRANSITION_END_PARAM_NORMAL);
}

}  // namespace Vyk
