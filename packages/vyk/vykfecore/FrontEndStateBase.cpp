#include "vykfecore/FrontEndStateBase.h"

#include <cstdio>

namespace Vyk::FE {

void FrontEndStateBase::SetInfo(const sFEStateTransition* info) {
    if (!info) {
        mpFEStateTransition = nullptr;
        return;
    }
    mTransitionCopy = *info;
    mpFEStateTransition = &mTransitionCopy;
}

void FrontEndStateBase::OpenScreen(int32_t screenTemplate, const char* layer) {
    mScreenCallBack.mpObject = this;
    mScreenCallBack.mLoadedCallBack = &OnScreenLoadedCallBack;
    mScreenCallBack.mIntroCallBack = &OnScreenIntroCallBack;
    mScreenCallBack.mOutroCallBack = &OnScreenOutroCallBack;
    mScreenType = screenTemplate;
    std::snprintf(mScreenLayer, sizeof mScreenLayer, "%s", layer ? layer : DEFAULT_SCREEN_LAYER);
    mScreenState = eScreenState_RequestLoad;
}

void FrontEndStateBase::CloseScreen(bool destroy) {
    mbScreenDestroy = destroy ? 1 : 0;
    mScreenState = eScreenState_Closing;
}

void FrontEndStateBase::OnScreenLoaded(int32_t screenId) {
    mScreenId = screenId;
    OnLoaded();
}

void FrontEndStateBase::OnScreenReady(int32_t) {
    mbAllowInput = 1;
    if (HasScreenTransition()) PlayTransitionIn();
    mScreenState = eScreenState_Ready;
    OnIntroDone();
}

void FrontEndStateBase::OnScreenOutroDone(int32_t) {
    if (HasScreenTransition()) PlayTransitionOut();
    if (mScreenState == eScreenState_Closing) mScreenState = eScreenState_None;
    OnOutroDone();
}

void FrontEndStateBase::OnScreenLoadedCallBack(int32_t screenId, void* object) {
    if (object) static_cast<FrontEndStateBase*>(object)->OnScreenLoaded(screenId);
}

void FrontEndStateBase::OnScreenIntroCallBack(int32_t screenId, void* object) {
    if (object) static_cast<FrontEndStateBase*>(object)->OnScreenReady(screenId);
}

void FrontEndStateBase::OnScreenOutroCallBack(int32_t screenId, void* object) {
    if (object) static_cast<FrontEndStateBase*>(object)->OnScreenOutroDone(screenId);
}

void FrontEndStateBase::RemoveScreen() {
    if (mScreenId <= -1) return;
    if (mbScreenDestroy)
        DestroyScreen();
    else
        HideScreen();
}

void FrontEndStateBase::Show(bool show) {
    if (show) OnScreenReady(mScreenId);
    ShowScreen(show);
    if (!show) return;
    OnGainFocus();
    OnShown();
}

}  // namespace Vyk::FE
