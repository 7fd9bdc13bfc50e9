#include "code/fe/OvoRenderingIntegration.h"

#include <cstdlib>
#include <cstring>

#include "code/fe/VykOvoString.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "platform/gx/GX.h"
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

void OvoRenderingIntegration::DeviceDrawSolid(uint32_t count, const float (*v)[4], const dizov::tRGBA& colour) {
    ScreenCamera();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    Render::SimpleDraw::Draw_TriList(count, reinterpret_cast<const Render::Vector4*>(v), colour, sStageToScreen);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
}

void OvoRenderingIntegration::DeviceDrawTextured(const tOvoTextureInfo& info, const float (*v)[4], const float (*uvs)[2],
                                                 const dizov::tRGBA& colour, bool) {
    ScreenCamera();
    OvoDrawTextures(info.color_texture, info.alpha_texture, v, uvs, colour, sStageToScreen);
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

VykOvoRenderingIntegration::VykOvoRenderingIntegration(void (*skaterDone)(), const renderengine::Texture* fontTexture)
    : mDeferredColourTransform(&gIdentityCXForm) {
    mRenderer.Init();
    mRenderer.SetSkaterDoneRenderingCallback(skaterDone);
    mRenderer.SetOvoFontTexture(fontTexture);
    sInstance = this;
}

VykOvoRenderingIntegration::~VykOvoRenderingIntegration() {
    if (mCharacterLoaded) Render::Deferred::DeferredManFE::UnInitSkaterScreenGrab();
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
    if (!name || !sInstance || std::strcmp(name, "Photo") != 0) return;  // "3DCharacter": no preview yet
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

void VykOvoRenderingIntegration::Load3DCharacter() {
    if (mCharacterLoaded) return;
    Render::Deferred::DeferredManFE::InitSkaterScreenGrab();
    mCharacterLoaded = true;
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

void VykOvoRenderingIntegration::Render(uint32_t flags, void (*walk)(void* context), void* context) {
    mRenderer.PurgePackets();
    Depth = kFirstMaskDepth;  // a frame's masks close within it
    maskCount = 0;
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_OVO_SCREENSCAMERA);
    clearToDepth();
    if ((flags & kRenderUnload3DCharacter) && mCharacterLoaded) {
        Render::Deferred::DeferredManFE::UnInitSkaterScreenGrab();
        mCharacterLoaded = false;
    }
    if (walk) walk(context);
    mRenderer.Render();
}

}  // namespace Vyk::FE
