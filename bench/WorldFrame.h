#pragma once
// A frame of 1,000 world packets spread over the twelve world layers, as the layered renderer's
// bench draws it: shared by that bench and the GX frame bench, so both time the same frame.

#include <cstdint>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/os/OSCache.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "tools/arena/ArenaLoader.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "ztcore/ResourceAllocator.h"

namespace worldframe {

using namespace Vyk::Render::Deferred;
using Vyk::Render::GfxMan;

constexpr uint32_t kPackets = 1000;

// The eight component pointers of one world packet.
struct Components {
    void Create(DeferredMan& renderer, const char* code) { renderer.CreatePacketComponents(code, c, d, l, s, k, r, t, h); }
    CommonPacketComponent* c = nullptr;
    DiffusePacketComponent* d = nullptr;
    LightMapPacketComponent* l = nullptr;
    SpecularPacketComponent* s = nullptr;
    SortingPacketComponent* k = nullptr;
    ReflectionPacketComponent* r = nullptr;
    DetailPacketComponent* t = nullptr;
    ShadowPacketComponent* h = nullptr;
};

// The graphics manager over the given back end (null: commands are decoded and dropped), once
// per back end kind; the rasteriser lives as long as the process.
// The console storage as the render allocators' default. Taken before anything else of a bench
// binary allocates (its memory categories take what the storage needs), so every benchmark of a
// binary that draws a frame calls it first, whichever runs first.
inline bool TakeConsoleStorage() {
    static bool platformUp = [] {
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(corvalo::tools::arena::ConsoleStorage());
        return corvalo::tools::arena::ConsoleStorage() != nullptr;
    }();
    return platformUp;
}

inline bool StartGraphics(platform::gx::IGpBackend* backend) {
    if (!TakeConsoleStorage()) return false;
    if (GfxMan) {
        GfxMan->Purge();
        Vyk::RenderUtil::DeInitRenderUtil();
    }
    platform::gx::SetBackend(backend);
    VIInit();
    Vyk::RenderUtil::InitRenderUtil();
    Vyk::Render::tGraphicsManParameters params;
    params.missingTextureName = "missingtexture.Texture";
    return Vyk::RenderUtil::s_pTexture && Vyk::Render::GraphicsManCreate(params) && GfxMan->Init();
}

// One small quad, position and two coordinate sets, in front of the game camera.
struct FrameMesh {
    bool Make() {
        using namespace renderengine;
        VertexDescriptor::Parameters dp;
        const uint32_t types[3] = {ELEMENTTYPE_POS, ELEMENTTYPE_TEX0, ELEMENTTYPE_TEX0 + 1};
        const uint32_t formats[3] = {VERTEXFORMAT_FLOAT3, VERTEXFORMAT_FLOAT2, VERTEXFORMAT_FLOAT2};
        for (int i = 0; i < 3; ++i) dp.elements[i].type = types[i], dp.elements[i].format = formats[i];
        descriptor = VertexDescriptor::Initialize(AllocateRenderResource(VertexDescriptor::GetResourceDescriptor(dp)), dp);
        VertexBuffer::Parameters vp;
        vp.bufferSize = 4 * 28;
        vb = VertexBuffer::Initialize(AllocateRenderResource(VertexBuffer::GetResourceDescriptor(vp)), vp);
        if (!descriptor || !vb) return false;
        const float quad[4][7] = {{-1, -1, -8, 0, 0, 0, 0}, {1, -1, -8, 1, 0, 1, 0}, {1, 1, -8, 1, 1, 1, 1},
                                  {-1, 1, -8, 0, 1, 0, 1}};
        auto* out = reinterpret_cast<zt::core::be<float>*>(vb->Data());
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 7; ++k) out[v * 7 + k] = quad[v][k];
        DCFlushRange(vb->Data(), 4 * 28);
        draw.m_startVertex = 0, draw.m_vertexCount = 4, draw.m_primitiveType = PRIMITIVETYPE_QUADS;
        return true;
    }
    renderengine::VertexDescriptor* descriptor = nullptr;
    renderengine::VertexBuffer* vb = nullptr;
    renderengine::DrawParameters draw;
};

// One frame: the packets made, sorted and rendered (the processor may still be drawing).
inline void Draw(DeferredMan& renderer, FrameMesh& mesh, const std::vector<int32_t>& keys) {
    // The twelve world layers, by the codes the world data names them with.
    const char* const codes[12] = {"diff", "dbld", "diat", "dilm", "dlbl", "dalm",
                                   "dslm", "dslb", "dasl", "delm", "delb", "ddsl"};
    LayerMemory::Reset();
    renderer.PurgePackets();
    for (uint32_t i = 0; i < keys.size(); ++i) {
        Components p;
        p.Create(renderer, codes[i % 12]);
        if (!p.c) continue;
        p.c->m_pVB = mesh.vb, p.c->m_pIB = nullptr, p.c->m_pVertexDescriptor = mesh.descriptor;
        p.c->m_bIsIndexed = false, p.c->m_DrawParams.m_pDrawParameters = &mesh.draw;
        if (p.l) p.l->m_uiIllumChannel = i % 3;
        if (p.s) p.s->m_SpecPower = 32.0f;
        if (p.k) p.k->m_key = keys[i];
        if (p.t) p.t->m_DetailTiling = 4.0f;
        if (p.h) p.h->m_bIsShadowReceiver = (i & 1) != 0;
    }
    renderer.Sort();
    renderer.Render(true);
}

}  // namespace worldframe
