// Allocation and free throughput of a game heap against the host's malloc on the same mix of
// sizes, lifetimes and placements.

#include <benchmark/benchmark.h>

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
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

// Runs the trace over `live` slots (the trace's slot numbers taken modulo `live`).
template <typename Alloc, typename Free>
void Replay(Alloc alloc, Free release, uint32_t live) {
    std::vector<void*> slots(live, nullptr);
    for (const Op& op : Trace()) {
        void*& slot = slots[op.slot % live];
        if (slot) release(slot);
        slot = alloc(op);
        benchmark::DoNotOptimize(slot);
    }
    for (void* p : slots)
        if (p) release(p);
}

template <typename Alloc, typename Free>
double RunTrace(Alloc alloc, Free release) {
    auto start = std::chrono::steady_clock::now();
    Replay(alloc, release, kLive);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same trace on kThreads threads at once, each with a share of the live blocks, so the heap
// holds about as much as in the single-threaded run. The threads live for the whole benchmark, as
// a game's threads do (the host's malloc pays much more for threads it has not seen). Wall time
// from the common start to the last thread's end.
constexpr int kThreads = 4;

class Workers {
public:
    Workers() {
        for (int i = 0; i < kThreads; ++i)
            mThreads.emplace_back([this] {
                for (;;) {
                    mStart.arrive_and_wait();
                    if (!mJob) return;
                    Replay(mJob->alloc, mJob->release, kLive / kThreads);
                    mEnd.arrive_and_wait();
                }
            });
    }
    ~Workers() {
        mJob = nullptr;
        mStart.arrive_and_wait();
        for (auto& t : mThreads) t.join();
    }
    double Run(void* (*alloc)(const Op&), void (*release)(void*)) {
        Job job{alloc, release};
        mJob = &job;
        auto start = std::chrono::steady_clock::now();
        mStart.arrive_and_wait();
        mEnd.arrive_and_wait();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    struct Job {
        void* (*alloc)(const Op&);
        void (*release)(void*);
    };
    Job* mJob = nullptr;
    std::barrier<> mStart{kThreads + 1};
    std::barrier<> mEnd{kThreads + 1};
    std::vector<std::thread> mThreads;
};

void* HeapAlloc(const Op& op) { return Heap().MallocAligned(op.size, 8, 0, op.perm ? 1 : 0, dizov::MemCategoryID(0)); }
void HeapFree(void* p) { Heap().Free(p); }
void* HostAlloc(const Op& op) { return std::malloc(op.size); }
void HostFree(void* p) { std::free(p); }

double RunHeap() { return RunTrace(HeapAlloc, HeapFree); }
double RunMalloc() { return RunTrace(HostAlloc, HostFree); }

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

// The threaded mix, alternately; every thread shares the one heap (and its lock), as the game's
// threads do, while the host's malloc gives each thread an arena of its own.
void BM_HeapOverMallocRatioThreaded(benchmark::State& state) {
    Workers workers;
    double heap = 0, host = 0;
    for (auto _ : state) {
        heap += workers.Run(HeapAlloc, HeapFree);
        host += workers.Run(HostAlloc, HostFree);
    }
    state.counters["mt_heap_over_malloc"] = host > 0 ? heap / host : 0;
    state.counters["mt_heap_ms"] = heap * 1e3 / double(state.iterations());
    state.counters["mt_malloc_ms"] = host * 1e3 / double(state.iterations());
}
BENCHMARK(BM_HeapOverMallocRatioThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
