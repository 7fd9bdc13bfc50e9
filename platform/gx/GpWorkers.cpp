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

bool SpinUntil(bool (*ready)(const void*), const void* ctx) {
    if (ready(ctx)) return true;
    if (RasterThreads() > HostCores()) return false;
    constexpr auto kSpin = std::chrono::microseconds(50);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (uint32_t k = 1;; ++k) {
        _mm_pause();
        if (ready(ctx)) return true;
        if ((k & 31) == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
}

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

void Workers::Start(int count, Task fn, void* ctx, Task stop) {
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
    w.fn = fn, w.ctx = ctx, w.stop = stop, w.count = count, w.helpers = helpers;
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
    void* c = w.ctx;
    int n = w.count;
    lk.unlock();
    if (stop) stop(c, 0);
    w.Take(f, c, n);
    SpinUntil([&] { return w.remaining.load() == 0 && w.inside.load() == 0; });
    lk.lock();
    w.done.wait(lk, [&] { return w.remaining.load() == 0 && w.inside == 0; });
    w.active = false;
    w.done.notify_all();
}

void Workers::WaitIdle() {
    Impl& w = Get();
    std::unique_lock<std::mutex> lk(w.lock);
    w.done.wait(lk, [&] { return !w.active || (w.remaining.load() == 0 && w.inside == 0); });
}

}  // namespace platform::gx::detail
