#include "code/fe/OvoRenderingIntegration.h"

#include "code/be/cac/CACSchemaMsgHandler.h"
#include "dizov/FileLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "code/fe/FrontEndManager.h"
#include "code/pres/SkaterPackets.h"
#include "code/pres/SkaterPresEntity.h"
#include "code/pres/skinning/SkinMesh.h"
#include "code/fe/VykOvoString.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "AttribSys/runtime/Database.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "dizov/XAllocator.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"
#include "didarez/WorldRender.h"
#include "vykrender/FontManager.h"
#include "ovo/OvoRuntime.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "vykovoint/OvoLoadingIntegration.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/SimpleDraw.h"

namespace Vyk::FE {

using Render::Deferred::OvoPacket;
using Render::Deferred::PhotoPacket;
using Render::Deferred::SkaterPacket;

OvoMath::Mat44_t OvoRenderingIntegration::sVertexMatrix;
OvoCXForm OvoRenderingIntegration::sColourTransform(&gIdentityCXForm);
std::array<tRenderingUnit, OvoRenderingIntegration::kMaxRenderingUnits> OvoRenderingIntegration::sUnits;
uint32_t OvoRenderingIntegration::sUnitCount = 0;
VykOvoRenderingIntegration* VykOvoRenderingIntegration::sInstance = nullptr;
dizov::tRGBA OvoRenderingIntegration::ColourScale{1, 1, 1, 1};
dizov::tRGBA OvoRenderingIntegration::ColourTranslate{0, 0, 0, 0};
dizov::tRGBA OvoRenderingIntegration::BackgroundColour{0, 0, 0, 1};
float OvoRenderingIntegration::Depth = OvoRenderingIntegration::kFirstMaskDepth;
int32_t OvoRenderingIntegration::maskCount = 0;

namespace {

// The stage's full-screen rectangle onto the screen camera (x 0..640, or 854 on a widescreen
// display, y 0..480, depth 0..1 near to far); depth d = (-z - 100) / 20, so the units' -100 is
// the nearest and the masks' -108 to -110 lie behind it.
float sStageToScreen[4][4] = {};

void UpdateStageToScreen() {
    const float w = Render::GfxMan && Render::GfxMan->mIsWidescreen ? 854.0f : 640.0f;
    const float sx = w / (OvoRenderingIntegration::kStageRight - OvoRenderingIntegration::kStageLeft);
    const float sy = 480.0f / OvoRenderingIntegration::kStageHeight;
    // The immediate drawing's position matrix leaves depth as -z (its z runs -1..0).
    const float m[4][4] = {{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 1.0f / 20.0f, 0},
                           {-OvoRenderingIntegration::kStageLeft * sx, 0, 100.0f / 20.0f, 1}};
    std::memcpy(sStageToScreen, m, sizeof m);
}

void ScreenCamera() {
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_ORTHO_SCREENSPACE);
    UpdateStageToScreen();
}

bool HUDVisible(const char* name) {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    HUD::IHUDComponent* c = fe ? fe->GetHUDManager()->GetComponent(name) : nullptr;
    return c && c->IsVisible();
}

bool CharacterRequestPending() {
    CharacterAssetManager* recipes = dizov::SingletonHolder<CharacterAssetManager>::Get();
    return recipes && recipes->IsPendingRequests();
}

void ColourWrites(bool on) {
    GXSetColorUpdate(on ? GX_TRUE : GX_FALSE);
    GXSetAlphaUpdate(on ? GX_TRUE : GX_FALSE);
}

}  // namespace

// ---- Immediate drawing ----

void OvoRenderingIntegration::ApplyRenderingCallbacks(OvoUserFunctions& table) {
    table.pfnSetVertexMatrix = SetVertexMatrix;
    table.pfnSetColourTransform = SetColourTransform;
    table.pfnSetBackgroundColour = SetBackgroundColour;
    table.pfnGetStageHeight = GetStageHeight;
    table.pfnGetStageWidth = GetStageWidth;
    table.pfnDrawRenderingUnit = DrawRenderingUnit;
    table.pfnDrawString = DrawString;
    table.pfnPointHitTest = nullptr;
    OvoStringIntegration::ApplyCallbacks(table);
    gOvoUnitDrawTarget.solid = DeviceDrawSolid;
    gOvoUnitDrawTarget.textured = DeviceDrawTextured;
}

const float (&OvoRenderingIntegration::StageToScreen())[4][4] {
    UpdateStageToScreen();
    return sStageToScreen;
}

