// World data fix-up: an arena of 4,000 placed instances (each naming a model, with four texts)
// and 4,000 way points in 400 groups, loaded again and again into one block: the checking walk,
// then the converting one. Reported as object megabytes and converted fields per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "didarez/Didarez.h"
#include "platform/os/OSMemory.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "ztarena_base/Arena.h"

namespace {

using namespace corvalo::tools::worlddata;
using namespace zt::core::arena;

constexpr uint32_t kInstances = 4000, kGroups = 400, kPointsPerGroup = 10;

struct Fixture {
    std::vector<uint8_t> file;
    uint64_t objectBytes = 0;
    uint64_t fields = 0;  // references and texts converted per load
    uint8_t* block = nullptr;
    Fixture() {
        if (!ztArenaIsOpen()) ztArenaOpen(OSAllocFromMEM2ArenaLo(0x4000, 32), 0x4000, GetDefaultArenaMap());
        didarez::RegisterArenaTypes();
        WorldDataWriter w(0x7100);
        const uint32_t model = w.AddModel({});
        std::vector<InstanceRecord> instances(kInstances);
        for (uint32_t i = 0; i < kInstances; ++i)
            instances[i] = {i, i, model, kNoId, kNoId, "instance" + std::to_string(i), "", "prop", "street"};
        w.AddInstances(didarez::kAssetType_Instance_Prop, instances);
        WayPointRecord points;
        for (uint32_t g = 0; g < kGroups; ++g) {
            points.groups.push_back({g, int32_t(g * kPointsPerGroup), kPointsPerGroup, "group", ""});
            for (uint32_t p = 0; p < kPointsPerGroup; ++p) points.points.push_back({p, int32_t(g), "point", ""});
        }
        w.AddWayPoints(points);
        corvalo::tools::arena::ArenaWriter::Layout layout;
        file = w.Write(&layout);
        objectBytes = file.size() - layout.objectOffsets[0];
        fields = 2 + kInstances * 5 + 3 + kGroups * 2 + kGroups * kPointsPerGroup * 2;
        block = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(uint32_t(file.size()) + 64, 32));
    }
};

void BM_WorldDataFixup(benchmark::State& state) {
    static Fixture f;
    int64_t loads = 0, refused = 0;
    for (auto _ : state) {
        std::memcpy(f.block, f.file.data(), f.file.size());
        auto* arena = reinterpret_cast<Arena*>(f.block);
        arena->m_arenaGroup = 0u;
        ArenaIterator it;
        int ok = 0;
        Arena::FixupStart(arena, &it, zt::Resource(f.block), &ok);
        while (Arena::FixupNext(&it)) {
        }
        refused += ok ? 0 : 1;
        ++loads;
        benchmark::DoNotOptimize(arena);
    }
    state.counters["object_MB_per_s"] =
        benchmark::Counter(double(f.objectBytes) * double(loads) / 1e6, benchmark::Counter::kIsRate);
    state.counters["fields_per_us"] = benchmark::Counter(double(f.fields) * double(loads) / 1e6, benchmark::Counter::kIsRate);
    state.counters["refused"] = double(refused);
}
BENCHMARK(BM_WorldDataFixup)->Unit(benchmark::kMicrosecond);

}  // namespace
