// Music maps: the engine's check at add, then, for a map it takes, a stream track over a recording
// implementation, every event of the map posted, control values and jumps, and service passes
// over a clock that moves a little each pass. A refused map must leave no slot taken.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "melvane/MelvaneInternal.h"
#include "tests/fuzz/FuzzSupport.h"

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
// Plays whatever it is asked, with a queue that drains as the clock moves.
struct Track : IMelvaneTrack {
    int32_t queued = 0;
    int32_t StopPlaying() override { return queued = 0, 0; }
    int32_t Pause(bool) override { return 0; }
    int32_t CheckStatus() override { return queued = queued > 50 ? queued - 50 : 0, 0; }
    int32_t GetMelvaneStatus(MELVANESTATUS* out) override {
        *out = MELVANESTATUS{};
        out->timeremaining = queued, out->timeleftinnode = uint32_t(queued), out->nodeduration = 1000, out->beatduration = 250,
        out->barduration = 1000;
        return 1;
    }
    int32_t ReadyForNewRequest() override { return queued < 2000; }
    int32_t TimeRemaining(int32_t i) override { return i <= 0 ? queued : -8; }
    int32_t Play(int32_t, uint32_t, int32_t, int32_t, uint32_t length) override {
        queued += int32_t(std::min<uint32_t>(length, 100000));
        return 1;
    }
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
    int32_t CreateStreamTrack(IMelvaneTrack*& out, int32_t, float, uint32_t, void*) override { return (out = new Track()) ? 0 : -108; }
};
Clock* gClock = nullptr;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    SetMemoryHooks([](uint32_t size) { return std::calloc(1, size); }, [](void* p) { std::free(p); });
    SetImplementationMakers([](MelvaneVoiceFactory*) -> IMelvaneToSnd* { return new Snd(); },
                            [](void*) -> IMelvaneMutex* { return new EngineLock(); },
                            [](void*) -> IMelvaneToReal* { return gClock = new Clock(); });
    MELVANE_linktothreadsys(nullptr);
    MELVANE_linktoaudiosys(nullptr);
    MELVANE_linktofilesys(nullptr);
    MELVANE_callbacks([](uint32_t, int32_t, int32_t, int32_t) {}, nullptr, [](uint32_t, int32_t, int32_t) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Setup();
    // The engine reads the image in place: an aligned copy, as the game's loader gives it.
    std::vector<uint32_t> words((size + 3) / 4 + 1, 0);
    std::memcpy(words.data(), data, size);
    const auto* image = reinterpret_cast<const uint8_t*>(words.data());
    const int32_t project = MELVANE_addmapfile(image, uint32_t(size));
    if (project < 0) {
        for (int32_t i = 0; i < kMaxProjects; ++i)
            if (Project(i)) __builtin_trap();  // a refused map took a slot
        return 0;
    }
    MELVANE_createstreamtrack(0x11000001, "track.mus", 500);
    MELVANE_createstreamimp(0x11000001, 3, 3.5f);
    MELVANE_createstreamtrack(0x11000002, "ram.mus", 100);
    MELVANE_createstreamimp(0x11000002, 3, 3.5f);
    const auto* h = reinterpret_cast<const MELVANEHEADER*>(image);
    const auto* table = reinterpret_cast<const be<uint16_t>*>(image + uint32_t(h->eventoffsets));
    for (uint32_t e = 0; e < h->numevents; ++e) {
        const auto* ev = reinterpret_cast<const MELVANEEVENT*>(image + 4u * uint16_t(table[e]));
        MELVANE_event(0x11000001, (0x01000000u << project) | ev->eventID());
    }
    MELVANE_jump(0x11000001, 0);
    for (int32_t pass = 0; pass < 40; ++pass) {
        gClock->ms += 50;
        MELVANEI_servicetask();
        if (pass % 4 == 0) MELVANEI_servzezezaro();
        if (pass == 10) MELVANE_control(0x11000003, 100);
        if (pass == 20) MELVANE_pause(0x11000001, 1);
        if (pass == 22) MELVANE_pause(0x11000001, 0);
    }
    MELVANE_destroy(0xFFFFFFFF);
    for (int32_t i = 0; i < kMaxProjects; ++i)
        if (Project(i)) __builtin_trap();
    return 0;
}
