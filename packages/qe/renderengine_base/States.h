#pragma once
// Render states: small immutable objects holding fixed-function GX settings in the byte form the
// device programs. Built like the resources (descriptor, Initialize in place, arena type), then
// recorded by the device (sampler, vertex program) or programmed at once (blend, depth-stencil,
// rasterizer, render target).

#include <cstdint>

#include "renderengine_base/Resources.h"

namespace renderengine {

// GX codes, stored as single bytes in the states.
enum Function : uint32_t {
    FUNCTION_NEVER, FUNCTION_LESS, FUNCTION_EQUAL, FUNCTION_LESSEQUAL, FUNCTION_GREATER, FUNCTION_NOTEQUAL,
    FUNCTION_GREATEREQUAL, FUNCTION_ALWAYS,
};
enum AlphaOperation : uint32_t { ALPHAOPERATION_ADD, ALPHAOPERATION_OR, ALPHAOPERATION_XOR, ALPHAOPERATION_XNOR };
enum Input : uint32_t {
    INPUT_ZERO = 0, INPUT_ONE = 1, INPUT_SRCCOLOR = 2, INPUT_INVSRCCOLOR = 3, INPUT_SRCALPHA = 4,
    INPUT_INVSRCALPHA = 5, INPUT_DESTALPHA = 6, INPUT_INVDESTALPHA = 7, INPUT_DESTCOLOR = 2, INPUT_INVDESTCOLOR = 3,
};
enum Logic : uint32_t {
    LOGIC_CLEAR, LOGIC_AND, LOGIC_REVAND, LOGIC_COPY, LOGIC_INVAND, LOGIC_NOOP, LOGIC_XOR, LOGIC_OR, LOGIC_NOR,
    LOGIC_EQUIV, LOGIC_INV, LOGIC_REVOR, LOGIC_INVCOPY, LOGIC_INVOR, LOGIC_NAND, LOGIC_SET,
};
// Passed to GXSetCullMode as they are: CULLMODE_BACK is the GX code that culls front faces.
enum CullMode : uint32_t { CULLMODE_NONE = 0, CULLMODE_BACK = 1, CULLMODE_FRONT = 2, CULLMODE_ALL = 3 };
enum FilterMode : uint32_t { FILTERMODE_NEAREST = 0, FILTERMODE_LINEAR = 1, FILTERMODE_NONE = 8 };
enum AddressingMode : uint32_t { ADDRESSINGMODE_CLAMP, ADDRESSINGMODE_WRAP, ADDRESSINGMODE_MIRROR };

// ---- SamplerState (0x200F1) ----

class SamplerState {
public:
    static constexpr uint32_t kTypeId = 0x200F1;
    struct Parameters {
        uint32_t addressU, addressV;
        uint32_t minFilter, magFilter, mipFilter;
        float minMipLevel, maxMipLevel, mipMapLodBias;
        uint8_t biasClamp, doEdgeLod;
        uint32_t maxAnisotropy;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(SamplerState), 4}; }
    static SamplerState* Initialize(const zt::Resource& r, const Parameters& p);
    static void Destruct(void*) {}

    be<float> m_minMipLevel;
    be<float> m_maxMipLevel;
    be<float> m_mipMapLodBias;
    uint8_t m_addressU, m_addressV;
    uint8_t m_minFilter;  // GX minification code 0-5
    uint8_t m_magFilter;
    uint8_t m_biasClamp, m_doEdgeLod, m_maxAnisotropy, m_enableMipMapping;
};
static_assert(sizeof(SamplerState) == 20);

// ---- BlendState (0x200F4) ----

class BlendState {
public:
    static constexpr uint32_t kTypeId = 0x200F4;
    enum Type : uint32_t { TYPE_NONE, TYPE_BLEND, TYPE_LOGIC, TYPE_SUBTRACT };
    struct Parameters {
        uint8_t m_alphaRef0 = 0, m_alphaRef1 = 0, m_pad[2] = {};
        uint32_t m_alphaFunction0 = FUNCTION_ALWAYS, m_alphaFunction1 = FUNCTION_ALWAYS;
        uint8_t m_alphaOperation = 0, m_alphaTestEnable = 1;
        uint32_t m_type = TYPE_BLEND, m_srcBlend = INPUT_SRCALPHA, m_dstBlend = INPUT_INVSRCALPHA;
        uint32_t m_logic = LOGIC_COPY;
        uint8_t m_colorUpdate = 1, m_alphaUpdate = 1;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(BlendState), 4}; }
    static BlendState* Initialize(const zt::Resource& r, const Parameters& p);
    static void Destruct(void*) {}

    uint8_t m_alphaFunction0, m_alphaFunction1, m_alphaOperation, m_alphaRef0, m_alphaRef1, m_alphaTestEnable;
    uint8_t m_type, m_srcFactor, m_dstFactor, m_logicOp, m_colorUpdate, m_alphaUpdate;
};
static_assert(sizeof(BlendState) == 12);