void OvoRenderingIntegration::SetBackgroundColour(uint32_t c) {
    BackgroundColour = dizov::tRGBA(float((c >> 16) & 255u) / 255.0f, float((c >> 8) & 255u) / 255.0f,
                                    float(c & 255u) / 255.0f, float((c >> 24) & 255u) / 255.0f);
}

// The stage's triangles have no facing: a shape drawn after a text (whose drawing leaves front
// faces culled, as the rest of the frame expects) must not lose half its triangles or all of them.
void OvoRenderingIntegration::DeviceDrawSolid(uint32_t count, const float (*v)[4], const dizov::tRGBA& colour) {
    ScreenCamera();
    GXSetCullMode(GX_CULL_NONE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    Render::SimpleDraw::Draw_TriList(count, reinterpret_cast<const Render::Vector4*>(v), colour, sStageToScreen);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetCullMode(GX_CULL_FRONT);
}

void OvoRenderingIntegration::DeviceDrawTextured(const tOvoTextureInfo& info, const float (*v)[4], const float (*uvs)[2],
                                                 const dizov::tRGBA& colour, bool wrapped) {
    ScreenCamera();
    GXSetCullMode(GX_CULL_NONE);
    OvoDrawTextures(info.color_texture, info.alpha_texture, v, uvs, colour, sStageToScreen, wrapped);
    GXSetCullMode(GX_CULL_FRONT);
}

void OvoRenderingIntegration::drawFullScreenRect(float depth, const dizov::tRGBA& colour) {
    const float v[6][4] = {{kStageLeft, 0, depth, 1},  {kStageRight, 0, depth, 1},           {kStageRight, kStageHeight, depth, 1},
                           {kStageLeft, 0, depth, 1}, {kStageRight, kStageHeight, depth, 1}, {kStageLeft, kStageHeight, depth, 1}};
    if (gOvoUnitDrawTarget.solid) gOvoUnitDrawTarget.solid(6, v, colour);
}

uint32_t OvoRenderingIntegration::AddRenderingUnit(const tRenderingUnit& unit) {
    if (sUnitCount >= kMaxRenderingUnits) return 0;
    sUnits[sUnitCount++] = unit;
    return sUnitCount;
}

void OvoRenderingIntegration::ClearRenderingUnits() { sUnitCount = 0; }

void OvoRenderingIntegration::SetVertexMatrix(const OvoMath::Mat44_t& matrix) { sVertexMatrix = matrix; }

void OvoRenderingIntegration::SetColourTransform(const OvoCXForm& transform) {
    sColourTransform = transform;
    const OvoColorHelper& m = transform.scale;
    const OvoColorHelper& a = transform.translate;
    ColourScale = dizov::tRGBA(m.GetValuef(1), m.GetValuef(2), m.GetValuef(3), m.GetValuef(0));
    ColourTranslate = dizov::tRGBA(a.GetValuef(1), a.GetValuef(2), a.GetValuef(3), a.GetValuef(0));
}

void OvoRenderingIntegration::DrawRenderingUnit(uint32_t unit, const OvoRenderInfo& info) {
    if (unit >= OvoLoadingIntegration::kFirstShapeHandle) {
        const OvoShape* shape = OvoLoadingIntegration::ShapeOfHandle(unit);
        if (!shape) return;
        switch (info.meMaskOper) {
            case OvoMaskRenderOperation_None:
                GXSetZMode(GX_TRUE, maskCount > 0 ? GX_LEQUAL : GX_ALWAYS, GX_FALSE);
                // Under a mask the content lies between the reset stage and the masks' depths,
                // so it shows only where a mask was drawn.
                shape->Draw(sVertexMatrix, ColourScale, ColourTranslate, maskCount > 0, kMaskedContentDepth);
                if (maskCount <= 0) GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
                return;
            case OvoMaskRenderOperation_Add:
                if (maskCount <= 0) {
                    // The first mask resets the depth of the whole stage.
                    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                    ColourWrites(false);
                    drawFullScreenRect(kMaskResetDepth, BackgroundColour);
                    ColourWrites(true);
                }
                ColourWrites(false);
                Depth += kMaskDepthStep;
                GXSetZMode(GX_TRUE, GX_GEQUAL, GX_TRUE);
                shape->Draw(sVertexMatrix, ColourScale, ColourTranslate, true, Depth);
                GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
                ColourWrites(true);
                ++maskCount;
                return;
            case OvoMaskRenderOperation_Subtract:
                Depth -= kMaskDepthStep;
                --maskCount;
                return;
            default: return;
        }
    }
    if (unit == 0 || unit > sUnitCount) return;
    const tRenderingUnit& u = sUnits[unit - 1];
    // The unit's colour times the transform's scale, plus its translation, per channel.
    RenderUtil::tColour colour;
    for (int c = 0; c < 4; ++c) {
        const float base = float((u.colour >> (24 - 8 * c)) & 255u) / 255.0f;
        const float v = base * sColourTransform.scale.GetValuef(c) + sColourTransform.translate.GetValuef(c);
        colour[c] = v > 1.0f ? 1.0f : v;
    }
    static const Render::Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Render::Matrix44 position;
    std::memcpy(position, sVertexMatrix.m, sizeof position);
    if (u.texture)
        RenderUtil::RenderScreenSpaceQuad(u.x, u.y, u.width, u.height, *u.texture, GX_CLAMP, colour, kIdentity, position);
    else
        RenderUtil::RenderScreenSpaceQuad(u.x, u.y, u.width, u.height, colour, kIdentity, position);
}

// The text object draws itself under the kept matrix and colour transform.
void OvoRenderingIntegration::DrawString(void* text, const OvoRenderInfo&) {
    if (!text) return;
    GXSetZMode(GX_TRUE, maskCount > 0 ? GX_LEQUAL : GX_ALWAYS, GX_FALSE);
    static_cast<VykOvoString*>(text)->Draw(sVertexMatrix, sColourTransform);
    if (maskCount <= 0) GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
}

// ---- The game's integration ----

CaCSkater* VykOvoRenderingIntegration::mCaCSkater = nullptr;
SkaterPresEntity* VykOvoRenderingIntegration::m_RenderedSkater = nullptr;
float VykOvoRenderingIntegration::mPosition[3] = {0, 0, 0};
float VykOvoRenderingIntegration::mTargetPosition[3] = {0, 0, 0};
float VykOvoRenderingIntegration::mRotationOffset[3] = {0, 0, 0};
float VykOvoRenderingIntegration::mRotationX = 0, VykOvoRenderingIntegration::mRotationY = 0;
float VykOvoRenderingIntegration::mTargetRotationX = 0, VykOvoRenderingIntegration::mTargetRotationY = 0;
uint8_t VykOvoRenderingIntegration::mRotateLeft = 0, VykOvoRenderingIntegration::mRotateRight = 0;
float VykOvoRenderingIntegration::mRotationSpeed = VykOvoRenderingIntegration::kRotationSpeed;
uint8_t VykOvoRenderingIntegration::mIsRenderingSkater = 1;
uint8_t VykOvoRenderingIntegration::mUnloadCharacterOnNextFrame = 0;

const renderengine::Texture* VykOvoRenderingIntegration::RegistryTexture(const char* name) {
    Render::cFontManager* fonts = dizov::SingletonHolder<Render::cFontManager>::Get();
    cVykAssetManager* assets = fonts ? fonts->GetAssetManager() : nullptr;
    if (!assets || !name) return nullptr;
    const tGameTextureAsset* asset = assets->GetRegistryObject<tGameTextureAsset>(assman::cAssetID(name));
    return asset ? asset->mTexture.get() : nullptr;
}

VykOvoRenderingIntegration::VykOvoRenderingIntegration()
    : VykOvoRenderingIntegration(OnSkaterRenderingDone, RegistryTexture(kFontTextureName)) {
    if (dizov::SingletonHolder<Render::cFontManager>::Get() && !RegistryTexture(kFontTextureName))
        OSReport("VykOvoRenderingIntegration: the UI font texture \"%s\" is not in the registry\n", kFontTextureName);
}

VykOvoRenderingIntegration::VykOvoRenderingIntegration(void (*skaterDone)(), const renderengine::Texture* fontTexture)
    : mDeferredColourTransform(&gIdentityCXForm) {
    mRenderer.Init();
    mRenderer.SetSkaterDoneRenderingCallback(skaterDone);
    mRenderer.SetOvoFontTexture(fontTexture);
    sInstance = this;
}

VykOvoRenderingIntegration::~VykOvoRenderingIntegration() {
    UnloadCharacter();
    mRenderer.UnInit();
    if (sInstance == this) sInstance = nullptr;
}

void VykOvoRenderingIntegration::ApplyRenderingCallbacks(OvoUserFunctions& table) {
    OvoRenderingIntegration::ApplyRenderingCallbacks(table);
    mRenderer.SetOvoUserFunctions(table);
    table.pfnSetVertexMatrix = DeferredSetVertexMatrix;
    table.pfnSetColourTransform = DeferredSetColourTransform;
    table.pfnDrawRenderingUnit = DeferredDrawRenderingUnit;
    table.pfnDrawString = DeferredDrawString;
    table.pfnCustomControlRender = CustomControlRender;
    table.pfnCustomControlUpdate = CustomControlUpdate;
}

void VykOvoRenderingIntegration::DeferredSetVertexMatrix(const OvoMath::Mat44_t& matrix) {
    if (sInstance) sInstance->mDeferredVertexMatrix = matrix;
}

void VykOvoRenderingIntegration::DeferredSetColourTransform(const OvoCXForm& transform) {
    if (sInstance) sInstance->mDeferredColourTransform = transform;
}

void VykOvoRenderingIntegration::DeferredDrawRenderingUnit(uint32_t unit, const OvoRenderInfo& info) {
    if (sInstance) sInstance->Defer(unit, nullptr, info);
}

void VykOvoRenderingIntegration::DeferredDrawString(void* text, const OvoRenderInfo& info) {
    if (sInstance) sInstance->Defer(0, text, info);
}

void VykOvoRenderingIntegration::Defer(uint32_t unit, void* text, const OvoRenderInfo& info) {
    OvoPacket* p = mRenderer.CreateOvoPacket();
    if (!p) return;  // a full layer drops the request
    p->m_RenderingUnit = unit;
    p->m_String = text;
    p->m_RenderInfo = info;
    p->m_Matrix = mDeferredVertexMatrix;
    p->m_CXForm = mDeferredColourTransform;
}

VykOvoRenderingIntegration::tPhotoParameters VykOvoRenderingIntegration::ParsePhotoParameters(const char* text,
                                                                                            bool widescreen) {
    tPhotoParameters p;
    struct Key {
        const char* name;
        int32_t* value;
    };
    const Key keys[] = {{"__x", &p.x}, {"__y", &p.y}, {"__w", &p.width}, {"__h", &p.height}, {"__thumb", &p.thumbnail}};
    // Pairs split at '&', key and value at '='.
    for (const char* at = text; at && *at;) {
        const char* end = std::strchr(at, '&');
        const size_t length = end ? size_t(end - at) : std::strlen(at);
        const char* equals = static_cast<const char*>(std::memchr(at, '=', length));
        if (equals)
            for (const Key& k : keys)
                if (size_t(equals - at) == std::strlen(k.name) && std::strncmp(at, k.name, size_t(equals - at)) == 0)
                    *k.value = int32_t(std::strtol(equals + 1, nullptr, 10));
        at = end ? end + 1 : nullptr;
    }
    const float display = widescreen ? 1.7791667f : 1.3333334f;
    const float photo = p.height ? float(p.width) / float(p.height) : display;
    if (photo > display) p.vScale = display / photo;
    else p.uScale = photo / display;
    return p;
}

void VykOvoRenderingIntegration::CustomControlRender(const char* name, const char*, void*, const char* parameters,
                                                     const OvoRenderInfo&) {
    if (!name || !sInstance) return;
    if (std::strcmp(name, "3DCharacter") == 0) {
        if (!VYKCACManager::Get().IsLoaded() || !mCaCSkater || !mCaCSkater->IsAnimationPlaying()) return;
        SetupCharLight();
        sInstance->Render3DCharacter();
        return;
    }
    if (std::strcmp(name, "Photo") != 0) return;
    const bool wide = Render::GfxMan && Render::GfxMan->IsWideScreen();
    const tPhotoParameters p = ParsePhotoParameters(parameters, wide);
    BE::ScreenshotBackEnd* shots = BE::BackEndManager::Get<BE::ScreenshotBackEnd>();
    if (!shots) return;
    shots->UpdateSwap();
    if (shots->IsBusy()) return;
    // A thumbnail outside the page's 0-7 draws nothing.
    const renderengine::Texture* texture = p.thumbnail == -1 ? shots->GetCurrentTexture() : shots->GetThumbnailTexture(p.thumbnail);
    if (!texture) return;
    sInstance->RenderPhoto(p.x + (wide ? 107 : 0), p.y, p.width, p.height, p.uScale, p.vScale, texture);
}

// ---- The customisation preview ----

void VykOvoRenderingIntegration::Load3DCharacter() {
    if (mCharacterLoaded) return;
    // The editor's reads take the large pieces until it has loaded.
    gMaxSizeOverrideForCAC = true;
    CACSchemaMsgHandler::sFlushSkaterPres = &VykOvoRenderingIntegration::FlushSkaterPres;
    VYKCACManager::Get().Startup(eCACFlowCommands_InitialCAC, BE::GameBackEnd::sGameInfo.character);
    if (!mCaCSkater) mCaCSkater = new (dizov::kMemCategory_Anim, "CaCSkater", 0) CaCSkater;
    if (mCaCSkater) mCaCSkater->Init();
    Render::Deferred::DeferredManFE::InitSkaterScreenGrab();
    mCharacterLoaded = true;
    VYKCACManager::Get().LoadPositions();
    const bool wide = Render::GfxMan && Render::GfxMan->IsWideScreen();
    SetCACState(wide ? CAC::eCaCState_CAS_Default_WS : CAC::eCaCState_CAS_Default_FS, true);
}

void VykOvoRenderingIntegration::UnloadCharacter() {
    if (mCharacterLoaded) Render::Deferred::DeferredManFE::UnInitSkaterScreenGrab();
    mCharacterLoaded = false;
    if (mCaCSkater) {
        FlushSkaterPres();
        dizov::Delete(mCaCSkater);
        mCaCSkater = nullptr;
        VYKCACManager::Get().Shutdown();
    }
    mUnloadCharacterOnNextFrame = 0;
}

void VykOvoRenderingIntegration::FlushSkaterPres() {
    if (mCaCSkater) mCaCSkater->Flush();
}

void VykOvoRenderingIntegration::SetCACState(int32_t state, bool snap) {
    mIsRenderingSkater = CAC::IsBoardState(state) ? 0 : 1;
    UpdateIdleAnimation(state);
    const CAC::tCaCPosition* p = VYKCACManager::Get().FindPosition(state);
    if (!p) return;  // a state without a position leaves the preview where it is
    const float* pivot = mIsRenderingSkater ? p->characterPivot : p->boardPivot;
    for (int i = 0; i < 3; ++i) mRotationOffset[i] = pivot[i];
    // The first offset goes to z and the third to x.
    mTargetPosition[0] = mRotationOffset[0] + p->offset[2];
    mTargetPosition[1] = mRotationOffset[1] + p->offset[1];
    mTargetPosition[2] = mRotationOffset[2] + p->offset[0];
    mTargetRotationX = p->rotationX;
    mTargetRotationY = p->rotationY;
    if (!snap) return;
    for (int i = 0; i < 3; ++i) mPosition[i] = mTargetPosition[i];
    mRotationX = p->rotationX;
    mRotationY = p->rotationY;
    if (mRotationY < 0.0f) mRotationY += kTwoPi;
    else if (mRotationY > kTwoPi) mRotationY -= kTwoPi;
}

void VykOvoRenderingIntegration::UpdateIdleAnimation(int32_t state) {
    if (state >= CAC::eCaCState_CAS_Head_FS && state <= CAC::eCaCState_CAS_Hat_WS) {
        VYKCACManager::Get().SetCharacterIdleAnimation(CAC::eCaCAnimation_HeadIdle);
        mIsRenderingSkater = 1;
    } else {
        VYKCACManager::Get().SetCharacterIdleAnimation(CAC::eCaCAnimation_Idle);
    }
}

void VykOvoRenderingIntegration::PlayAnimation(int32_t state) {
    using namespace CAC;
    eCaCAnimation a = eCaCAnimation_None;
    if (state == eCaCState_CAS_Hat_FS || state == eCaCState_CAS_Hat_WS) a = eCaCAnimation_HatGlassesPositive;
    else if (state == eCaCState_CAS_Top_FS || state == eCaCState_CAS_Top_WS) a = eCaCAnimation_ShirtPositive;
    else if (state == eCaCState_CAS_Bottom_FS || state == eCaCState_CAS_Bottom_WS) a = eCaCAnimation_PantsPositive;
    else if (state == eCaCState_CAS_Shoes_FS || state == eCaCState_CAS_Shoes_WS) a = eCaCAnimation_ShoesPositive;
    if (a != eCaCAnimation_None) VYKCACManager::Get().PlayCharacterAnimation(a);
}

void VykOvoRenderingIntegration::PlayGestureAnimation(int32_t gesture) {
    using namespace CAC;
    switch (gesture) {
        case BE::eCACCharacterGestures_Rock: VYKCACManager::Get().PlayCharacterAnimation(eCaCAnimation_GesturesRock); break;
        case BE::eCACCharacterGestures_Punk: VYKCACManager::Get().PlayCharacterAnimation(eCaCAnimation_GesturesPunk); break;
        case BE::eCACCharacterGestures_Cool: VYKCACManager::Get().PlayCharacterAnimation(eCaCAnimation_GesturesCool); break;
        default: break;
    }
}

int VykOvoRenderingIntegration::CustomControlUpdate(void*) {
    if (!mCaCSkater || !VYKCACManager::Get().IsLoaded()) return 1;
    mCaCSkater->UpdatePresEntity();
    // A turn starts only once the last one has been reached.
    if (mRotateLeft && mRotationY == mTargetRotationY) {
        mRotationY -= mRotationSpeed;
        if (mRotationY < 0.0f) mRotationY += kTwoPi;
        mTargetRotationY = mRotationY;
    }
    if (mRotateRight && mRotationY == mTargetRotationY) {
        mRotationY += mRotationSpeed;
        if (mRotationY > kTwoPi) mRotationY -= kTwoPi;
        mTargetRotationY = mRotationY;
    }
    UpdatePositionAndRotation();
    return 1;
}

void VykOvoRenderingIntegration::UpdatePositionAndRotation() {
    auto ease = [](float& value, float target) {
        const float d = target - value;
        if (d < 0.001f && d > -0.001f) value = target;
        else value += d * 0.1f;
    };
    for (int i = 0; i < 3; ++i) ease(mPosition[i], mTargetPosition[i]);
    ease(mRotationX, mTargetRotationX);
    ease(mRotationY, mTargetRotationY);
}

// The preview's two lights: a diffuse light 0 in the character light's colour at its position
// seen from the current camera, and a white specular light 1 along the half-way direction.
void VykOvoRenderingIntegration::SetupCharLight() {
    // The lighting collection the skater uses outside the levels with their own.
    const Attrib::Gen::rendering_lighting lighting(
        Attrib::FindCollection(Attrib::Gen::rendering_lighting::kClassKey, SkaterProvideable::LightingCollectionKey(-1)), 0);
    GXSetChanAmbColor(GX_COLOR0, GXColor{0, 0, 0, 0});
    GXSetChanMatColor(GX_COLOR0, GXColor{255, 255, 255, 255});
    const auto& colour = lighting.SkaterSunColor();
    auto byte = [](float v) { return uint8_t(v <= 0.0f ? 0.0f : v >= 1.0f ? 255.0f : v * 255.0f); };
    const auto& at = lighting.SunPosition();
    const float world[4] = {float(at.x), float(at.y), float(at.z), 1.0f};
    float view[3] = {world[0], world[1], world[2]};
    if (Render::GfxMan) {
        const Render::Matrix44& v = Render::GfxMan->mCameras[Render::GfxMan->GetCurrentCameraIndex()].mV;
        for (int c = 0; c < 3; ++c) view[c] = world[0] * v[0][c] + world[1] * v[1][c] + world[2] * v[2][c] + v[3][c];
    }
    GXLightObj diffuse;
    GXInitLightColor(&diffuse, GXColor{byte(float(colour.x)), byte(float(colour.y)), byte(float(colour.z)), 255});
    GXInitLightPos(&diffuse, view[0], view[1], view[2]);
    GXInitLightAttn(&diffuse, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&diffuse, GX_LIGHT0);
    float h[3] = {view[0], view[1], view[2]};
    auto normalise = [](float (&v)[3]) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0.0f)
            for (float& c : v) c /= l;
    };
    normalise(h);
    h[2] += 1.0f;
    normalise(h);
    GXLightObj specular;
    GXInitLightColor(&specular, GXColor{255, 255, 255, 255});
    GXInitSpecularDirHA(&specular, -h[0], -h[1], -h[2], h[0], h[1], h[2]);
    GXInitLightAttn(&specular, 0, 0, 1, 64, 0, -63);  // shininess 128
    GXLoadLightObjImm(&specular, GX_LIGHT1);
}

