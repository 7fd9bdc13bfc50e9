#include "code/fe/OvoRenderingIntegration.h"

#include <cstring>

#include "code/fe/VykOvoString.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/ScreenUtil.h"

namespace Vyk::FE {

using Render::Deferred::OvoPacket;
using Render::Deferred::PhotoPacket;
using Render::Deferred::SkaterPacket;

OvoMath::Mat44_t OvoRenderingIntegration::sVertexMatrix;
OvoCXForm OvoRenderingIntegration::sColourTransform(&gIdentityCXForm);
std::array<tRenderingUnit, OvoRenderingIntegration::kMaxRenderingUnits> OvoRenderingIntegration::sUnits;
uint32_t OvoRenderingIntegration::sUnitCount = 0;
VykOvoRenderingIntegration* VykOvoRenderingIntegration::sInstance = nullptr;

// ---- Immediate drawing ----

void OvoRenderingIntegration::ApplyRenderingCallbacks(OvoUserFunctions& table) {
    table.pfnSetVertexMatrix = SetVertexMatrix;
    table.pfnSetColourTransform = SetColourTransform;
    table.pfnDrawRenderingUnit = DrawRenderingUnit;
    table.pfnDrawString = DrawString;
    OvoStringIntegration::ApplyCallbacks(table);
}

uint32_t OvoRenderingIntegration::AddRenderingUnit(const tRenderingUnit& unit) {
    if (sUnitCount >= kMaxRenderingUnits) return 0;
    sUnits[sUnitCount++] = unit;
    return sUnitCount;
}

void OvoRenderingIntegration::ClearRenderingUnits() { sUnitCount = 0; }

void OvoRenderingIntegration::SetVertexMatrix(const OvoMath::Mat44_t& matrix) { sVertexMatrix = matrix; }

void OvoRenderingIntegration::SetColourTransform(const OvoCXForm& transform) { sColourTransform = transform; }

void OvoRenderingIntegration::DrawRenderingUnit(uint32_t unit, const OvoRenderInfo&) {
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
    if (text) static_cast<VykOvoString*>(text)->Draw(sVertexMatrix, sColourTransform);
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
