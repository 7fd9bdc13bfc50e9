// The game's own frames through the software rasteriser and the display copy, at one, two, four
// and eight threads, timed as bench/GxFrameBench.cpp times its frames: (d) the front end's root
// movie (the title screen after A on the health-and-safety screen), (e) the demo level under
// `--start-game`. The whole program runs as `corvalo` runs it, on the virtual clock, with a back
// end that keeps one frame: the events after the first display copy at or past a retrace, up to
// and with the next display copy. At that copy the console memory is kept (the texels, palettes
// and vertex arrays the frame read) and it is put back once the run is over, before the replays.
// The processor keeps the copy while the game's threads go on, which a double-buffered game
// leaves alone; the replays compare the thread counts on the same kept bytes whatever they
// hold. The boot mounts one disc a process, so each frame has its executable: this file built
// with CORVALO_GAME_FRAME_LEVEL 0 (front end) or 1 (level).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/DemoGameBoot.h"
#include "bench/GxFrameReplay.h"
#include "code/main/Boot.h"
#include "platform/os/Host.h"
#include "platform/vi/VI.h"

namespace {

namespace gx = platform::gx;

#if CORVALO_GAME_FRAME_LEVEL
constexpr uint32_t kFromRetrace = 600;  // the start-game run's golden frame
constexpr const char* kWhat = "the demo level";
#else
constexpr uint32_t kFromRetrace = 290;  // the title screen has been up for over a second
constexpr const char* kWhat = "the front end's root movie";
#endif

// Console memory at a moment, kept in 64 KiB pieces; pieces that were all zeros are not stored
// (most of the reserved block is never touched) and read as zeros when put back.
class KeptMemory {
public:
    void Keep() {
        const uint8_t* base = platform::os::MemoryBase();
        const size_t size = platform::os::MemorySize();
        pieces.clear();
        for (size_t at = 0; at < size; at += kPiece) {
            const size_t n = std::min(kPiece, size - at);
            if (!AllZero(base + at, n)) pieces.push_back({at, std::vector<uint8_t>(base + at, base + at + n)});
        }
    }
    void PutBack() const {
        uint8_t* base = platform::os::MemoryBase();
        const size_t size = platform::os::MemorySize();
        size_t next = 0;
        for (size_t at = 0; at < size; at += kPiece) {
            const size_t n = std::min(kPiece, size - at);
            if (next < pieces.size() && pieces[next].at == at) {
                std::memcpy(base + at, pieces[next++].bytes.data(), n);
            } else if (!AllZero(base + at, n)) {
                std::memset(base + at, 0, n);
            }
        }
    }
    size_t Bytes() const { return pieces.size() * kPiece; }

private:
    static constexpr size_t kPiece = 64 * 1024;
    struct Piece {
        size_t at;
        std::vector<uint8_t> bytes;
    };
    static bool AllZero(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (p[i]) return false;
        return true;
    }
    std::vector<Piece> pieces;
};

// The game's back end for the run: it draws nothing (the replays draw) and keeps one frame.
class FrameTap final : public gx::IGpBackend {
public:
    void OnCp(uint8_t, uint32_t, const gx::GpState&) override {}
    void OnXf(uint16_t, std::span<const uint32_t>, const gx::GpState&) override {}
    void OnBp(uint8_t reg, uint32_t value, const gx::GpState& state) override {
        const Phase now = phase.load();
        if (now == kKept) return;
        if (now == kRecording) frame.OnBp(reg, value, state);
        if (reg != gx::bp::kCopyExecute || !gx::bp::kCopyToXfb.Get(value)) return;
        if (now == kWaiting && VIGetRetraceCount() >= kFromRetrace) {
            frame.Clear();
            phase = kRecording;
        } else if (now == kRecording) {
            memory.Keep();
            phase = kKept;
        }
    }
    void OnCallList(uint32_t) override {}
    void OnInvalidateVtxCache() override {}
    void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                const gx::GpState& state) override {
        if (phase.load() == kRecording) frame.OnDraw(primitive, fmt, count, vertices, state);
    }
    void OnError(const char*, uint32_t) override {}

    bool Kept() const { return phase.load() == kKept; }

    gxreplay::FrameRecorder frame;
    KeptMemory memory;

private:
    enum Phase { kWaiting, kRecording, kKept };
    std::atomic<Phase> phase{kWaiting};
};

FrameTap* sTap = nullptr;

bool Recorded() { return sTap->Kept(); }

void BM_GxGameFrame(benchmark::State& state) {
    static FrameTap tap;  // the detached processor may still call it after the run
    static bool ran = false;
    if (!ran) {
        ran = true;
        const std::filesystem::path dir = std::filesystem::path(CORVALO_BENCH_TMP) / "gxgameframe";
        std::filesystem::create_directories(dir);
        std::string ride = CORVALO_BENCH_RIDE, error;
        if (!CORVALO_GAME_FRAME_LEVEL) {
            // A Remote connected at once, A pressed at the health-and-safety screen.
            ride = (dir / "press.txt").string();
            std::ofstream(ride) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
        }
        if (!corvalo::bench::SetUpDemoGame(dir / "nand", CORVALO_DEMO_DISC, ride.c_str(), error, CORVALO_GAME_FRAME_LEVEL)) {
            state.SkipWithError(("cannot set up: " + error).c_str());
            return;
        }
        sTap = &tap;
        gx::SetBackend(&tap);
        boot::SetStopCheck(&Recorded);
        boot::Main(0, nullptr);
        boot::SetStopCheck(nullptr);
        std::filesystem::remove_all(dir);
        if (!tap.Kept()) {
            state.SkipWithError((std::string("the run ended before it drew ") + kWhat).c_str());
            return;
        }
        tap.memory.PutBack();
    }
    gxreplay::TimeFrame(state, tap.frame);
    state.counters["kept_memory_mib"] = double(tap.memory.Bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GxGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace
