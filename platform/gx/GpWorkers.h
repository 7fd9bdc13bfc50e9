#pragma once
// Host threads that shade frame-buffer bands and run display copies for the processor. They are
// plain host threads, not console threads: the processor waits for them in a host wait, so the
// virtual clock sees the processor running the whole time, as when it drew alone.

#include <cstdint>

namespace platform::gx {

// Threads that draw and copy, the processor's own included: 1 draws inline; 0 (or unset) takes
// CORVALO_GX_THREADS from the environment, else min(8, host cores). Takes effect at the next job;
// call it while the processor is idle.
void SetRasterThreads(uint32_t threads);
uint32_t RasterThreads();

}  // namespace platform::gx

namespace platform::gx::detail {

// One job at a time: fn(ctx, i) for every i below count, each index run once, by a worker or by
// the thread that started the job. Started and finished by one thread at a time (the processor,
// or the owner of a rasteriser drawing on its own thread).
// Spins for a short while (tens of microseconds) until ready() holds, and says whether it did.
// The workers' hand-overs come that close together within a frame: waiting a little in the
// processor's pause beats a sleep and a wake-up through the kernel for each. Only where every
// drawing thread has a core of its own; on a host with fewer cores a spinner would hold back the
// very thread it waits for, so there it returns at once.
bool SpinUntil(bool (*ready)(const void*), const void* ctx);
template <typename Ready>
bool SpinUntil(const Ready& ready) {
    return SpinUntil([](const void* c) { return (*static_cast<const Ready*>(c))(); }, &ready);
}

class Workers {
public:
    using Task = void (*)(void* ctx, int index);

    static Workers& Instance();  // never destroyed: the detached processor may use it at exit

    // Hands the job to the workers and returns at once; the caller's floating-point environment
    // (rounding, flush-to-zero) goes with it. Finishes the previous job first. A job whose indices
    // run until told to end (a standing job) gives `stop`: Finish calls stop(ctx, 0) first.
    void Start(int count, Task fn, void* ctx, Task stop = nullptr);
    // Takes indices of the started job until none is left, then waits until every index is done.
    void Finish();
    void Run(int count, Task fn, void* ctx) {
        Start(count, fn, ctx);
        Finish();
    }
    // Waits until no job is in flight, from any thread (does not take part).
    void WaitIdle();
    uint32_t Threads();  // the count the next job runs on

private:
    Workers() = default;
    struct Impl;
    Impl* mImpl = nullptr;
    Impl& Get();
};

}  // namespace platform::gx::detail
