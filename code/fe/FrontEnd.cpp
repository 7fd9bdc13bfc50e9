#include <cstdio>
#include <cstring>

#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/fe/SubtitleManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/AppMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/LoadModule.h"
#include "vykrender/GraphicsMan.h"
#include "vykovoint/OvoIntegration.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::FrontEndManager>::sName = "Vyk::FE::TheFrontEndManager";
template <> const char* dizov::SingletonHolder<Vyk::FE::SubtitleManager>::sName = "Vyk::FE::TheSubtitleManager";

namespace Vyk::HUD {

HUDComponent* HUDManager2::GetComponent(const char* name) {
    if (name && std::strcmp(name, "BalanceBoardTricksHUD") == 0) return &mBalanceBoardTricks;
    if (name && std::strcmp(name, "MOIconHUD") == 0) return &mMOIcon;
    if (name && std::strcmp(name, "WipeoutHUD") == 0) return &mWipeout;
    if (name && std::strcmp(name, "TrickDisplayHUD") == 0) return &mTrickDisplay;
    return nullptr;
}

HUDGroup* HUDManager2::GetGroup(const char* name) {
    if (name && std::strcmp(name, "MoveableObjects") == 0) return &mMovableObjectsGroup;
    if (name && std::strcmp(name, "MainHUDs") == 0) return &mMainGroup;
    return nullptr;
}

HUDInstance* HUDGroup::GetHUD(const char* name) { return name && std::strcmp(name, mHUDName) == 0 ? &mHUD : nullptr; }

}  // namespace Vyk::HUD

namespace Vyk::FE {

void FrontEndManager::Initialize(bool, bool) {
    CallTrace("FrontEndManager::Initialize");
    dizov::SingletonHolder<OvoIntegration>::Create(dizov::kMemCategory_FE);
}

void FrontEndManager::Shutdown() {
    CallTrace("FrontEndManager::Shutdown");
    dizov::Delete(mRendering);
    mRendering = nullptr;
    dizov::SingletonHolder<OvoIntegration>::Destroy();
}

void FrontEndManager::LoadOvo() {
    CallTrace("FrontEndManager::LoadOvo");
    mOvoLoaded = true;
    // The UI draws through the front-end renderer, which needs the render device. The UI text has
    // no font texture of its own yet.
    if (!mRendering && Render::GfxMan) {
        mRendering = new (dizov::kMemCategory_FE, "VykOvoRenderingIntegration", 0) VykOvoRenderingIntegration(nullptr, nullptr);
        if (mRendering) mRendering->ApplyRenderingCallbacks(gOvoFuncs);
    }
}

void FrontEndManager::UnloadOvo() {
    CallTrace("FrontEndManager::UnloadOvo");
    mOvoLoaded = false;
    dizov::Delete(mRendering);
    mRendering = nullptr;
}

void FrontEndManager::Update(int32_t) {
    CallTrace("FrontEndManager::Update");
    ++mUpdates;
    if (mLoadRequestIn < 0) return;
    if (mLoadRequestIn > 0) {
        --mLoadRequestIn;
        return;
    }
    mLoadRequestIn = -1;
    AppMan* app = AppMan::sTheAppMan;
    if (!app || app->mLoadingModule) return;  // a switch is already under way
    app->mLoadingModule = new (dizov::kMemCategory_System, "LoadModule") LoadModule(mLoadGame);
}

void FrontEndManager::Render(float) {
    CallTrace("FrontEndManager::Render");
    if (mRendering) mRendering->Render(0, nullptr, nullptr);
}

void FrontEndManager::CloseScreenInGame() {
    CallTrace("FrontEndManager::CloseScreenInGame");
    mScreenActive = false;
}

void FrontEndManager::OpenPopup(PopupCallback first, PopupCallback second, int32_t count, const char* const* strings) {
    CallTrace("FrontEndManager::OpenPopup");
    if (count < 0 || !strings) count = 0;
    if (count > kMaxPopupStrings) count = kMaxPopupStrings;
    for (int32_t i = 0; i < count; ++i) mPopupStrings[i] = strings[i];
    mPopupCount = count;
    mPopupFirst = first;
    mPopupSecond = second;
    ++mPopupsOpened;
    mPopupActive = true;
}

void FrontEndManager::CloseCurrentPopup(bool withCallbacks) {
    CallTrace("FrontEndManager::CloseCurrentPopup");
    mLastCloseWithCallbacks = withCallbacks;
    mPopupCount = 0;
    mPopupFirst = mPopupSecond = nullptr;
    mPopupActive = false;
}

void FrontEndManager::OpenControllerUnpluggedPopup(int32_t channel) {
    CallTrace("FrontEndManager::OpenControllerUnpluggedPopup");
    mUnpluggedPopupChannel = channel < 0 ? 0 : channel;
}

void FrontEndManager::CloseControllerUnpluggedPopup() {
    CallTrace("FrontEndManager::CloseControllerUnpluggedPopup");
    mUnpluggedPopupChannel = -1;
}

void FrontEndManager::RequestLoadingScreen(uint32_t updates, bool loadGame) {
    mLoadRequestIn = int32_t(updates);
    mLoadGame = loadGame;
}

void LanguageManager::Initialize(bool euBuild) {
    CallTrace("LanguageManager::Initialize");
    mInitialized = true;
    mEUBuild = euBuild;
}
void LanguageManager::LoadLanguage() { CallTrace("LanguageManager::LoadLanguage"); }
void LanguageManager::Shutdown() {
    CallTrace("LanguageManager::Shutdown");
    mInitialized = false;
}

LanguageManager* GetLanguageManager() {
    static LanguageManager sManager;
    return &sManager;
}

void SubtitleManager::Init() { CallTrace("SubtitleManager::Init"); }
void SubtitleManager::Purge() { CallTrace("SubtitleManager::Purge"); }

}  // namespace Vyk::FE
