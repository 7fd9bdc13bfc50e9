#include "platform/gx/GpWorkers.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <immintrin.h>
#include <sched.h>

namespace platform::gx {

namespace {

std::atomic<uint32_t> gRequested{0};

// The cores this process may run on (a `taskset` narrows them), not all the host has.
uint32_t HostCores() {
    static const uint32_t cores = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return uint32_t(CPU_COUNT(&set));
        return std::max(std::thread::hardware_concurrency(), 1u);
    }();
    return cores;
}

uint32_t DefaultThreads() {
    if (const char* env = std::getenv("CORVALO_GX_THREADS")) {
        char* end = nullptr;
        unsigned long n = std::strtoul(env, &end, 10);
        if (end != env && *end == 0 && n >= 1 && n <= 64) return uint32_t(n);
    }
    return std::clamp(HostCores(), 1u, 8u);
}

}  // namespace

void SetRasterThreads(uint32_t threads) { gRequested.store(std::min(threads, 64u)); }

uint32_t RasterThreads() {
    uint32_t n = gRequested.load();
    return n ? n : DefaultThreads();
}

}  // namespace platform::gx

namespace platform::gx::detail {

namespace {

constexpr uint32_t kMaxSpinUs = 50;

// What a thread has learnt of its own waits (see SpinUntil).
struct SpinState {
    uint32_t budgetUs = kMaxSpinUs;
    bool sleeping = false;  // a spin failed and its sleep has not been reported yet
    std::chrono::steady_clock::time_point since;
};
thread_local SpinState tSpin;

// The drawing threads leave a core for the game's step and the interrupts.
bool SpinPays() { return RasterThreads() < HostCores(); }

}  // namespace

bool SpinUntil(bool (*ready)(const void*), const void* ctx) {
    if (ready(ctx)) return true;
    if (!SpinPays()) return false;
    SpinState& s = tSpin;
    s.since = std::chrono::steady_clock::now();
    s.sleeping = true;
    if (s.budgetUs == 0) return false;
    const auto until = s.since + std::chrono::microseconds(s.budgetUs);
    for (uint32_t k = 1;; ++k) {
        _mm_pause();
        if (ready(ctx)) break;
        if ((k & 31) == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
    s.sleeping = false;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - s.since);
    s.budgetUs = std::clamp<uint32_t>(uint32_t(2 * took.count()), s.budgetUs, kMaxSpinUs);
    return true;
}

void WokeAfterSpin() {
    SpinState& s = tSpin;
    if (!s.sleeping) return;
    s.sleeping = false;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - s.since);
    if (uint64_t(took.count()) <= kMaxSpinUs) {
        s.budgetUs = std::clamp<uint32_t>(uint32_t(took.count() * 3 / 2 + 1), 1, kMaxSpinUs);
    } else {
        s.budgetUs /= 2;
    }
}

uint32_t SpinBudgetMicroseconds() { return SpinPays() ? tSpin.budgetUs : 0; }

struct Workers::Impl {
    std::mutex lock;
    std::condition_variable wake;  // workers: a new job
    std::condition_variable done;  // the starter and WaitIdle: the job is over
    uint32_t spawned = 0;          // worker threads started so far; they live as long as the process
    // The job, under `lock`; its indices are handed out through `next`.
    uint64_t generation = 0;
    std::atomic<uint64_t> posted{0};  // `generation`, for workers that spin before they sleep
    bool active = false;
    uint32_t helpers = 0;          // workers that may join this job
    Task fn = nullptr, stop = nullptr;
    void* ctx = nullptr;
    int count = 0;
    fenv_t env{};
    std::atomic<int> next{0};
    std::atomic<int> remaining{0};
    std::atomic<int> inside{0};    // workers between joining the job and leaving it (changed under `lock`)
    Task poke = nullptr;           // the standing job's: tells its idle indices to look again

    // A job run by the standing job's workers beside it (Run while a standing job that can be
    // poked is on), so that they need not leave it and be woken twice for a display copy.
    struct Side {
        Task fn = nullptr;
        void* ctx = nullptr;
        int count = 0;
        fenv_t env{};
        std::atomic<bool> open{false};
        std::atomic<int> next{0};
        std::atomic<int> remaining{0};
        std::atomic<int> inside{0};  // workers between joining it and leaving it
    } side;

    // Runs indices until none is left; true when this call finished the job's last one.
    bool Take(Task f, void* c, int n) {
        bool last = false;
        for (int i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            f(c, i);
            last = remaining.fetch_sub(1) == 1;
        }
        return last;
    }

