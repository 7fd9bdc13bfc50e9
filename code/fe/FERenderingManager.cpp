#include "code/fe/FERenderingManager.h"

#include "code/fe/OvoRenderingIntegration.h"
#include "platform/gx/GX.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/SimpleDraw.h"

namespace Vyk::FE {

bool FERenderingManager::RenderTexture(const char* textureName, float x, float y, const dizov::tRGBA& colour) {
    const renderengine::Texture* texture = VykOvoRenderingIntegration::RegistryTexture(textureName);
    if (!texture) return false;
    RenderTexture(*texture, x, y, colour);
    return true;
}

void FERenderingManager::RenderTexture(const renderengine::Texture& texture, float x, float y, const dizov::tRGBA& colour) {
    const float w = float(texture.m_width), h = float(texture.m_height);
    const Render::Vector4 corners[4] = {{x, y, kDepth, 1}, {x + w, y, kDepth, 1}, {x + w, y + h, kDepth, 1}, {x, y + h, kDepth, 1}};
    static const float kUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const Render::Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (RenderUtil::s_pSamplerState) renderengine::Device::SetState(RenderUtil::s_pSamplerState, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_OVO_SCREENSCAMERA);
    Render::SimpleDraw::Draw_QuadListTextured(4, corners, kUVs, &texture, colour, kIdentity);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

}  // namespace Vyk::FE
