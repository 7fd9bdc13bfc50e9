// Whole frames through the software rasteriser and the display copy, at one thread and at
// eight: (a) the health-and-safety frame, (b) the 1,000-packet world frame of the layered
// renderer's bench, (c) a black frame (the copy alone). Each frame is issued once through the GX
// calls and the processor; a recording back end keeps every draw and every pixel-register write
// with the register state it saw, and the timed loop replays them on the benchmark's thread
// into a frame buffer of its own: the rasteriser for draws and barriers, ExecuteCopy for copies.
// The two thread counts run in turns of four frames each, so both see the same machine load and
// the frames of a turn come back to back, as a running game draws them; counters: host ms a
// frame at each, its share of the presentation's 33.3 ms, and the speed-up; also the first frame
// of each eight-thread turn alone (its workers sat idle through the single-thread turn) and the
// processor time of a single-thread frame (the work itself, whatever else the host runs).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/WorldFrame.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpEfb.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpWorkers.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/WarningScreenFrame.h"
#include "platform/os/OS.h"

namespace {

namespace gx = platform::gx;

constexpr double kPresentMs = 1000.0 / 30.0;

class Recorder final : public gx::IGpBackend {
public:
    void OnCp(uint8_t, uint32_t, const gx::GpState&) override {}
    void OnXf(uint16_t, std::span<const uint32_t>, const gx::GpState&) override {}
    void OnBp(uint8_t reg, uint32_t value, const gx::GpState& state) override {
        events.push_back({Event::kBp, reg, value, 0, 0, 0, {}, StateOf(state)});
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
            if (e.reg == gx::bp::kCopyExecute) gx::ExecuteCopy(state, e.value, efb);
        }
        raster.Finish();
    }

    // Forgets what came before the frame (start-up and its copies); the states the frame's own
    // events saw hold every register they need.
    void Clear() {
        events.clear();
        states.clear();
    }

    size_t Draws() const {
        size_t n = 0;
        for (const Event& e : events) n += e.kind == Event::kDraw;
        return n;
    }
    size_t Copies() const {
        size_t n = 0;
        for (const Event& e : events) n += e.kind == Event::kBp && e.reg == gx::bp::kCopyExecute;
        return n;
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
    // Register states are kept once for each run of events that saw the same one.
    size_t StateOf(const gx::GpState& state) {
        if (states.empty() || std::memcmp(states.back().get(), &state, sizeof state) != 0)
            states.push_back(std::make_unique<gx::GpState>(state));
        return states.size() - 1;
    }
    std::vector<Event> events;
    std::vector<std::unique_ptr<gx::GpState>> states;
};

uint8_t* Xfb() {
    static uint8_t* xfb = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(640 * 480 * 2, 32));
    return xfb;
}

// The display copy as the boot code sets it up for the 480-line mode.
void DisplayCopySetUp() {
    const GXRenderModeObj& mode = GXNtsc480IntDf;
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, mode.vfilter);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
}

void RecordWarningFrame(Recorder& r) {
    static void* fifo = OSAllocFromMEM1ArenaLo(256 * 1024, 32);
    static uint8_t* texels = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(gx::TextureSize(GX_TF_RGBA8, 64, 64), 32));
    std::vector<uint32_t> px(64 * 64);
    for (uint32_t i = 0; i < px.size(); ++i) px[i] = gx::PackRgba(i % 64 * 4, i / 64 * 4, (i * 7) & 255, 200);
    gx::EncodeTexture(GX_TF_RGBA8, px, 64, 64, std::span<uint8_t>(texels, gx::TextureSize(GX_TF_RGBA8, 64, 64)));
    gx::SetBackend(&r);
    GXInit(fifo, 256 * 1024);
    GXDrawDone();
    r.Clear();
    GXTexObj tex;
    GXInitTexObj(&tex, texels, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXLoadTexObj(&tex, GX_TEXMAP1);
    DisplayCopySetUp();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    gxtest::LoadWarningView();
    gxtest::WarningFrame frame;
    frame.homeOn = true;
    gxtest::DrawWarningQuads(frame);
    GXCopyDisp(Xfb(), GX_TRUE);
    GXDrawDone();
    gx::SetBackend(nullptr);
}

void RecordBlackFrame(Recorder& r) {
    static void* fifo = OSAllocFromMEM1ArenaLo(64 * 1024, 32);
    gx::SetBackend(&r);
    GXInit(fifo, 64 * 1024);
    GXDrawDone();
    r.Clear();
    DisplayCopySetUp();
    GXCopyDisp(Xfb(), GX_TRUE);
    GXDrawDone();
    gx::SetBackend(nullptr);
}