bool VykOvoRenderingIntegration::Render3DCharacter(const tCharacterMesh* meshes, uint32_t count,
                                                   const tCharacterLighting& l) {
    for (uint32_t i = 0; i < count; ++i) {
        SkaterPacket* p = mRenderer.CreateSkaterPacket();
        if (!p) return false;
        std::memset(static_cast<void*>(p), 0, sizeof *p);
        static_cast<Render::Deferred::CommonPacketComponent&>(*p) = *meshes[i].geometry;
        p->m_pDiffuseTexture = meshes[i].diffuse;
        p->m_pUVBuffer = meshes[i].uvBuffer;
        p->m_pSpecularTexture = meshes[i].specular;
        std::memcpy(p->m_vSkaterPosition, l.position, sizeof l.position);
        p->m_vSunColor = l.sunColor, p->m_vSunSpecularColor = l.sunSpecularColor, p->m_vSunPosition = l.sunPosition;
        p->m_vSkyColor = l.skyColor, p->m_vFloorColor = l.floorColor;
        p->m_vRimColor = l.rimColor, p->m_vRimPosition = l.rimPosition;
        p->m_fSunSpecularAmount = l.sunSpecularAmount, p->m_fSunSpecularPower = l.sunSpecularPower;
        p->m_fShadowScale = l.shadowScale;
        p->m_fSkaterOpacity = 255;
        p->m_eCameraIndex = Render::CAMERAIDX_CAC_CAMERA;
        p->m_bForceZWrite = false;
    }
    return true;
}

