#include "vykfecore/StateManagerFrontEndBase.h"

#include "platform/os/OSReport.h"

namespace Vyk::FE {

bool StateManagerFrontEndBase::tStack::Add(const sStateStack& entry) {
    if (mCount >= kMaxStackEntries) return false;
    mEntries[mCount++] = entry;
    return true;
}

StateManagerFrontEndBase::StateManagerFrontEndBase(FrontEndStateBase* const* states, const sFEStateInfo* infos,
                                                   int32_t count)
    : mNumFEStates(states && infos && count > 0 ? count : 0), mFrontEndStates(states), mpFEStateInfo(infos) {}

// ---- queueing ----

bool StateManagerFrontEndBase::Queue(int32_t state, bool hudStack, eFEStateAction action, const sFEStateTransition& info) {
    tStack& queue = hudStack ? mNextHUDStateStack : mNextStateStack;
    sStateStack entry;
    entry.mScreen = state;
    entry.mInfo = info;
    entry.mAction = action;
    if (queue.Add(entry)) return true;
    OSReport("StateManagerFrontEndBase: the %s queue is full; action %d on state %d dropped\n", hudStack ? "HUD" : "front-end",
             int(action), int(state));
    return false;
}

bool StateManagerFrontEndBase::Set(int32_t state, int32_t subState) {
    if (!Valid(state) || mbDisablePushAndSet) return false;
    sFEStateTransition info;
    info.mSubState = subState;
    return Queue(state, mpFEStateInfo[state].mbHUDStack != 0, eFEStateAction_Set, info);
}

bool StateManagerFrontEndBase::Push(int32_t state, const sFEStateTransition& transition) {
    if (!Valid(state) || mbDisablePushAndSet) return false;
    return Queue(state, mpFEStateInfo[state].mbHUDStack != 0, eFEStateAction_Push, transition);
}

bool StateManagerFrontEndBase::Pop(bool hudStack) { return Queue(-1, hudStack, eFEStateAction_Pop, {}); }

bool StateManagerFrontEndBase::PopToPrevious(int32_t state) {
    if (!Valid(state)) return false;
    return Queue(state, mpFEStateInfo[state].mbHUDStack != 0, eFEStateAction_PopToPrevious, {});
}

bool StateManagerFrontEndBase::PopTo(int32_t state) {
    if (!Valid(state)) return false;
    return Queue(state, mpFEStateInfo[state].mbHUDStack != 0, eFEStateAction_PopTo, {});
}

// ---- queries ----

bool StateManagerFrontEndBase::InStack(const tStack& stack, int32_t state) const {
    for (int i = 0; i < stack.mCount; ++i)
        if (stack.mEntries[i].mScreen == state) return true;
    return false;
}

bool StateManagerFrontEndBase::IsStateInStack(int32_t state) const {
    return InStack(mStateStack, state) || InStack(mNextStateStack, state);
}

bool StateManagerFrontEndBase::IsHUDStateInStack(int32_t state) const {
    return InStack(mHUDStateStack, state) || InStack(mNextHUDStateStack, state);
}

// ---- entering, leaving, music ----

void StateManagerFrontEndBase::UpdateOnEnter(int32_t state) {
    FrontEndStateBase* s = State(state);
    if (!s) return;
    const sFEStateInfo& info = mpFEStateInfo[state];
    if (info.mShowHUD != eHUDState_Ignore && !info.mbHUDStack) {
        switch (info.mShowHUD) {
        case eHUDState_Show: SetHUDVisibility(true, true); break;
        case eHUDState_Hide: SetHUDVisibility(false, false); break;
        case eHUDState_HideExceptOnline: SetHUDVisibility(false, true); break;
        default: break;
        }
    }
    if (info.mbPause) PauseOn();
    EnableChyron(info.mbEnableChyron != 0);
    s->OnEnter();
}

void StateManagerFrontEndBase::UpdateOnLeave(int32_t state, int32_t nextState) {
    FrontEndStateBase* s = State(state);
    if (!s) return;
    const sFEStateInfo& info = mpFEStateInfo[state];
    s->OnLeave();
    if (!info.mbTransition || (s->HasScreenTransition() && s->RemovesScreenFor(nextState))) s->RemoveScreen();
    if (info.mbPause) PauseOff();
}

void StateManagerFrontEndBase::SetMusicOf(int32_t state) {
    mFEMusicState = mpFEStateInfo[state].mFEMusicState;
    SetFEMusic(mFEMusicState);
}

// The idle HUD state stands for the HUD stack: its music is that of the HUD stack's top. It is
// asked first, so that an idle state living on the HUD stack still has its music.
void StateManagerFrontEndBase::ChangeFEMusicState(int32_t state) {
    if (state == mIdleHUDState) {
        if (!mHUDStateStack.Empty() && Valid(mHUDStateStack.Top().mScreen)) SetMusicOf(mHUDStateStack.Top().mScreen);
        return;
    }
    if (!Valid(state) || mpFEStateInfo[state].mbHUDStack) return;
    SetMusicOf(state);
}

// ---- the actions ----

void StateManagerFrontEndBase::ExecuteSetState(tStack& stack, int32_t state, int32_t subState) {
    if (!Valid(state)) return;
    sStateStack entry;
    entry.mScreen = state;
    entry.mInfo.mSubState = subState;
    if (stack.Empty()) {
        stack.Add(entry);
        UpdateOnEnter(state);
        ChangeFEMusicState(state);
    } else if (stack.Top().mScreen == state) {
        stack.Top().mInfo.mSubState = subState;
    } else {
        UpdateOnLeave(stack.Top().mScreen, state);
        stack.Top() = entry;
        UpdateOnEnter(state);
        ChangeFEMusicState(state);
    }
    State(stack.Top().mScreen)->SetState(subState);
}

void StateManagerFrontEndBase::ExecutePushState(tStack& stack, int32_t state, sFEStateTransition transition) {
    if (!Valid(state)) return;
    if (stack.mCount >= kMaxStackEntries) {
        OSReport("StateManagerFrontEndBase: the stack is full; state %d is not pushed\n", int(state));
        return;
    }
    if (!stack.Empty()) {
        sStateStack& top = stack.Top();
        top.mInfo.mbKeepPrevious = transition.mbKeepPrevious;
        top.mInfo.mbKeepPreviousVisible = transition.mbKeepPreviousVisible;
        if (top.mInfo.mbKeepPrevious) {
            if (FrontEndStateBase* kept = State(top.mScreen)) kept->Show(top.mInfo.mbKeepPreviousVisible != 0);
        } else {
            UpdateOnLeave(top.mScreen, state);
        }
    }
    ChangeFEMusicState(state);
    sStateStack entry;
    entry.mScreen = state;
    entry.mInfo.mSubState = transition.mSubState;
    entry.mInfo.mpUserData = transition.mpUserData;
    stack.Add(entry);
    FrontEndStateBase* s = State(state);
    s->SetInfo(&transition);
    UpdateOnEnter(state);
    s->SetState(transition.mSubState);
}

void StateManagerFrontEndBase::ExecutePopState(tStack& stack) {
    if (stack.Empty()) return;
    const int32_t removed = stack.Top().mScreen;
    --stack.mCount;
    if (stack.Empty()) {
        UpdateOnLeave(removed, mNumFEStates);
        ChangeFEMusicState(mIdleHUDState);
        return;
    }
    UpdateOnLeave(removed, stack.Top().mScreen);
    ChangeFEMusicState(stack.Top().mScreen);
    ResumeTop(stack);
}

// A top that was left is entered again; one that was kept (never left) is only shown again.
void StateManagerFrontEndBase::ResumeTop(tStack& stack) {
    const sStateStack& top = stack.Top();
    if (!top.mInfo.mbKeepPrevious) {
        UpdateOnEnter(top.mScreen);
        return;
    }
    if (Valid(top.mScreen) && mpFEStateInfo[top.mScreen].mbPause) PauseOn();
    if (FrontEndStateBase* kept = State(top.mScreen)) kept->Show(true);
}

void StateManagerFrontEndBase::ExecutePopState(tStack& stack, int32_t state) {
    if (stack.Empty()) return;
    const bool hud = &stack == &mHUDStateStack;
    if (!(hud ? IsHUDStateInStack(state) : IsStateInStack(state))) return;
    if (stack.Top().mScreen == state) {
        ExecutePopState(stack);
        return;
    }
    // Only queued, not on the stack yet: nothing to take down to.
    int at = stack.mCount - 1;
    while (at >= 0 && stack.mEntries[at].mScreen != state) --at;
    if (at < 0) return;
    UpdateOnLeave(stack.Top().mScreen, mNumFEStates);
    for (int i = stack.mCount - 2; i >= at; --i)
        if (stack.mEntries[i].mInfo.mbKeepPrevious) UpdateOnLeave(stack.mEntries[i].mScreen, mNumFEStates);
    stack.mCount = at;
    if (stack.Empty()) return;
    ResumeTop(stack);
    ChangeFEMusicState(stack.Top().mScreen);
}

void StateManagerFrontEndBase::ExecutePopToState(tStack& stack, int32_t state) {
    if (stack.Empty() || stack.Top().mScreen == state) return;
    int at = stack.mCount - 1;
    while (at >= 0 && stack.mEntries[at].mScreen != state) --at;
    if (at < 0) return;
    UpdateOnLeave(stack.Top().mScreen, mNumFEStates);
    for (int i = stack.mCount - 2; i > at; --i)
        if (stack.mEntries[i].mInfo.mbKeepPrevious) UpdateOnLeave(stack.mEntries[i].mScreen, mNumFEStates);
    stack.mCount = at + 1;
    ResumeTop(stack);
    ChangeFEMusicState(state);
}

bool StateManagerFrontEndBase::RunQueue(tStack& queue, tStack& stack, bool hudStack) {
    if (queue.Empty()) return false;
    // Actions that the ones run here queue wait for the next call.
    sStateStack taken[kMaxStackEntries];
    const int count = queue.mCount;
    for (int i = 0; i < count; ++i) taken[i] = queue.mEntries[i];
    queue.mCount = 0;
    const int32_t filter = FilterActions(taken, count, stack);
    for (int i = 0; i < count; ++i) {
        const sStateStack& a = taken[i];
        switch (a.mAction) {
        case eFEStateAction_Pop: ExecutePopState(stack); break;
        case eFEStateAction_Push:
            if (hudStack || filter == mUnknownHUDState || filter == a.mScreen) ExecutePushState(stack, a.mScreen, a.mInfo);
            break;
        case eFEStateAction_Set: ExecuteSetState(stack, a.mScreen, a.mInfo.mSubState); break;
        case eFEStateAction_PopTo: ExecutePopToState(stack, a.mScreen); break;
        case eFEStateAction_PopToPrevious: ExecutePopState(stack, a.mScreen); break;
        case eFEStateAction_None: break;
        }
    }
    return true;
}

bool StateManagerFrontEndBase::ExecuteActions() {
    const bool hud = RunQueue(mNextHUDStateStack, mHUDStateStack, true);
    const bool frontEnd = RunQueue(mNextStateStack, mStateStack, false);
    return hud || frontEnd;
}

}  // namespace Vyk::FE
