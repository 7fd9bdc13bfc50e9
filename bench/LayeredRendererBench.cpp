// The layered renderer's per-frame work on packets: handing out and sorting full blended layers
// (five of 100 packets and the blended sky's 50, as many as they hold), and the four-pass radix
// sort of one 100-packet layer against std::stable_sort on the same unsigned keys, as packets per
// millisecond; and a whole frame of 1,000 world packets spread over the twelve world layers
// (purge, create, sort, Render, and the wait for the processor), with no GX back end and with the
// rasteriser, as milliseconds and as the share of a 30 Hz frame's 33.3 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/os/OSCache.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "tools/arena/ArenaLoader.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "ztcore/ResourceAllocator.h"

namespace {

using namespace Vyk::Render::Deferred;
using Vyk::Render::GfxMan;

constexpr uint32_t kLayerPackets = 100;

struct KeyPacket {
    int32_t m_key;
};
class NoDrawLayer {
public:
    void Render(KeyPacket**, uint32_t) {}
};

std::vector<int32_t> Keys(uint32_t n) {
    std::mt19937 random(131);
    std::vector<int32_t> keys(n);
    for (int32_t& k : keys) k = int32_t(random());
    return keys;
}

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

// Packets per millisecond of wall time since `start`.
double PerMs(double packets, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    return ms.count() > 0 ? packets / ms.count() : 0.0;
}

void BM_FullSortedLayersHandOutAndSort(benchmark::State& state) {
    static DeferredMan renderer;
    if (!LayerMemory::InitBuffer(kLayerBufferBytes)) {
        state.SkipWithError("no packet buffer");
        return;
    }
    const std::vector<int32_t> keys = Keys(kLayerPackets);
    const char* const codes[] = {"dbld", "dlbl", "dslb", "delb"};
    uint64_t packets = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        LayerMemory::Reset();
        renderer.PurgePackets();
        Components p;
        for (const char* code : codes)
            for (uint32_t i = 0; i < kLayerPackets; ++i) {
                p.Create(renderer, code);
                if (p.k) p.k->m_key = keys[i];
            }
        for (uint32_t i = 0; i < kLayerPackets; ++i)
            if (VIPacket* vi = renderer.CreateVIPacket()) vi->m_key = keys[i];
        for (uint32_t i = 0; i < 50; ++i) {
            p.Create(renderer, "sbbl");
            if (p.k) p.k->m_key = keys[i];
        }
        renderer.Sort();
        benchmark::DoNotOptimize(renderer.m_SkyBlendedLayer.m_packets[0]);
        packets += 5 * kLayerPackets + 50;
    }
    state.counters["packets_per_ms"] = PerMs(double(packets), start);
    LayerMemory::UninitBuffer();
}
BENCHMARK(BM_FullSortedLayersHandOutAndSort);

// One full layer's slots, restored before every sort so each run sorts the same keys.
struct SortFixture {
    SortFixture() : keys(Keys(kLayerPackets)), packets(kLayerPackets) {
        for (uint32_t i = 0; i < kLayerPackets; ++i) packets[i].m_key = keys[i], slots[i] = &packets[i];
    }
    std::vector<int32_t> keys;
    std::vector<KeyPacket> packets;
    KeyPacket* slots[kLayerPackets];
};

void BM_RadixSortOfALayer(benchmark::State& state) {
    SortFixture f;
    Layer<NoDrawLayer, KeyPacket, kLayerPackets> layer;
    layer.m_iPacketCursor = kLayerPackets;
    uint64_t packets = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(layer.m_packets, f.slots, sizeof f.slots);
        layer.Sort();
        benchmark::DoNotOptimize(layer.m_packets[0]);
        packets += kLayerPackets;
    }
    state.counters["packets_per_ms"] = PerMs(double(packets), start);
}
BENCHMARK(BM_RadixSortOfALayer);

void BM_StableSortOfTheSameKeys(benchmark::State& state) {
    SortFixture f;
    KeyPacket* slots[kLayerPackets];
    uint64_t packets = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(slots, f.slots, sizeof f.slots);
        std::stable_sort(slots, slots + kLayerPackets, [](const KeyPacket* a, const KeyPacket* b) {
            return uint32_t(a->m_key) < uint32_t(b->m_key);
        });
        benchmark::DoNotOptimize(slots[0]);
        packets += kLayerPackets;
    }
    state.counters["packets_per_ms"] = PerMs(double(packets), start);
}
BENCHMARK(BM_StableSortOfTheSameKeys);

// ---- A frame of world packets ----

constexpr uint32_t kFramePackets = 1000;
constexpr double kFrameMs = 1000.0 / 30.0;

// The graphics manager over the given back end (null: commands are decoded and dropped), once
// per back end kind; the rasteriser lives as long as the process.
bool StartGraphics(platform::gx::IGpBackend* backend) {
    static bool platformUp = [] {
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(corvalo::tools::arena::ConsoleStorage());
        return corvalo::tools::arena::ConsoleStorage() != nullptr;
    }();
    if (!platformUp) return false;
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

void BM_FrameOfAThousandWorldPackets(benchmark::State& state) {
    static platform::gx::GpRasteriser raster;
    const bool rasterise = state.range(0) != 0;
    if (!StartGraphics(rasterise ? &raster : nullptr) || !LayerMemory::InitBuffer(kLayerBufferBytes)) {
        state.SkipWithError("no graphics manager or packet buffer");
        return;
    }
    FrameMesh mesh;
    if (!mesh.Make()) {
        state.SkipWithError("no mesh");
        return;
    }
    Vyk::Render::ViewCamera& cam = GfxMan->mCameras[Vyk::Render::CAMERAIDX_GAMEVIEWPORT1];
    cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixRadians(1.5707964f, 1.0f, 100.0f, 4.0f / 3.0f);
    static DeferredMan renderer;
    renderer.Init();
    // The twelve world layers, by the codes the world data names them with.
    const char* const codes[12] = {"diff", "dbld", "diat", "dilm", "dlbl", "dalm",
                                   "dslm", "dslb", "dasl", "delm", "delb", "ddsl"};
    const std::vector<int32_t> keys = Keys(kFramePackets);
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        LayerMemory::Reset();
        renderer.PurgePackets();
        for (uint32_t i = 0; i < kFramePackets; ++i) {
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
        GXDrawDone();
        ++frames;
    }
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    const double perFrame = frames ? ms.count() / double(frames) : 0.0;
    state.counters["frame_ms"] = perFrame;
    state.counters["share_of_30hz_frame"] = perFrame / kFrameMs;
    renderer.UnInit();
    LayerMemory::UninitBuffer();
}
BENCHMARK(BM_FrameOfAThousandWorldPackets)->Arg(0)->Arg(1)->ArgName("rasteriser")->Unit(benchmark::kMillisecond);

}  // namespace