    void Loop(uint32_t id) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lk(lock);
        for (;;) {
            if (generation == seen) {
                lk.unlock();
                SpinUntil([&] { return posted.load(std::memory_order_acquire) != seen; });
                lk.lock();
            }
            wake.wait(lk, [&] { return generation != seen; });
            WokeAfterSpin();
            seen = generation;
            if (!active || id >= helpers) continue;
            ++inside;
            Task f = fn;
            void* c = ctx;
            int n = count;
            fenv_t e = env;
            lk.unlock();
            std::fesetenv(&e);
            Take(f, c, n);
            lk.lock();
            if (--inside == 0 && remaining.load() == 0) done.notify_all();
        }
    }
};

Workers& Workers::Instance() {
    static Workers* const workers = [] {
        auto* w = new Workers;
        w->mImpl = new Impl;
        return w;
    }();
    return *workers;
}

Workers::Impl& Workers::Get() { return *mImpl; }

uint32_t Workers::Threads() { return RasterThreads(); }

void Workers::Run(int count, Task fn, void* ctx) {
    Impl& w = Get();
    // `active` and `poke` change only on this thread (the one that starts and finishes jobs).
    bool beside;
    {
        std::lock_guard<std::mutex> lk(w.lock);
        beside = w.active && w.poke && RasterThreads() > 1 && count > 1;
    }
    if (!beside) {
        Start(count, fn, ctx);
        Finish();
        return;
    }
    Impl::Side& j = w.side;
    // Every worker has left the side job before (the wait at the end below).
    j.fn = fn, j.ctx = ctx, j.count = count;
    std::fegetenv(&j.env);
    j.next.store(0);
    j.remaining.store(count);
    j.open.store(true);
    w.poke(w.ctx, 0);
    for (int i = j.next.fetch_add(1); i < count; i = j.next.fetch_add(1)) {
        fn(ctx, i);
        j.remaining.fetch_sub(1);
    }
    if (!SpinUntil([&] { return j.remaining.load() == 0; })) {
        std::unique_lock<std::mutex> lk(w.lock);
        w.done.wait(lk, [&] { return j.remaining.load() == 0; });
        WokeAfterSpin();
    }
    // Workers that joined after the last index only find none left; they are on their way out.
    j.open.store(false);
    while (j.inside.load() != 0) std::this_thread::yield();
}

bool Workers::Help() {
    Impl& w = Get();
    Impl::Side& j = w.side;
    if (!j.open.load()) return false;
    // Counted in before the second look: the owner closes the job before it waits for the count
    // to fall to 0, so a worker either is waited for or sees the job closed.
    j.inside.fetch_add(1);
    bool ran = false;
    if (j.open.load()) {
        fenv_t keep;
        std::fegetenv(&keep);
        std::fesetenv(&j.env);
        const int n = j.count;
        for (int i = j.next.fetch_add(1); i < n; i = j.next.fetch_add(1)) {
            j.fn(j.ctx, i);
            ran = true;
            if (j.remaining.fetch_sub(1) == 1) {
                { std::lock_guard<std::mutex> lk(w.lock); }
                w.done.notify_all();
            }
        }
        std::fesetenv(&keep);
    }
    j.inside.fetch_sub(1);
    return ran;
}

void Workers::Start(int count, Task fn, void* ctx, Task stop, Task poke) {
    Impl& w = Get();
    Finish();
    uint32_t threads = RasterThreads();
    if (threads <= 1 || count <= 1) {  // inline, as a single-threaded run always did
        for (int i = 0; i < count; ++i) fn(ctx, i);
        return;
    }
    std::unique_lock<std::mutex> lk(w.lock);
    uint32_t helpers = std::min<uint32_t>(threads - 1, uint32_t(count));
    while (w.spawned < helpers) {
        uint32_t id = w.spawned++;
        std::thread([&w, id] { w.Loop(id); }).detach();
    }
    w.fn = fn, w.ctx = ctx, w.stop = stop, w.poke = poke, w.count = count, w.helpers = helpers;
    std::fegetenv(&w.env);
    w.next.store(0);
    w.remaining.store(count);
    w.active = true;
    ++w.generation;
    w.posted.store(w.generation, std::memory_order_release);
    w.wake.notify_all();
}

void Workers::Finish() {
    Impl& w = Get();
    std::unique_lock<std::mutex> lk(w.lock);
    if (!w.active) return;
    Task f = w.fn, stop = std::exchange(w.stop, nullptr);
    w.poke = nullptr;
    void* c = w.ctx;
    int n = w.count;
    lk.unlock();
    if (stop) stop(c, 0);
    w.Take(f, c, n);
    SpinUntil([&] { return w.remaining.load() == 0 && w.inside.load() == 0; });
    lk.lock();
    w.done.wait(lk, [&] { return w.remaining.load() == 0 && w.inside == 0; });
    WokeAfterSpin();
    w.active = false;
    w.done.notify_all();
}

void Workers::WaitIdle() {
    Impl& w = Get();
    std::unique_lock<std::mutex> lk(w.lock);
    w.done.wait(lk, [&] { return !w.active || (w.remaining.load() == 0 && w.inside == 0); });
}

}  // namespace platform::gx::detail
