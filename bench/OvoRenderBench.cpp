// The UI drawing walk and its replay: an assembled movie of 200 clips of 10 shapes each (2,000
// shapes) is walked into the render list and replayed through a host whose drawing does
// nothing, once per iteration. Printed: render elements per millisecond, the share of a 16.7 ms
// frame one walk and replay take, and pool allocations per steady frame (target 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRenderList.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoRuntime.h"
#include "ovo/ZADUD_PoolManager.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace {

using corvalo::tools::ovo::OvoRecordingHost;

constexpr int kClips = 200;
constexpr int kShapesPerClip = 10;
uint64_t sDrawn = 0;

void NullDraw(uint32_t, const OvoRenderInfo&) { ++sDrawn; }

std::string Source() {
    std::string s = "movie bench version 7 frametime 33 stage 1280 720\n"
                    "shape box\n  bounds 0 0 10 10\n  solid 1 0 0 1\n    vertex 0 0\n    vertex 10 0\n    vertex 10 10\n"
                    "  end\nend\nsprite row\n  frame\n";
    for (int i = 0; i < kShapesPerClip; ++i)
        s += "    place depth " + std::to_string(i + 1) + " char box matrix 1 0 0 1 " + std::to_string(12 * i) + " 0\n";
    s += "  end\nend\nframe\n";
    for (int c = 0; c < kClips; ++c)
        s += "  place depth " + std::to_string(c + 1) + " char row matrix 0.5 0 0 0.5 " + std::to_string(c % 20 * 60) +
             " " + std::to_string(c / 20 * 12) + " cxform 0xC0FFFFFF 0\n";
    return s + "end\n";
}

uint32_t PoolAllocations() { return gpNonGCPoolManager->GetAllocationCount() + gpGCPoolManager->GetAllocationCount(); }

void BM_WalkAndReplay(benchmark::State& state) {
    OvoRecordingHost host;
    host.Install();
    OvoRecordingHost::InstallMemory();
    corvalo::tools::ovo::OvoFiles files;
    corvalo::tools::ovo::BuildError error;
    if (!corvalo::tools::ovo::OvoAssembler::Build(Source(), files, error)) return state.SkipWithError("no movie");
    host.Provide("bench", files.ovo, files.constants);
    if (!OvoAllocatorInitialize(0x40000, 0x10000, 0x40000, 0x10000) || !OvoUpdateInitialize(nullptr, true) ||
        !OvoRenderInitialize())
        return state.SkipWithError("no runtime");
    gOvoOptFlags |= kOvoOptClipStack;
    OvoLoadAnimation("bench", "_level0");
    for (int i = 0; i < 10 && !OvoAnimationInstOf(OvoFindLevel(0) ? OvoFindLevel(0)->mpCharacterInst : nullptr); ++i) {
        OvoUpdate(33, OvoAnimLevel_ALL);
        host.Tick();
    }
    if (!OvoFindLevel(0) || !OvoAnimationInstOf(OvoFindLevel(0)->mpCharacterInst)) return state.SkipWithError("no movie shown");
    gOvoFuncs.pfnDrawRenderingUnit = NullDraw;
    host.log.clear();
    // Warm-up: the three buffers reach their size.
    for (int i = 0; i < 6; ++i) {
        OvoUpdate(0, OvoAnimLevel_ALL);
        OvoRender(0, OvoAnimLevel_ALL);
    }
    const uint32_t before = PoolAllocations();
    sDrawn = 0;
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        OvoUpdate(0, OvoAnimLevel_ALL);
        OvoRender(0, OvoAnimLevel_ALL);
        ++frames;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = frames ? ms / double(frames) : 0.0;
    const double allocations = frames ? double(PoolAllocations() - before) / double(frames) : 0.0;
    const OvoRenderListSet* set = OvoRenderList::GetSet();
    const uint32_t elements = set ? set->mLists[set->muComplete % 3].muSize : 0;
    state.counters["elements"] = double(elements);
    state.counters["drawn_per_frame"] = frames ? double(sDrawn) / double(frames) : 0.0;
    state.counters["elements_per_ms"] = perFrame > 0 ? double(elements) / perFrame : 0.0;
    state.counters["frame_share_pct"] = 100.0 * perFrame / 16.7;
    state.counters["pool_allocs_per_frame"] = allocations;
    std::printf("ovo render: %u elements a frame, %.0f elements/ms, %.2f%% of a 16.7 ms frame, %.2f pool allocations a steady frame\n",
                elements, perFrame > 0 ? double(elements) / perFrame : 0.0, 100.0 * perFrame / 16.7, allocations);
    host.DropPending();
    OvoUpdateShutdown(0);
    OvoRenderShutdown();
    OvoAllocatorShutdown();
}
BENCHMARK(BM_WalkAndReplay)->Unit(benchmark::kMillisecond);

}  // namespace