void VykOvoRenderingIntegration::FinalizeSkaters() {
    if (m_RenderedSkater) m_RenderedSkater->FinalizeSkinningBuffers();
    m_RenderedSkater = nullptr;
}

uint32_t VykOvoRenderingIntegration::Render3DCharacter() {
    using Affine = CaCSkater::Affine;
    using Vector3 = CaCSkater::Vector3;
    CharacterAssetManager* assets = dizov::SingletonHolder<CharacterAssetManager>::Get();
    if (!VYKCACManager::Get().IsLoaded() || !assets || assets->IsPendingRequests() || !mCaCSkater ||
        !mCaCSkater->IsAnimationPlaying())
        return 0;
    Character::CharacterEntity* recipe = assets->GetRecipe(mCaCSkater->GetPlayerRecipeID());
    SkaterPresEntity* entity = mCaCSkater->GetSkaterPresEntityFromPlayerIndex(0);
    if (!recipe || !entity || !entity->IsValid() || !recipe->GetTInstances(0)) return 0;
    entity->SwapSkinningBuffers();
    entity->UpdateShadowScale(false);
    // The preview turns about its pivot: the pivot (less the deck's place for the board alone),
    // the turn about x, the turn about y, the position, then the skater's own root.
    Vector3 pivot(mRotationOffset[0], mRotationOffset[1], mRotationOffset[2]);
    if (!mIsRenderingSkater) {
        const Vector3 deck = mCaCSkater->GetDeckPos(0);
        pivot = Vector3(pivot.x - deck.x, pivot.y - deck.y, pivot.z - deck.z);
    }
    namespace m = zt::math::fpu;
    const Affine root = m::Matrix44AffineFromTranslation(pivot) * m::Matrix44AffineFromXRotationAngle(mRotationX) *
                        m::Matrix44AffineFromYRotationAngle(mRotationY) *
                        m::Matrix44AffineFromTranslation(Vector3(mPosition[0], mPosition[1], mPosition[2])) *
                        mCaCSkater->GetSkaterRoot(0);
    const Affine* bones = mCaCSkater->GetSkaterBoneBuffer(0);
    const uint32_t boneCount = mCaCSkater->GetSkaterBoneCount();
    const Attrib::Gen::rendering_lighting light(
        Attrib::FindCollection(Attrib::Gen::rendering_lighting::kClassKey, SkaterProvideable::LightingCollectionKey(-1)), 0);
    const Vector3 hips = mCaCSkater->GetHipsPos(0);
    uint32_t filed = 0;
    didarez::tInstance** instances = recipe->GetTInstances(0);
    const uint32_t parts = std::min(recipe->GetNumParts(0), entity->GetNumParts());
    for (uint32_t p = 0; p < parts; ++p) {
        const didarez::tInstance* instance = instances[p];
        const didarez::tRModelData* model = instance ? instance->m_pRModel.get() : nullptr;
        if (!model) continue;
        // The board's parts are the ones named with "dozoz".
        const char* name = instance->m_Name.Get();
        const bool board = name && std::strstr(name, "dozoz");
        if (board == bool(mIsRenderingSkater)) continue;
        const std::vector<uint32_t>& remap = entity->GetBoneRemap(p);
        for (uint32_t k = 0; k < uint32_t(model->m_iNumMeshes); ++k) {
            const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[k].m_pMesh.get();
            const didarez::tRMaterial* material = model->m_pMeshTable.get()[k].m_pMaterial.get();
            if (!mesh) continue;
            Render::Skinning::SkinMesh(mesh, entity, bones, boneCount, remap.data(), uint32_t(remap.size()), root, uint16_t(p),
                                       uint16_t(k));
            // A diffuse texture without a specular one is not drawn.
            const bool diffuse = material && SkaterMaterialHasChannel(*material, "diff");
            if (diffuse && !SkaterMaterialHasChannel(*material, "spec")) continue;
            const auto* helper = static_cast<const renderengine::MeshHelper*>(mesh->m_pMeshHelper.get());
            renderengine::VertexBuffer* vb = entity->GetReadBuffer(p, k);
            if (!vb || !helper || !mesh->m_pIndexBuffer.get() || !uint32_t(mesh->m_bIsIndexed)) continue;
            SkaterPacket* packet = mRenderer.CreateSkaterPacket();
            if (!packet) break;  // the layer is full: the rest waits for the next frame
            std::memset(static_cast<void*>(packet), 0, sizeof *packet);
            FillSkinnedCommon(*packet, vb, *mesh);
            packet->m_pUVBuffer = const_cast<renderengine::VertexBuffer*>(helper->GetParameters().vertexBuffers[1]);
            packet->m_pDiffuseTexture = material ? SkaterMaterialChannel(*material, "diff") : nullptr;
            packet->m_pSpecularTexture = material ? SkaterMaterialChannel(*material, "spec") : nullptr;
            FillSkaterLighting(*packet, light);
            packet->m_eCameraIndex = Render::CAMERAIDX_CAC_CAMERA;
            packet->m_bForceZWrite = false;
            packet->m_fSkaterOpacity = 255;
            const float onSkater = float(light.SkaterShadowOnSkater());
            packet->m_fShadowScale = onSkater + entity->GetShadowScale() * (1.0f - onSkater);
            packet->m_vSkaterPosition[0] = hips.x, packet->m_vSkaterPosition[1] = hips.y, packet->m_vSkaterPosition[2] = hips.z;
            ++filed;
        }
    }
    m_RenderedSkater = entity;
    return filed;
}