// ---- DepthStencilState (0x200F5) ----

class DepthStencilState {
public:
    static constexpr uint32_t kTypeId = 0x200F5;
    struct Parameters {
        uint32_t m_zFunc = FUNCTION_LESSEQUAL;
        uint8_t m_zEnable = 1, m_zWriteEnable = 1;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(DepthStencilState), 4}; }
    static DepthStencilState* Initialize(const zt::Resource& r, const Parameters& p);
    static void Destruct(void*) {}

    uint8_t m_zFunc, m_zEnable, m_zWriteEnable, m_pad;
};
static_assert(sizeof(DepthStencilState) == 4);

// ---- RasterizerState (0x200F6) ----

class RasterizerState {
public:
    static constexpr uint32_t kTypeId = 0x200F6;
    struct Parameters {
        uint32_t m_cullMode = CULLMODE_NONE;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(RasterizerState), 4}; }
    static RasterizerState* Initialize(const zt::Resource& r, const Parameters& p);
    static void Destruct(void*) {}

    be<uint32_t> m_cullMode;
};
static_assert(sizeof(RasterizerState) == 4);

// ---- RenderTargetState (0x200F3) ----

class RenderTargetState {
public:
    static constexpr uint32_t kTypeId = 0x200F3;
    static constexpr uint32_t kTargetColor = 0, kTargetDepthStencil = 2;
    struct Parameters {
        PixelBuffer* m_renderTarget = nullptr;
        PixelBuffer* m_depthStencil = nullptr;
        void SetTarget(uint32_t id, PixelBuffer* pb) { (id == kTargetDepthStencil ? m_depthStencil : m_renderTarget) = pb; }
        PixelBuffer* GetTarget(uint32_t id) const { return id == kTargetDepthStencil ? m_depthStencil : m_renderTarget; }
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(RenderTargetState), 4}; }
    static RenderTargetState* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const { return {m_renderTarget.get(), m_depthStencil.get()}; }
    static void Destruct(void*) {}

    ptr32<PixelBuffer> m_renderTarget;
    ptr32<PixelBuffer> m_depthStencil;
};
static_assert(sizeof(RenderTargetState) == 8);

// ---- VertexProgramState (0x200F7) ----

class VertexProgramState {
public:
    static constexpr uint32_t kTypeId = 0x200F7;
    struct Parameters {
        const ProgramBuffer* m_vertexProgram = nullptr;
        const VertexDescriptor* m_vertexDescriptor = nullptr;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(VertexProgramState), 4}; }
    static VertexProgramState* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const { return {m_programBuffer.get(), m_vertexDescriptor.get()}; }
    static void Destruct(void*) {}

    ptr32<const VertexDescriptor> m_vertexDescriptor;  // stored before the program
    ptr32<const ProgramBuffer> m_programBuffer;
};
static_assert(sizeof(VertexProgramState) == 8);

// ---- Viewport and scissor ----

struct ViewportParameters {
    float xOrigin = 0, yOrigin = 0, width = 0, height = 0, nearZ = 0, farZ = 1;
    ViewportParameters() = default;
    ViewportParameters(const PixelBuffer& pb, float nearZ, float farZ);
    void SetRectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void GetRectangleF(float* x, float* y, float* w, float* h) const;
};

struct ScissorRectParameters {
    uint32_t xOrigin = 0, yOrigin = 0, width = 0, height = 0;
    int32_t xOffset = 0, yOffset = 0;
    ScissorRectParameters() = default;
    explicit ScissorRectParameters(const PixelBuffer& pb);
    void SetRectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
};

// ---- StateHelper ----

class StateHelper {
public:
    enum : uint32_t { BLEND_NONE = 0, BLEND_ADDITIVE = 1, BLEND_ALPHA = 2, BLEND_INVDEST_ADD = 3, kNumBlendStates = 4 };
    // Builds the default states (once; they are never freed), then, when the device has started,
    // the default viewport and scissor from its back buffer. False when the device has not.
    static bool Initialize();
    static void ResizeDefaultScissorRectAndViewportParameters();

    static BlendState* m_blendStates[kNumBlendStates];
    static DepthStencilState* m_defaultDepthStencilState;
    static RasterizerState* m_defaultRasterizerState;
    static ViewportParameters m_defaultViewportParams;
    static ScissorRectParameters m_defaultScissorRectParams;
};

}  // namespace renderengine
