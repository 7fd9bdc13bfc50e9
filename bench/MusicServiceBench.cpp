// One task pass of the music engine at its fullest: 4 loaded maps of 24 stream tracks each, every
// track playing a node, 16 events queued on each project whose actions wait, over recording
// track implementations (no audio engine). The counters give the pass in microseconds and its
// share of the 50 ms between passes. And one timer pass over a map of 24 playing tracks with 16
// fades running on each: the pass in microseconds and its share of the 10 ms between passes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "melvane/MelvaneInternal.h"
#include "tools/music/MusicWriter.h"

namespace {

using namespace Melvane;

struct Clock : IMelvaneToReal {
    uint32_t ms = 0;
    uint32_t GetMilliseconds() override { return ms; }
    void* LoadFile(const char*, uint32_t&, int32_t) override { return nullptr; }
    int32_t LoadFileDone(uint32_t, void*&) override { return 1; }
    void FreeFile(void*) override {}
    bool FileExists(const char*) override { return false; }
    int32_t FileSize(const char*) override { return 0; }
};
struct EngineLock : IMelvaneMutex {
    std::recursive_mutex m;
    int32_t Lock(const char*, int32_t timeout) override { return timeout == 0 ? (m.try_lock() ? 1 : 0) : (m.lock(), 1); }
    void Unlock() override { m.unlock(); }
};
// Always 400 ms queued, below the 500 ms latency: every pass asks each track for its next node.
struct Track : IMelvaneTrack {
    int32_t StopPlaying() override { return 0; }
    int32_t Pause(bool) override { return 0; }
    int32_t CheckStatus() override { return 0; }
    int32_t GetMelvaneStatus(MELVANESTATUS* out) override { return *out = MELVANESTATUS{}, out->timeremaining = 400, 1; }
    int32_t ReadyForNewRequest() override { return 1; }
    int32_t TimeRemaining(int32_t i) override { return i <= 0 ? 400 : -8; }
    int32_t Play(int32_t, uint32_t, int32_t, int32_t, uint32_t) override { return 1; }
    int32_t SetGain(float) override { return 0; }
    int32_t SetVolume(int32_t) override { return 0; }
    int32_t SetDryLevel(int32_t) override { return 0; }
    int32_t GetPitchMult() const override { return 4096; }
    int32_t SetPitchMult(int32_t) override { return 0; }
    void SetName(const char*) override {}
    void SetFilePath(const char*) override {}
    int32_t StreamCache(void*, int32_t) override { return 0; }
};
struct Snd : IMelvaneToSnd {
    int32_t CreateStreamTrack(IMelvaneTrack*& out, int32_t, float, uint32_t, void*) override { return out = new Track(), 0; }
};
Clock* gClock = nullptr;

void Link() {
    SetMemoryHooks([](uint32_t size) { return std::calloc(1, size); }, [](void* p) { std::free(p); });
    SetImplementationMakers([](MelvaneVoiceFactory*) -> IMelvaneToSnd* { return new Snd(); },
                            [](void*) -> IMelvaneMutex* { return new EngineLock(); },
                            [](void*) -> IMelvaneToReal* { return gClock = new Clock(); });
    MELVANE_linktothreadsys(nullptr);
    MELVANE_linktoaudiosys(nullptr);
    MELVANE_linktofilesys(nullptr);
}

void Unlink() {
    MELVANE_destroy(0xFFFFFFFF);
    MELVANE_unlinkfromaudiosys();
    MELVANE_unlinkfromfilesys();
    MELVANE_unlinkfromthreadsys();
}

// The pass in microseconds and its share of the time between passes.
void Report(benchmark::State& state, std::chrono::steady_clock::time_point start, double periodUs, const char* share) {
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      double(state.iterations() ? state.iterations() : 1);
    state.counters["us_per_pass"] = us;
    state.counters[share] = us / periodUs;
}

// 24 tracks, each an entry node and a looping playable node; one event that starts every track
// and one that waits a long time.
std::string BigMap() {
    std::string text = "project 0\ngenerate 1\n";
    for (int t = 0; t < 24; ++t) text += "track\nsample " + std::to_string(t) + " 4000\n";
    for (int t = 0; t < 24; ++t) {
        const int entry = 2 * t;
        text += "node entry track " + std::to_string(t) + " part " + std::to_string(entry) + "\n  branch 0 127 " + std::to_string(entry + 1) +
                "\nnode play " + std::to_string(t) + " track " + std::to_string(t) + " part " + std::to_string(entry) +
                " beats 4 bars 2\n  branch 0 63 " + std::to_string(entry + 1) + "\n  branch 64 127 " + std::to_string(entry + 1) + "\n";
    }
    text += "event 1 track 0x11ffffff\n  branch 0\nevent 2\n  wait 30000\n  callback 1 1\n";
    return text;
}

void BM_MusicTaskPass(benchmark::State& state) {
    Link();
    std::vector<uint8_t> map;
    std::string error;
    if (!corvalo::tools::music::BuildMusicMap(BigMap(), {}, map, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (uint32_t copy = 0; copy < 4; ++copy) {
        if (MELVANE_addmapfile(map.data(), uint32_t(map.size())) < 0) {
            state.SkipWithError("a map was refused");
            return;
        }
        const uint32_t instance = 0x10000000u << copy;
        for (uint32_t t = 0; t < 24; ++t) {
            const uint32_t id = instance | 0x01000000u | (1u << t);
            MELVANE_createstreamtrack(id, "track.mus", 500);
            MELVANE_createstreamimp(id, 3, 3.5f);
        }
    }
    // A jump per track starts them, a queue's worth at a time.
    for (uint32_t half = 0; half < 2; ++half) {
        for (uint32_t copy = 0; copy < 4; ++copy)
            for (uint32_t t = 12 * half; t < 12 * half + 12; ++t)
                MELVANE_jump((0x10000000u << copy) | 0x01000000u | (1u << t), int32_t(2 * t));
        gClock->ms += 50;
        MELVANEI_servicetask();
    }
    int32_t playing = 0;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot)
        if (const MELVANESTATE* s = Project(slot))
            for (const MELVANETRACK* t : s->track) playing += t && t->node >= 0;
    if (playing != 96) {
        state.SkipWithError("not every track plays");
        return;
    }
    for (uint32_t copy = 0; copy < 4; ++copy)
        for (int i = 0; i < 16; ++i) MELVANE_event((0x10000000u << copy) | 0x01000001u, 0x01000002u);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        gClock->ms += 50;
        MELVANEI_servicetask();
        benchmark::ClobberMemory();
    }
    Report(state, start, 50000.0, "share_of_50ms");
    Unlink();
}
BENCHMARK(BM_MusicTaskPass)->Unit(benchmark::kMicrosecond);

// 24 playing tracks, each with all 16 fade slots taken (volume, sends, pitch, stretch and eleven
// channel sets), stepped by timer passes whose clock goes back and forth between two times of the
// fades so that every step computes a new value and sends it.
void BM_MusicTimerPassFades(benchmark::State& state) {
    Link();
    std::vector<uint8_t> map;
    std::string error;
    if (!corvalo::tools::music::BuildMusicMap(BigMap(), {}, map, error) || MELVANE_addmapfile(map.data(), uint32_t(map.size())) < 0) {
        state.SkipWithError("the map was refused");
        return;
    }
    for (uint32_t t = 0; t < 24; ++t) {
        const uint32_t id = 0x11000000u | (1u << t);
        MELVANE_createstreamtrack(id, "track.mus", 500);
        MELVANE_createstreamimp(id, 3, 3.5f);
        MELVANE_jump(id, int32_t(2 * t));
        if (t == 11 || t == 23) gClock->ms += 50, MELVANEI_servicetask();
    }
    MELVANE_lock("bench", 0x7FFFFFFF);
    SelectProject(0);
    int32_t fades = 0;
    const uint32_t start = gClock->ms;
    SetServiceClock(start);
    for (MELVANETRACK* t : Project(0)->track) {
        if (!t || t->node < 0) continue;
        const int32_t kinds[5][2] = {{MELVANE_FADE_VOLUME, 0}, {MELVANE_FADE_SFXSENDLEVEL, 127}, {MELVANE_FADE_DRYLEVEL, 0},
                                     {MELVANE_FADE_PITCHMULT, 0x4000}, {MELVANE_FADE_STRETCHMULT, 0x2000}};
        for (const auto& k : kinds) MELVANEI_startfade(t, k[0], -1, k[1], 100000, 1);
        for (int32_t bus = 0; bus < 11; ++bus) MELVANEI_startfade(t, MELVANE_FADE_CHANNELVOL, bus, 0, 100000, 2);
        for (const MELVANEFADESTATS& f : t->fades) fades += f.fadewhat != MELVANE_FADE_INVALID;
    }
    MELVANE_unlock();
    if (fades != 24 * 16) {
        state.SkipWithError("not every fade runs");
        return;
    }
    uint32_t flip = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        gClock->ms = start + 5000 + 10 * (flip ^= 1);
        MELVANEI_servzezezaro();
        benchmark::ClobberMemory();
    }
    Report(state, begin, 10000.0, "share_of_10ms");
    Unlink();
}
BENCHMARK(BM_MusicTimerPassFades)->Unit(benchmark::kMicrosecond);

}  // namespace
