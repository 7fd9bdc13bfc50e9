// A textured unit's drawing through the graphics processor: the colour texture on slot 0 and the
// alpha texture on slot 1 under the front end's programs, whose second stage takes its alpha from
// the alpha texture's green through swap table 3.
#include "platform/gx/GX.h"
#include "renderengine_base/Device.h"
#include "vykovoint/OvoGeometry.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ViewMan.h"
#include "ztmath/Scalar.h"

namespace Vyk::FE {

namespace {

uint8_t Byte(float v) {
    const int32_t b = zt::math::fpu::detail::TruncToInt32(v * 255.0f);
    return uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
}

}  // namespace

bool OvoDrawTextures(const renderengine::Texture* colourTexture, const renderengine::Texture* alphaTexture,
                     const float (*vertices)[4], const float (*uvs)[2], const dizov::tRGBA& colour,
                     const float (&toScreen)[4][4], bool wrapped) {
    using renderengine::Device;
    using Vyk::Render::GfxMan;
    if (!colourTexture || !alphaTexture || !GfxMan || !GfxMan->mV) return false;
    // 1-2: the colour in both channels and the three colour registers.
    const GXColor c{Byte(colour.x), Byte(colour.y), Byte(colour.z), Byte(colour.w)};
    GXSetChanMatColor(GX_COLOR0A0, c);
    GXSetChanAmbColor(GX_COLOR0A0, c);
    GXSetChanMatColor(GX_COLOR1A1, c);
    GXSetChanAmbColor(GX_COLOR1A1, c);
    GXSetTevColor(GX_TEVREG0, c);
    GXSetTevColor(GX_TEVREG1, c);
    GXSetTevColor(GX_TEVREG2, c);
    // 3: the textures and the front end's programs. The device programs a texture only together
    // with a sampler.
    Device::SetResource(colourTexture, 0);
    Device::SetResource(alphaTexture, 1);
    if (renderengine::SamplerState* sampler = wrapped ? RenderUtil::s_pSamplerState : RenderUtil::s_pClampSamplerState) {
        Device::SetState(sampler, 0);
        Device::SetState(sampler, 1);
    }
    if (const renderengine::VertexProgramState* vs = RenderUtil::GetFEVertexProgramState()) Device::SetState(vs);
    if (RenderUtil::s_PixelProgram[1]) Device::SetResource(RenderUtil::s_PixelProgram[1]);
    // The stage's units onto the screen camera.
    Render::Matrix44 mv;
    const Render::Matrix44& view = *GfxMan->mV;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            mv[r][k] = toScreen[r][0] * view[0][k] + toScreen[r][1] * view[1][k] + toScreen[r][2] * view[2][k] +
                       toScreen[r][3] * view[3][k];
    float m34[3][4];
    Render::ToDeviceMatrix(mv, m34);
    GXLoadPosMtxImm(m34, GX_PNMTX0);
    // 4: the alpha texture's green feeds every channel of the second stage.
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP3, GX_TEV_SWAP3);
    // 5-6: blended, six vertices of position and texture coordinate.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    Device::DirectDraw::Parameters p;
    p.m_primType = renderengine::PRIMITIVETYPE_TRIANGLES;
    Device::DirectDraw::BatchIterator it;
    const bool drawn = Device::BeginDirectDraw(p, &it, false);
    if (drawn) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, uint16_t(OvoTextureUnit::kVertices));
        for (uint32_t i = 0; i < OvoTextureUnit::kVertices; ++i) {
            GXPosition3f32(vertices[i][0], vertices[i][1], vertices[i][2]);
            GXTexCoord2f32(uvs[i][0], uvs[i][1]);
        }
        GXEnd();
    }
    // 7: back as the other drawing expects it.
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    Device::UnSetResource(colourTexture);
    Device::UnSetResource(alphaTexture);
    return drawn;
}

}  // namespace Vyk::FE
