#pragma once
// A front-end state: one screen of its own, entered and left by a state manager
// (StateManagerFrontEndBase). The base follows its screen through the screen manager's callbacks
// (loaded, intro done, outro done) and the screen states None, RequestLoad, Ready, Closing; a
// concrete state supplies the screen work itself (its transitions, how it is shown, hidden and
// destroyed). No flow of the game derives from it: the movies' scripts drive the menus. Main thread.

#include <cstdint>

#include "code/fe/ScreenManager.h"

namespace Vyk::FE {

enum eScreenState : int32_t {
    eScreenState_None = 0,
    eScreenState_RequestLoad = 1,
    eScreenState_Loading = 2,
    eScreenState_Ready = 3,
    eScreenState_Closing = 4,
};

// How a state is entered: its sub-state, whether the state below stays entered (and visible).
struct sFEStateTransition {
    int32_t mSubState = -1;
    uint8_t mbKeepPrevious = 0;
    uint8_t mbKeepPreviousVisible = 0;
    void* mpUserData = nullptr;
};

class FrontEndStateBase {
public:
    static constexpr int kLayerChars = 32;

    FrontEndStateBase() = default;
    virtual ~FrontEndStateBase() = default;
    FrontEndStateBase(const FrontEndStateBase&) = delete;
    FrontEndStateBase& operator=(const FrontEndStateBase&) = delete;

    virtual void Initialise() {}
    virtual void Shutdown() {}
    virtual void OnEnter() {}
    virtual void OnUpdate(unsigned long elapsed) { (void)elapsed; }
    virtual void OnLeave() {}
    virtual void Show(bool show);                        // the screen shown (after readying it) or hidden
    virtual void OnGainFocus() {}
    virtual bool ReceiveInput(int32_t, int32_t, int32_t) { return false; }
    virtual void SetState(int32_t subState) { (void)subState; }
    virtual void SetInfo(const sFEStateTransition* info);  // copied: the caller's record does not last
    virtual void Refresh() {}
    virtual void OpenScreen(int32_t screenTemplate, const char* layer);  // asks for the load
    virtual void CloseScreen(bool destroy);
    virtual void OnMenuSelect(int32_t, int32_t, const char*) {}
    virtual void OnMenuHilight(int32_t, int32_t, const char*) {}
    virtual bool OnMenuGetItemEnabled(int32_t, int32_t) { return true; }
    virtual bool OnMenuRefresh(int32_t) { return false; }
    virtual bool OnMenuGetItemCheckBoxEnabled(int32_t, int32_t) { return false; }
    virtual bool OnMenuGetItemCheckBoxState(int32_t, int32_t) { return false; }
    virtual void OnIntroDone() {}
    virtual void OnLoaded() {}
    virtual void OnOutroDone() {}

    // What a concrete state supplies.
    virtual bool HasScreenTransition() = 0;              // the screen comes and goes with a transition
    virtual void PlayTransitionIn() = 0;                 // the screen is ready, with a transition
    virtual void PlayTransitionOut() = 0;                // the outro is done, with a transition
    virtual void DestroyScreen() = 0;                    // RemoveScreen of a screen to destroy
    virtual void HideScreen() = 0;                       // RemoveScreen of a screen that stays
    virtual void ShowScreen(bool show) = 0;              // every Show
    virtual bool RemovesScreenFor(int32_t nextState) = 0;  // leaving for that state takes the screen now
    virtual void OnShown() = 0;                          // after Show(true) gave the focus

    // The screen manager's reports, and their trampolines (the object is the state).
    void OnScreenLoaded(int32_t screenId);
    void OnScreenReady(int32_t screenId);
    void OnScreenOutroDone(int32_t screenId);
    static void OnScreenLoadedCallBack(int32_t screenId, void* object);
    static void OnScreenIntroCallBack(int32_t screenId, void* object);
    static void OnScreenOutroCallBack(int32_t screenId, void* object);
    void RemoveScreen();  // nothing without a screen

    unsigned long mCurrentTimer = 0;
    int32_t mScreenId = -1;
    const sFEStateTransition* mpFEStateTransition = nullptr;  // the copy below, null before any SetInfo
    eScreenState mScreenState = eScreenState_None;
    sScreenCallBack mScreenCallBack;
    char mScreenLayer[kLayerChars] = {};
    int32_t mScreenType = -1;
    uint8_t mbScreenDestroy = 0;
    uint8_t mbAllowInput = 0;

private:
    sFEStateTransition mTransitionCopy;
};

}  // namespace Vyk::FE
