// The UI runtime's size-class pools against the host's malloc on the same trace of small
// allocate/free pairs, and the rate at which the runtime makes and releases integer values (one
// per arithmetic result in the interpreter).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "dizov/cCHeap.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"

namespace {

constexpr uint32_t kHeapSize = 16u << 20;
constexpr int kLive = 1024;
constexpr int kOps = 100000;

struct Op {
    uint32_t size;
    uint32_t slot;
};

// Mostly the small sizes of values, string buffers and tables; a few blocks past the classes.
const std::vector<Op>& Trace() {
    static const std::vector<Op> ops = [] {
        std::mt19937 rng(11);
        std::vector<Op> v;
        for (int i = 0; i < kOps; ++i) {
            const uint32_t r = rng() % 100;
            const uint32_t size = r < 70 ? 4 + rng() % 60 : r < 98 ? 64 + rng() % 192 : 257 + rng() % 700;
            v.push_back({size, uint32_t(rng() % kLive)});
        }
        return v;
    }();
    return ops;
}

dizov::cCHeap& Heap() {
    static dizov::cCHeap* heap = new dizov::cCHeap("ovo bench", OSAllocFromMEM2ArenaLo(kHeapSize, 4096), kHeapSize);
    return *heap;
}

void* HostAllocate(uint32_t size) { return Heap().MallocAligned(size, 8, 0, 0, dizov::MemCategoryID(0)); }
void HostRelease(void* p) { Heap().Free(p); }
void HostReleaseSize(void* p, uint32_t) { Heap().Free(p); }

void InstallHost() {
    gOvoFuncs.pfnMemAlloc = HostAllocate;
    gOvoFuncs.pfnMemAllocPerm = HostAllocate;
    gOvoFuncs.pfnMemFree = HostRelease;
    gOvoFuncs.pfnMemFreeSize = HostReleaseSize;
}

template <typename Alloc, typename Free> double Replay(Alloc alloc, Free release) {
    struct Slot {
        void* p;
        uint32_t size;
    };
    std::vector<Slot> slots(kLive, Slot{nullptr, 0});
    const auto start = std::chrono::steady_clock::now();
    for (const Op& op : Trace()) {
        Slot& s = slots[op.slot];
        if (s.p) release(s.p, s.size);
        s = {alloc(op.size), op.size};
        benchmark::DoNotOptimize(s.p);
    }
    for (Slot& s : slots)
        if (s.p) release(s.p, s.size);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunPool() {
    InstallHost();
    ZADUD_PoolManager* pool = new ZADUD_PoolManager(0x40000, 0x10000, 4, 256, 0, false, 0, true);
    const double t = Replay([pool](uint32_t n) { return pool->Allocate(n); },
                            [pool](void* p, uint32_t n) { pool->Deallocate(p, n); });
    delete pool;
    return t;
}

double RunMalloc() {
    return Replay([](uint32_t n) { return std::malloc(n); }, [](void* p, uint32_t) { std::free(p); });
}

void BM_OvoPoolPairs(benchmark::State& state) {
    for (auto _ : state) RunPool();
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BM_OvoPoolPairs)->Unit(benchmark::kMillisecond);

void BM_HostMallocPairs(benchmark::State& state) {
    for (auto _ : state) RunMalloc();
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BM_HostMallocPairs)->Unit(benchmark::kMillisecond);

// Both on the same trace, alternately; the counter is malloc time over pool time (above 1: the
// pools are faster).
void BM_PoolSpeedOverMalloc(benchmark::State& state) {
    double pool = 0, host = 0;
    for (auto _ : state) {
        pool += RunPool();
        host += RunMalloc();
    }
    state.counters["malloc_over_pool"] = pool > 0 ? host / pool : 0;
    state.counters["pool_pairs_per_s"] = pool > 0 ? double(kOps) * double(state.iterations()) / pool : 0;
    state.counters["malloc_pairs_per_s"] = host > 0 ? double(kOps) * double(state.iterations()) / host : 0;
}
BENCHMARK(BM_PoolSpeedOverMalloc)->Unit(benchmark::kMillisecond);

// An update's worth of integer results: made with no holder, parked in the release vector, and
// recycled when the vector is emptied at the end of the update.
void BM_OvoIntegersMadeAndReleased(benchmark::State& state) {
    InstallHost();
    if (!OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000) || !OvoReleaseVectorInitialize(256) ||
        !StringPool::Initialize(64) || !OvoValueInitialize()) {
        state.SkipWithError("the runtime could not start");
        return;
    }
    constexpr int kPerUpdate = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kPerUpdate; ++i) benchmark::DoNotOptimize(OvoInteger::Create(i));
        OvoReleaseDeferredValues();
    }
    state.SetItemsProcessed(state.iterations() * kPerUpdate);
    OvoValueShutdown(1);
    OvoValueShutdownRemaining();
    StringPool::Teardown();
    OvoReleaseVectorShutdown();
    OvoAllocatorShutdown();
}
BENCHMARK(BM_OvoIntegersMadeAndReleased);

}  // namespace