bool VykOvoRenderingIntegration::RenderPhoto(int32_t x, int32_t y, int32_t width, int32_t height, float xFraction,
                                             float yFraction, const renderengine::Texture* texture) {
    PhotoPacket* p = mRenderer.CreatePhotoPacket();
    if (!p) return false;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->m_x = x, p->m_y = y, p->m_w = width, p->m_h = height;
    p->m_xFractionOfPhoto = xFraction, p->m_yFractionOfPhoto = yFraction;
    p->m_photoTexture = texture;
    return true;
}

uint32_t VykOvoRenderingIntegration::RenderMask(bool (*visible)(const char* name)) {
    uint32_t mask = 0x1;
    for (uint32_t i = 0; i < OvoIntegration::kHUDLevels; ++i)
        if (visible ? visible(OvoIntegration::kHUDLevelNames[i]) : HUDVisible(OvoIntegration::kHUDLevelNames[i]))
            mask |= OvoIntegration::kHUDLevelMasks[i];
    return mask;
}

void VykOvoRenderingIntegration::Render(uint32_t) {
    Render(0, [](void*) {
        const uint32_t mask = RenderMask();
        for (uint32_t i = 0; i < OvoIntegration::kHUDLevels; ++i)
            if (mask & OvoIntegration::kHUDLevelMasks[i]) OvoRender(0, OvoIntegration::kHUDLevelMasks[i]);
        OvoRender(0, 0x1);
    }, nullptr);
}

void VykOvoRenderingIntegration::Render(uint32_t flags, void (*walk)(void* context), void* context) {
    mRenderer.PurgePackets();
    Depth = kFirstMaskDepth;  // a frame's masks close within it
    maskCount = 0;
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_OVO_SCREENSCAMERA);
    clearToDepth();
    if (flags & kRenderUnload3DCharacter) mUnloadCharacterOnNextFrame = 1;
    // The character assets build on their own thread: drop the preview only between requests.
    if (mUnloadCharacterOnNextFrame && !CharacterRequestPending()) UnloadCharacter();
    if (walk) walk(context);
    mRenderer.Render();
}

}  // namespace Vyk::FE
