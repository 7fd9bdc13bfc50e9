// The cost of the platform's thread hand-offs, which every frame of the main loop pays
// (timer thread to main thread, main thread to load thread).

#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/os/OS.h"

namespace {

struct PingPong {
    OSSemaphore ping, pong;
    std::atomic<bool> stop{false};
};

void* Ponger(void* p) {
    auto* pp = static_cast<PingPong*>(p);
    for (;;) {
        OSWaitSemaphore(&pp->ping);
        if (pp->stop) return nullptr;
        OSSignalSemaphore(&pp->pong);
    }
}

void BM_SemaphoreRoundTrip(benchmark::State& state) {
    PingPong pp;
    OSInitSemaphore(&pp.ping, 0);
    OSInitSemaphore(&pp.pong, 0);
    OSThread t;
    OSCreateThread(&t, Ponger, &pp, nullptr, 16384, 16, 0);
    OSResumeThread(&t);
    for (auto _ : state) {
        OSSignalSemaphore(&pp.ping);
        OSWaitSemaphore(&pp.pong);
    }
    pp.stop = true;
    OSSignalSemaphore(&pp.ping);
    OSJoinThread(&t, nullptr);
}
BENCHMARK(BM_SemaphoreRoundTrip);

void BM_InterruptSection(benchmark::State& state) {
    int counter = 0;
    for (auto _ : state) {
        bool enabled = OSDisableInterrupts();
        benchmark::DoNotOptimize(++counter);
        OSRestoreInterrupts(enabled);
    }
}
BENCHMARK(BM_InterruptSection);

void BM_VirtualTimeRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OSGetTime());
}
BENCHMARK(BM_VirtualTimeRead);

}  // namespace
