// Allocation and free throughput of a game heap against the host's malloc on the same mix of
// sizes, lifetimes and placements.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "dizov/cCHeap.h"
#include "platform/os/OSMemory.h"

namespace {

constexpr uint32_t kHeapSize = 32u << 20;
constexpr int kLive = 2000;
constexpr int kOps = 20000;

struct Op {
    uint32_t size;
    uint32_t slot;
    bool perm;
};

// One fixed trace: each op frees what its slot holds and allocates a new block there.
const std::vector<Op>& Trace() {
    static const std::vector<Op> ops = [] {
        std::mt19937 rng(7);
        std::vector<Op> v;
        for (int i = 0; i < kOps; ++i) {
            uint32_t r = rng() % 100;
            uint32_t size = r < 60 ? 8 + rng() % 120 : r < 90 ? 128 + rng() % 2000 : 2048 + rng() % 30000;
            v.push_back({size, uint32_t(rng() % kLive), rng() % 4 == 0});
        }
        return v;
    }();
    return ops;
}

dizov::cCHeap& Heap() {
    static dizov::cCHeap* heap = new dizov::cCHeap("bench", OSAllocFromMEM2ArenaLo(kHeapSize, 4096), kHeapSize);
    return *heap;
}

template <typename Alloc, typename Free>
double RunTrace(Alloc alloc, Free release) {
    std::vector<void*> slots(kLive, nullptr);
    auto start = std::chrono::steady_clock::now();
    for (const Op& op : Trace()) {
        if (slots[op.slot]) release(slots[op.slot]);
        slots[op.slot] = alloc(op);
        benchmark::DoNotOptimize(slots[op.slot]);
    }
    for (void* p : slots)
        if (p) release(p);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunHeap() {
    dizov::cCHeap& heap = Heap();
    return RunTrace([&](const Op& op) { return heap.MallocAligned(op.size, 8, 0, op.perm ? 1 : 0, dizov::MemCategoryID(0)); },
                    [&](void* p) { heap.Free(p); });
}

double RunMalloc() {
    return RunTrace([](const Op& op) { return std::malloc(op.size); }, [](void* p) { std::free(p); });
}

void BM_HeapMix(benchmark::State& state) {
    for (auto _ : state) RunHeap();
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BM_HeapMix)->Unit(benchmark::kMillisecond);

void BM_HostMallocMix(benchmark::State& state) {
    for (auto _ : state) RunMalloc();
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BM_HostMallocMix)->Unit(benchmark::kMillisecond);

// Both on the same trace, alternately; the counter is heap time over malloc time.
void BM_HeapOverMallocRatio(benchmark::State& state) {
    double heap = 0, host = 0;
    for (auto _ : state) {
        heap += RunHeap();
        host += RunMalloc();
    }
    state.counters["heap_over_malloc"] = host > 0 ? heap / host : 0;
}
BENCHMARK(BM_HeapOverMallocRatio)->Unit(benchmark::kMillisecond);

}  // namespace
