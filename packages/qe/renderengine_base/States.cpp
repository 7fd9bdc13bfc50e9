#include "renderengine_base/States.h"

#include "renderengine_base/Device.h"

namespace renderengine {

SamplerState* SamplerState::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* s = static_cast<SamplerState*>(r.m_baseResources[0]);
    if (!s) return nullptr;
    const bool mip = p.mipFilter != FILTERMODE_NONE;
    s->m_minMipLevel = p.minMipLevel > 0.0f ? p.minMipLevel : 0.0f;
    if (mip)
        s->m_maxMipLevel = p.maxMipLevel >= 0.0f ? p.maxMipLevel : 10.0f;
    else
        s->m_maxMipLevel = p.maxMipLevel > 0.0f ? p.maxMipLevel : 0.0f;
    s->m_mipMapLodBias = p.mipMapLodBias;
    // No mip filter: 0/1; nearest mip: 2/3; linear mip: 4/5 (the GX minification codes).
    s->m_minFilter = uint8_t(((1u << ((p.mipFilter + 1) & 31)) | p.minFilter) & 7);
    s->m_addressU = uint8_t(p.addressU);
    s->m_addressV = uint8_t(p.addressV);
    s->m_magFilter = uint8_t(p.magFilter);
    s->m_biasClamp = p.biasClamp;
    s->m_doEdgeLod = p.doEdgeLod;
    s->m_maxAnisotropy = uint8_t(p.maxAnisotropy);
    s->m_enableMipMapping = mip;
    return s;
}

BlendState* BlendState::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* b = static_cast<BlendState*>(r.m_baseResources[0]);
    if (!b) return nullptr;
    b->m_alphaFunction0 = uint8_t(p.m_alphaFunction0);
    b->m_alphaRef0 = p.m_alphaRef0;
    b->m_alphaOperation = p.m_alphaOperation;
    b->m_alphaFunction1 = uint8_t(p.m_alphaFunction1);
    b->m_alphaRef1 = p.m_alphaRef1;
    b->m_alphaTestEnable = p.m_alphaTestEnable == 1;
    b->m_type = uint8_t(p.m_type);
    b->m_srcFactor = uint8_t(p.m_srcBlend);
    b->m_dstFactor = uint8_t(p.m_dstBlend);
    b->m_logicOp = uint8_t(p.m_logic);
    b->m_colorUpdate = p.m_colorUpdate;
    b->m_alphaUpdate = p.m_alphaUpdate;
    return b;
}

DepthStencilState* DepthStencilState::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* d = static_cast<DepthStencilState*>(r.m_baseResources[0]);
    if (!d) return nullptr;
    d->m_zFunc = uint8_t(p.m_zFunc);
    d->m_zEnable = p.m_zEnable;
    d->m_zWriteEnable = p.m_zWriteEnable;
    d->m_pad = 0;
    return d;
}

RasterizerState* RasterizerState::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* s = static_cast<RasterizerState*>(r.m_baseResources[0]);
    if (!s) return nullptr;
    s->m_cullMode = p.m_cullMode;
    return s;
}

RenderTargetState* RenderTargetState::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* s = static_cast<RenderTargetState*>(r.m_baseResources[0]);
    if (!s) return nullptr;
    s->m_renderTarget = p.m_renderTarget;
    s->m_depthStencil = p.m_depthStencil;
    return s;
}

VertexProgramState* VertexProgramState::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* s = static_cast<VertexProgramState*>(r.m_baseResources[0]);
    if (!s) return nullptr;
    s->m_vertexDescriptor = p.m_vertexDescriptor;
    s->m_programBuffer = p.m_vertexProgram;
    return s;
}

// ---- Viewport and scissor ----

ViewportParameters::ViewportParameters(const PixelBuffer& pb, float n, float f)
    : width(float(uint32_t(pb.m_width))), height(float(uint32_t(pb.m_height))), nearZ(n), farZ(f) {}

void ViewportParameters::SetRectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    xOrigin = float(x), yOrigin = float(y), width = float(w), height = float(h);
}

void ViewportParameters::GetRectangleF(float* x, float* y, float* w, float* h) const {
    *x = xOrigin, *y = yOrigin, *w = width, *h = height;
}

ScissorRectParameters::ScissorRectParameters(const PixelBuffer& pb) : width(pb.m_width), height(pb.m_height) {}

void ScissorRectParameters::SetRectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    xOrigin = x, yOrigin = y, width = w, height = h;
}

// ---- StateHelper ----

BlendState* StateHelper::m_blendStates[kNumBlendStates];
DepthStencilState* StateHelper::m_defaultDepthStencilState;
RasterizerState* StateHelper::m_defaultRasterizerState;
ViewportParameters StateHelper::m_defaultViewportParams;
ScissorRectParameters StateHelper::m_defaultScissorRectParams;

namespace {
template <typename T> T* Build(const typename T::Parameters& p) {
    return T::Initialize(AllocateRenderResource(T::GetResourceDescriptor(p)), p);
}
}  // namespace

bool StateHelper::Initialize() {
    if (!m_blendStates[0]) {
        BlendState::Parameters none, add, alpha, invDest;
        none.m_type = BlendState::TYPE_NONE;
        add.m_srcBlend = add.m_dstBlend = INPUT_ONE;
        invDest.m_srcBlend = INPUT_INVDESTCOLOR;
        invDest.m_dstBlend = INPUT_ONE;
        m_blendStates[BLEND_NONE] = Build<BlendState>(none);
        m_blendStates[BLEND_ADDITIVE] = Build<BlendState>(add);
        m_blendStates[BLEND_ALPHA] = Build<BlendState>(alpha);
        m_blendStates[BLEND_INVDEST_ADD] = Build<BlendState>(invDest);
        m_defaultDepthStencilState = Build<DepthStencilState>({});
        RasterizerState::Parameters cull;
        cull.m_cullMode = CULLMODE_FRONT;
        m_defaultRasterizerState = Build<RasterizerState>(cull);
    }
    if (Device::GetState() != Device::STATE_START) return false;
    ResizeDefaultScissorRectAndViewportParameters();
    return true;
}

void StateHelper::ResizeDefaultScissorRectAndViewportParameters() {
    const PixelBuffer* pb = Device::GetDefaultBackBuffer();
    if (!pb) return;
    m_defaultViewportParams = ViewportParameters(*pb, 0.0f, 1.0f);
    m_defaultScissorRectParams = ScissorRectParameters(*pb);
}

}  // namespace renderengine