void RecordWorldFrame(Recorder& r) {
    if (!worldframe::StartGraphics(&r) || !worldframe::LayerMemory::InitBuffer(worldframe::kLayerBufferBytes)) return;
    static worldframe::FrameMesh mesh;  // its buffers are read again at every replay
    if (!mesh.descriptor && !mesh.Make()) return;
    Vyk::Render::ViewCamera& cam = worldframe::GfxMan->mCameras[Vyk::Render::CAMERAIDX_GAMEVIEWPORT1];
    cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixRadians(1.5707964f, 1.0f, 100.0f, 4.0f / 3.0f);
    static worldframe::DeferredMan renderer;
    renderer.Init();
    GXDrawDone();
    r.Clear();
    std::vector<int32_t> keys(worldframe::kPackets);
    for (uint32_t i = 0; i < keys.size(); ++i) keys[i] = int32_t(i * 2654435761u);
    worldframe::Draw(renderer, mesh, keys);
    DisplayCopySetUp();
    GXCopyDisp(Xfb(), GX_TRUE);
    GXDrawDone();
    gx::SetBackend(nullptr);
}

// All three recorded at the first call, the world frame last: the graphics manager it starts
// keeps the processor's FIFO.
const Recorder& Frame(int which) {
    static Recorder frames[3];
    static bool recorded = [] {
        RecordBlackFrame(frames[2]);
        RecordWarningFrame(frames[0]);
        RecordWorldFrame(frames[1]);
        return true;
    }();
    (void)recorded;
    return frames[which];
}

// A hash of what the frame leaves: the shown frame and the frame buffer's colour and depth,
// printed so that runs of different trees (and thread counts) can be compared.
uint32_t FrameHash(const gx::Efb& efb) {
    uint32_t h = 2166136261u;
    auto add = [&](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    };
    add(Xfb(), 640 * 480 * 2);
    add(reinterpret_cast<const uint8_t*>(efb.color.data()), efb.color.size() * 4);
    add(reinterpret_cast<const uint8_t*>(efb.depth.data()), efb.depth.size() * 4);
    return h;
}

void BM_GxFrame(benchmark::State& state) {
    const Recorder& frame = Frame(int(state.range(0)));
    if (frame.Copies() == 0) {
        state.SkipWithError("the frame was not recorded");
        return;
    }
    static gx::Efb efb;
    static gx::GpRasteriser raster(efb.color, efb.depth);
    const uint32_t kThreads[2] = {1, 8};
    constexpr int kTurn = 4;  // frames a thread count draws in a row
    double ms[2] = {}, firstMs = 0, cpuMs = 0;
    uint64_t frames[2] = {}, turns = 0;
    uint32_t hash[2] = {};
    bool same = true;
    auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            gx::SetRasterThreads(kThreads[k]);
            for (int f = 0; f < kTurn; ++f) {
                std::fill(efb.color.begin(), efb.color.end(), 0u);
                std::fill(efb.depth.begin(), efb.depth.end(), 0xFFFFFFu);
                const double cpu = cpuNow();
                const auto start = std::chrono::steady_clock::now();
                frame.Replay(raster, efb);
                const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                if (k == 0) cpuMs += cpuNow() - cpu;
                if (k == 1 && f == 0) firstMs += took, ++turns;
                ms[k] += took;
                ++frames[k];
                state.PauseTiming();
                const uint32_t h = FrameHash(efb);
                same = same && (frames[k] == 1 || h == hash[k]);
                hash[k] = h;
                state.ResumeTiming();
            }
        }
    }
    if (!same || hash[0] != hash[1]) state.SkipWithError("one and eight threads left different frames");
    gx::SetRasterThreads(0);
    const double one = ms[0] / double(frames[0]), eight = ms[1] / double(frames[1]);
    state.counters["ms_1_thread"] = one;
    state.counters["ms_8_threads"] = eight;
    state.counters["of_33ms_1_thread"] = one / kPresentMs;
    state.counters["of_33ms_8_threads"] = eight / kPresentMs;
    state.counters["speed_up"] = one / eight;
    state.counters["ms_8_threads_first_of_turn"] = firstMs / double(turns);
    state.counters["cpu_ms_1_thread"] = cpuMs / double(frames[0]);
    state.counters["draws"] = double(frame.Draws());
    state.counters["frame_hash"] = double(hash[0]);
}
BENCHMARK(BM_GxFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("health_and_safety0_world1_black2")->Unit(benchmark::kMillisecond);

}  // namespace
