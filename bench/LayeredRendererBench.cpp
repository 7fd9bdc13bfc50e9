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

#include "bench/WorldFrame.h"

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

using worldframe::Components;

// Packets per millisecond of wall time since `start`.
double PerMs(double packets, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    return ms.count() > 0 ? packets / ms.count() : 0.0;
}

void BM_FullSortedLayersHandOutAndSort(benchmark::State& state) {
    worldframe::TakeConsoleStorage();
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
    worldframe::TakeConsoleStorage();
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
    worldframe::TakeConsoleStorage();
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

constexpr uint32_t kFramePackets = worldframe::kPackets;
constexpr double kFrameMs = 1000.0 / 30.0;

void BM_FrameOfAThousandWorldPackets(benchmark::State& state) {
    static platform::gx::GpRasteriser raster;
    const bool rasterise = state.range(0) != 0;
    if (!worldframe::StartGraphics(rasterise ? &raster : nullptr) || !LayerMemory::InitBuffer(kLayerBufferBytes)) {
        state.SkipWithError("no graphics manager or packet buffer");
        return;
    }
    worldframe::FrameMesh mesh;
    if (!mesh.Make()) {
        state.SkipWithError("no mesh");
        return;
    }
    Vyk::Render::ViewCamera& cam = GfxMan->mCameras[Vyk::Render::CAMERAIDX_GAMEVIEWPORT1];
    cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixRadians(1.5707964f, 1.0f, 100.0f, 4.0f / 3.0f);
    static DeferredMan renderer;
    renderer.Init();
    const std::vector<int32_t> keys = Keys(kFramePackets);
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        worldframe::Draw(renderer, mesh, keys);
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
