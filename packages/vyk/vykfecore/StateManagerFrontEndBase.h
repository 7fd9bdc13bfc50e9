#pragma once
// The front-end state machine: states on two stacks (the front end's and the HUD's), changed by
// queued actions (set, push, pop, pop to, pop to previous) that ExecuteActions runs together, the
// HUD stack's first. Entering and leaving a state applies its description: HUD visibility, pause,
// chyron, and the front-end music. A concrete manager owns the states and their descriptions and
// supplies the music, pause, HUD, chyron and the action filter. Main thread.
//
// Each stack and each queue holds at most kMaxStackEntries; an action past that is refused and
// reported, and so is any state index outside the manager's states.

#include <cstdint>

#include "vykfecore/FrontEndStateBase.h"

namespace Vyk::FE {

enum eFEStateAction : int32_t {
    eFEStateAction_None = 0,
    eFEStateAction_Pop = 1,
    eFEStateAction_Push = 2,
    eFEStateAction_Set = 3,
    eFEStateAction_PopTo = 4,
    eFEStateAction_PopToPrevious = 5,
};

enum eHUDState : int32_t {
    eHUDState_Show = 0,
    eHUDState_Hide = 1,
    eHUDState_HideExceptOnline = 2,
    eHUDState_Ignore = 3,
};

enum eFEMusicState : int32_t {
    eFEMusicState_MainMenu = 0,
    eFEMusicState_CAC = 1,
    eFEMusicState_DozozShopHero = 2,
    eFEMusicState_DozozShopAntiHero = 3,
    eFEMusicState_DozozShopTrevane = 4,
    eFEMusicState_Backpack = 5,
    eFEMusicState_PauseMenu = 6,
    eFEMusicState_InGame = 7,
    eFEMusicState_Replay = 8,
    eFEMusicState_FilmChallengeReplay = 9,
    eFEMusicState_Loading = 10,
    eFEMusicState_Leaderboard = 11,
    eFEMusicState_JackedOverlay = 12,
    eFEMusicState_Ignore = 13,
    eFEMusicState_Off = 14,
    eFEMusicState_Max = 15,
};

// A stack entry, or a queued action on one.
struct sStateStack {
    int32_t mScreen = 0;  // the state's index
    sFEStateTransition mInfo;
    eFEStateAction mAction = eFEStateAction_None;
};

// What entering a state does, by state index.
struct sFEStateInfo {
    uint8_t mbPause = 0;
    uint8_t mbEnableChyron = 0;
    uint8_t mbTransition = 0;
    eHUDState mShowHUD = eHUDState_Ignore;
    uint8_t mbHUDStack = 0;  // the state lives on the HUD stack
    eFEMusicState mFEMusicState = eFEMusicState_Ignore;
    uint8_t mbInputToActionscript = 0;
};

class StateManagerFrontEndBase {
public:
    static constexpr int kMaxStackEntries = 32;

    struct tStack {
        sStateStack mEntries[kMaxStackEntries];
        int mCount = 0;
        bool Empty() const { return mCount == 0; }
        sStateStack& Top() { return mEntries[mCount - 1]; }
        bool Add(const sStateStack& entry);  // false when full
    };

    // `states` and `infos` by state index, `count` of each; the manager does not own them.
    StateManagerFrontEndBase(FrontEndStateBase* const* states, const sFEStateInfo* infos, int32_t count);
    virtual ~StateManagerFrontEndBase() = default;
    StateManagerFrontEndBase(const StateManagerFrontEndBase&) = delete;
    StateManagerFrontEndBase& operator=(const StateManagerFrontEndBase&) = delete;

    // Queued on the state's stack (the HUD stack for a HUD-stack state); false when refused.
    bool Set(int32_t state, int32_t subState);
    bool Push(int32_t state, const sFEStateTransition& transition);
    bool Pop(bool hudStack);
    bool PopToPrevious(int32_t state);
    bool PopTo(int32_t state);
    virtual bool ExecuteActions();  // true when either queue held actions

    bool IsStateInStack(int32_t state) const;
    bool IsHUDStateInStack(int32_t state) const;
    virtual void ChangeFEMusicState(int32_t state);
    const tStack& GetStateStack() const { return mStateStack; }
    const tStack& GetHUDStateStack() const { return mHUDStateStack; }

    // What a concrete manager supplies.
    virtual void SetFEMusic(eFEMusicState music) = 0;
    virtual void PauseOn() = 0;
    virtual void PauseOff() = 0;
    virtual void SetHUDVisibility(bool show, bool keepOnline) = 0;
    virtual void EnableChyron(bool enable) = 0;
    // Given the actions taken from a queue and the stack they act on, a state index: on the
    // front-end stack a push runs only when it is mUnknownHUDState or the push's own state.
    virtual int32_t FilterActions(const sStateStack* actions, int count, const tStack& stack) = 0;

    eFEMusicState mFEMusicState = eFEMusicState_Ignore;  // the last music set
    uint8_t mbDisablePushAndSet = 0;  // while set, Set and Push are not queued
    int32_t mNumFEStates = 0;         // also the next state when nothing follows
    int32_t mUnknownHUDState = -1;
    int32_t mIdleHUDState = -1;

protected:
    void UpdateOnEnter(int32_t state);
    void UpdateOnLeave(int32_t state, int32_t nextState);
    void ExecuteSetState(tStack& stack, int32_t state, int32_t subState);
    void ExecutePushState(tStack& stack, int32_t state, sFEStateTransition transition);
    void ExecutePopState(tStack& stack);
    void ExecutePopState(tStack& stack, int32_t state);  // pop to previous: the state goes too
    void ExecutePopToState(tStack& stack, int32_t state);
    void ResumeTop(tStack& stack);

private:
    bool Valid(int32_t state) const { return state >= 0 && state < mNumFEStates; }
    FrontEndStateBase* State(int32_t state) const { return Valid(state) ? mFrontEndStates[state] : nullptr; }
    bool Queue(int32_t state, bool hudStack, eFEStateAction action, const sFEStateTransition& info);
    bool InStack(const tStack& stack, int32_t state) const;
    bool RunQueue(tStack& queue, tStack& stack, bool hudStack);
    void SetMusicOf(int32_t state);

    FrontEndStateBase* const* mFrontEndStates;
    tStack mStateStack, mNextStateStack, mHUDStateStack, mNextHUDStateStack;
    const sFEStateInfo* mpFEStateInfo;
};

}  // namespace Vyk::FE
