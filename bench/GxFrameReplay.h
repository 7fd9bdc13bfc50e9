#pragma once
// A frame as the processor's back end saw it, kept to be drawn again: every draw and every
// pixel-register write with the register state it saw, replayed into a frame buffer of the
// bench's own through the rasteriser (draws and barriers) and ExecuteCopy (copies). Shared by the
// GX frame benches, which time the replays at one, two, four and eight threads the same way.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpEfb.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpWorkers.h"
#include "platform/os/Host.h"

namespace gxreplay {

namespace gx = platform::gx;

constexpr double kPresentMs = 1000.0 / 30.0;

class FrameRecorder final : public gx::IGpBackend {
public:
    void OnCp(uint8_t, uint32_t, const gx::GpState&) override {}
    void OnXf(uint16_t, std::span<const uint32_t>, const gx::GpState&) override {}
    void OnBp(uint8_t reg, uint32_t value, const gx::GpState& state) override {
        events.push_back({Event::kBp, reg, value, 0, 0, 0, {}, StateOf(state)});
        if (reg == gx::bp::kCopyExecute && gx::bp::kCopyToXfb.Get(value)) {
            uint64_t offset = 0, length = 0;
            gx::CopyDestination(state, value, &offset, &length);
            shown = {offset, length};
        }
    }
    void OnCallList(uint32_t) override {}
    void OnInvalidateVtxCache() override {}
    void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                const gx::GpState& state) override {
        events.push_back({Event::kDraw, 0, 0, primitive, fmt, count, {vertices.begin(), vertices.end()}, StateOf(state)});
    }
    void OnError(const char*, uint32_t) override {}

    // The frame as the processor core runs it: the back end first, then the core's copy.
    void Replay(gx::GpRasteriser& raster, gx::Efb& efb) const {
        for (const Event& e : events) {
            const gx::GpState& state = *states[e.state];
            if (e.kind == Event::kDraw) {
                raster.OnDraw(e.primitive, e.fmt, e.count, e.vertices, state);
                continue;
            }
            raster.OnBp(e.reg, e.value, state);
            if (e.reg == gx::bp::kCopyExecute) gx::ExecuteCopy(state, e.value, efb, &raster);
        }
        raster.Finish();
    }

    // Forgets what came before the frame (start-up and its copies); the states the frame's own
    // events saw hold every register they need.
    void Clear() {
        events.clear();
        states.clear();
        shown = {};
    }

    size_t Draws() const { return Count(Event::kDraw, 0); }
    size_t Copies() const { return Count(Event::kBp, gx::bp::kCopyExecute); }
    // The console memory the frame's last display copy wrote (the shown frame).
    std::span<const uint8_t> Shown() const {
        if (shown.length == 0 || shown.offset + shown.length > platform::os::MemorySize()) return {};
        return {platform::os::MemoryBase() + shown.offset, size_t(shown.length)};
    }

private:
    struct Event {
        enum Kind : uint8_t { kBp, kDraw } kind;
        uint8_t reg;
        uint32_t value;
        uint8_t primitive, fmt;
        uint16_t count;
        std::vector<uint8_t> vertices;
        size_t state;
    };
    struct Range {
        uint64_t offset = 0, length = 0;
    };
    size_t Count(Event::Kind kind, uint8_t reg) const {
        size_t n = 0;
        for (const Event& e : events) n += e.kind == kind && (kind == Event::kDraw || e.reg == reg);
        return n;
    }
    // Register states are kept once for each run of events that saw the same one.
    size_t StateOf(const gx::GpState& state) {
        if (states.empty() || std::memcmp(states.back().get(), &state, sizeof state) != 0)
            states.push_back(std::make_unique<gx::GpState>(state));
        return states.size() - 1;
    }
    std::vector<Event> events;
    std::vector<std::unique_ptr<gx::GpState>> states;
    Range shown;
};

// A hash of what the frame leaves: the shown frame and the frame buffer's colour and depth,
// printed so that runs of different trees (and thread counts) can be compared.
inline uint32_t FrameHash(std::span<const uint8_t> shown, const gx::Efb& efb) {
    uint32_t h = 2166136261u;
    auto add = [&](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    };
    add(shown.data(), shown.size());
    add(reinterpret_cast<const uint8_t*>(efb.color.data()), efb.color.size() * 4);
    add(reinterpret_cast<const uint8_t*>(efb.depth.data()), efb.depth.size() * 4);
    return h;
}

