#include "scaffold/LoadModule.h"

#include "Localizer/LocalizerManager.h"
#include "code/fe/LanguageManager.h"
#include "code/audio/AudioSystem.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/tRGBA.h"
#include "event/Broadcaster.h"
#include "platform/gx/GX.h"
#include "scaffold/AppMan.h"
#include "scaffold/FEModule.h"
#include "scaffold/GameModule.h"
#include "vykrender/Deferred.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/ScreenGrab.h"
#include "ztcore/Stdc.h"

namespace Vyk {

Render::ScreenGrab LoadModule::s_ScreenGrabLoading;

namespace {

using dizov::SingletonHolder;

constexpr uint32_t kScreenHeight = 480;
constexpr float kTextAt = 0.85f;  // the word ends here, as a share of the width; the line is here of the height
constexpr const char* kDots[4] = {"    ", " .  ", " .. ", " ..."};
constexpr int32_t kUpdatesPerDot = 30;

float ScreenWidth() { return Render::GfxMan && Render::GfxMan->IsWideScreen() ? 854.0f : 640.0f; }

Audio::LoadLoop* TheLoadLoop() {
    Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get();
    return audio;  // the audio system is the loading screen's sound loop
}

}  // namespace

LoadModule::LoadModule(bool loadGame) : mbLoadGame(loadGame) {
    // The packed text as UTF-8 for the font; without language packs nothing is unpacked and the
    // word is empty.
    uint16_t wide[kLoadingWordSize] = {};
    Qe::Localizer::LocalizerManager::PackedToUCS2(wide, kLoadingWordSize,
                                                  Qe::Localizer::LocalizerManager::GetPackedString("ID_LOADING", true));
    Vyk::FE::LanguageManager::UCS2ToUTF8(wide, kLoadingWordSize, m_LoadingWord, kLoadingWordSize);
    s_TakeScreenGrab = loadGame;
    s_ScreenGrabTaken = false;
}

LoadModule::~LoadModule() {
    s_TakeScreenGrab = false;
    s_ScreenGrabTaken = false;
}

void LoadModule::Load() {
    if (Audio::LoadLoop* loop = TheLoadLoop()) loop->EnterLoadLoop();
}

void LoadModule::Purge() {
    if (Audio::LoadLoop* loop = TheLoadLoop()) loop->ExitLoadLoop();
    s_ScreenGrabLoading.Update(0, 0, false, false, 0x7FFFFFFF);
    GXDrawDone();
    s_ScreenGrabLoading.Release();
}

void LoadModule::Update() {
    if (SimThreadBroadcaster* sim = SingletonHolder<SimThreadBroadcaster>::Get()) sim->Dispatch();
    if (Audio::LoadLoop* loop = TheLoadLoop()) loop->UpdateLoadLoop();
    if (++iCnt == kUpdatesBeforeNext && AppMan::sTheAppMan && !AppMan::sTheAppMan->mLoadingModule) {
        AppModule* next = mbLoadGame ? static_cast<AppModule*>(new (dizov::kMemCategory_System, "GameModule") GameModule())
                                     : static_cast<AppModule*>(new (dizov::kMemCategory_System, "FEModule") FEModule());
        AppMan::sTheAppMan->mLoadingModule = next;
    }
    Render(16.0f);
}

bool LoadModule::Render(float) {
    Render::WiiGraphicsMan* graphics = Render::GfxMan;
    if (graphics) {
        graphics->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        graphics->BeginFrame(true);
    }
    if (PresThreadBroadcaster* pres = SingletonHolder<PresThreadBroadcaster>::Get()) pres->Dispatch();
    if (mbLoadGame) {
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        if (s_ScreenGrabTaken && s_ScreenGrabLoading.GetPixels()) {
            GXTexObj picture;
            GXInitTexObj(&picture, s_ScreenGrabLoading.GetPixels(), uint16_t(s_ScreenGrabLoading.GetWidth()),
                         uint16_t(s_ScreenGrabLoading.GetHeight()), GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(&picture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
            const float width = ScreenWidth();
            static const Render::Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            RenderUtil::RenderScreenSpaceQuad(0.0f, 0.0f, width, float(kScreenHeight), picture, {1, 1, 1, 1},
                                              kIdentity, kIdentity);
            s_TakeScreenGrab = false;  // taken once; the quad keeps drawing it
        }
    }
    RenderText();
    RenderUtil::RenderSafeZone();
    if (graphics) graphics->EndFrame();
    return true;
}

void LoadModule::RenderText() {
    GXSetCullMode(GX_CULL_NONE);
    Render::cFontManager* fonts = SingletonHolder<Render::cFontManager>::Get();
    Render::cFont* font = fonts ? fonts->GetFontByOvoName("NOT FOR USE IN OVO") : nullptr;
    if (font) {
        const FontFace::tVector2 scale = font->GetScale();
        const dizov::tRGBA saved = font->GetColor();
        static const dizov::tRGBA kYellow = dizov::tRGBA::kYellow;
        font->SetColor(kYellow);
        font->SetScale(28.0f, 28.0f);
        char text[kLoadingWordSize + 4];  // the word and four characters of dots
        zt::core::stdc::Snprintf(text, sizeof text, "%s%s", m_LoadingWord, kDots[(iCnt / kUpdatesPerDot) % 4]);
        if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(1);
        // The word alone is measured, so it stays put while the dots change.
        const float x = kTextAt * ScreenWidth() - font->TextExtent(m_LoadingWord);
        font->Text(x, kTextAt * float(kScreenHeight), 0.0f, text);
        font->SetScale(scale);
        font->SetColor(saved);
    }
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

void LoadModule::UpdateScreenGrab() {
    if (!s_TakeScreenGrab) return;
    s_ScreenGrabLoading.Init(640, kScreenHeight, Render::ScreenGrab::kFormatRGB565,
                             Render::Deferred::DeferredMan::GetScreenGrab(), false);
    s_ScreenGrabLoading.Update(0, 0, false, false, Render::ScreenGrab::kFormatRGB565);
    s_ScreenGrabTaken = true;
}

}  // namespace Vyk
