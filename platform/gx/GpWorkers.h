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
// The workers' hand-overs often come that close together within a frame: waiting a little in the
// processor's pause beats a sleep and a wake-up through the kernel for each. Each thread learns
// how long its own waits last: a spin that a sleep had to follow halves the next spin of that
// thread unless the sleep itself was short (a longer spin would have caught it), and a caught
// wait keeps the next spin at least twice as long as that wait took; so a thread whose waits outlast the spin
// (the workers while the processor sets up a draw or the game steps, or every thread on a host
// whose cores are taken) stops spinning at all and pays only the sleep. No spin where the drawing
// threads do not leave a core for the rest of the program (the game's step and the interrupts):
// there a spinner would hold back the very thread it waits for, so it returns at once.
// Only the timing changes, never what a thread sees.
bool SpinUntil(bool (*ready)(const void*), const void* ctx);
template <typename Ready>
bool SpinUntil(const Ready& ready) {
    return SpinUntil([](const void* c) { return (*static_cast<const Ready*>(c))(); }, &ready);
}
// Called by a thread as it wakes from the sleep that followed a SpinUntil of false, so that the
// next spin knows how long that wait took.
void WokeAfterSpin();
// The longest spin a thread may have now, in microseconds (0: it sleeps at once). For tests.
uint32_t SpinBudgetMicroseconds();

class Workers {
public:
    using Task = void (*)(void* ctx, int index);

    static Workers& Instance();  // never destroyed: the detached processor may use it at exit

    // Hands the job to the workers and returns at once; the caller's floating-point environment
    // (rounding, flush-to-zero) goes with it. Finishes the previous job first. A job whose indices
    // run until told to end (a standing job) gives `stop`: Finish calls stop(ctx, 0) first. A
    // standing job that gives `poke` as well keeps running through Run: its indices call Help()
    // whenever they are idle, and poke(ctx, 0) tells them to look again (it must wake those that
    // sleep), so the job Run hands out is taken by the workers already in the standing job.
    void Start(int count, Task fn, void* ctx, Task stop = nullptr, Task poke = nullptr);
    // Takes indices of the started job until none is left, then waits until every index is done.
    void Finish();
    // Start and Finish of a job, or, beside a standing job that can be poked, the job handed to
    // that job's workers through Help; either way every index is done when it returns.
    void Run(int count, Task fn, void* ctx);
    // For a standing job's index: runs indices of the job Run hands out beside it, if any; true
    // when it ran some.
    bool Help();
    // Waits until no job is in flight, from any thread (does not take part); a standing job is in
    // flight until something ends it.
    void WaitIdle();
    uint32_t Threads();  // the count the next job runs on

private:
    Workers() = default;
    struct Impl;
    Impl* mImpl = nullptr;
    Impl& Get();
};

}  // namespace platform::gx::detail