// Replays the frame at one, two, four and eight threads, in turns of four frames each, so all
// see the same machine load and the frames of a turn come back to back, as a running game draws
// them. Counters: host ms a frame at each, its share of the presentation's 33.3 ms, the speed-up
// of eight over one, the process's context switches, its processor time (every thread's, spins
// included) and the pixels whose colour was hidden (not worked out) a frame at each; also the first frame of
// each eight-thread turn alone (its workers sat idle through the other turns) and the processor
// time of a single-thread frame (the work itself, whatever else the host runs).
inline void TimeFrame(benchmark::State& state, const FrameRecorder& frame) {
    if (frame.Copies() == 0) {
        state.SkipWithError("the frame was not recorded");
        return;
    }
    static gx::Efb efb;
    static gx::GpRasteriser raster(efb.color, efb.depth);
    constexpr int kCounts = 4;
    const uint32_t kThreads[kCounts] = {1, 2, 4, 8};
    constexpr int kTurn = 4;  // frames a thread count draws in a row
    // CORVALO_GXBENCH_THREADS=N times only that count (one of the four), for profiles of it.
    const char* only = std::getenv("CORVALO_GXBENCH_THREADS");
    auto timed = [&](int k) { return !only || std::strtoul(only, nullptr, 10) == kThreads[k]; };
    double ms[kCounts] = {}, switches[kCounts] = {}, hidden[kCounts] = {}, processMs[kCounts] = {}, firstMs = 0, cpuMs = 0;
    uint64_t frames[kCounts] = {}, turns = 0;
    uint32_t hash[kCounts] = {};
    bool same = true;
    auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    auto processNow = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    auto switchesNow = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_nvcsw + u.ru_nivcsw);
    };
    for (auto _ : state) {
        for (int k = 0; k < kCounts; ++k) {
            if (!timed(k)) continue;
            gx::SetRasterThreads(kThreads[k]);
            for (int f = 0; f < kTurn; ++f) {
                std::fill(efb.color.begin(), efb.color.end(), 0u);
                std::fill(efb.depth.begin(), efb.depth.end(), 0xFFFFFFu);
                const double cpu = cpuNow(), cs = switchesNow(), process = processNow();
                const auto start = std::chrono::steady_clock::now();
                const uint64_t hiddenBefore = raster.ColoursHidden();
                frame.Replay(raster, efb);
                const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                switches[k] += switchesNow() - cs;
                processMs[k] += processNow() - process;
                hidden[k] += double(raster.ColoursHidden() - hiddenBefore);
                if (k == 0) cpuMs += cpuNow() - cpu;
                if (k == kCounts - 1 && f == 0) firstMs += took, ++turns;
                ms[k] += took;
                ++frames[k];
                state.PauseTiming();
                const uint32_t h = FrameHash(frame.Shown(), efb);
                same = same && (frames[k] == 1 || h == hash[k]);
                hash[k] = h;
                state.ResumeTiming();
            }
        }
    }
    for (int k = 1; k < kCounts; ++k) same = same && (!timed(k) || !timed(0) || hash[k] == hash[0]);
    if (!same) state.SkipWithError("thread counts left different frames");
    gx::SetRasterThreads(0);
    double each[kCounts];
    for (int k = 0; k < kCounts; ++k) {
        if (!timed(k)) continue;
        each[k] = ms[k] / double(frames[k]);
        const std::string n = std::to_string(kThreads[k]) + (kThreads[k] == 1 ? "_thread" : "_threads");
        state.counters["ms_" + n] = each[k];
        state.counters["of_33ms_" + n] = each[k] / kPresentMs;
        state.counters["switches_" + n] = switches[k] / double(frames[k]);
        state.counters["hidden_" + n] = hidden[k] / double(frames[k]);
        state.counters["process_cpu_ms_" + n] = processMs[k] / double(frames[k]);
    }
    if (timed(0) && timed(kCounts - 1)) state.counters["speed_up"] = each[0] / each[kCounts - 1];
    if (timed(kCounts - 1)) state.counters["ms_8_threads_first_of_turn"] = firstMs / double(turns);
    if (timed(0)) state.counters["cpu_ms_1_thread"] = cpuMs / double(frames[0]);
    state.counters["draws"] = double(frame.Draws());
    for (int k = 0; k < kCounts; ++k)
        if (timed(k)) {
            state.counters["frame_hash"] = double(hash[k]);
            break;
        }
}

}  // namespace gxreplay
