// Sub-bank files (".mus" of a bank track): the engine loads the same bytes as each of a bank
// track's three sub-banks (with evictions by priority), completes the loads on task passes, plays
// its beat-wise nodes on timer passes through the binding's bank track (whose record search must
// stay inside the file), unloads and removes the track. No voices: a found record ends in "no
// voice", so every byte of the search and the header bounds is read.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "melvane/MelvaneInternal.h"
#include "melvaneztaudiocore/MelvaneZtAudioCore.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/music/MusicWriter.h"

namespace {

using namespace Melvane;

std::vector<uint8_t> gFile;

// Loads of the one file, each done on the poll after it starts.
struct Files : IMelvaneToReal {
    uint32_t ms = 0;
    bool busy = false;
    uint32_t GetMilliseconds() override { return ms; }
    void* LoadFile(const char* name, uint32_t& fileop, int32_t size) override {
        if (busy || !FileExists(name) || gFile.empty()) return nullptr;
        const size_t n = size < 1 || size_t(size) > gFile.size() ? gFile.size() : size_t(size);
        void* buffer = MemAlloc(uint32_t(n));
        if (!buffer) return nullptr;
        std::memcpy(buffer, gFile.data(), n);
        busy = true, fileop = 5;
        return buffer;
    }
    int32_t LoadFileDone(uint32_t, void*&) override { return busy = false, 1; }
    void FreeFile(void* p) override { MemFree(p); }
    bool FileExists(const char* name) override { return std::strncmp(name, "f/track", 7) == 0; }
    int32_t FileSize(const char* name) override { return FileExists(name) ? int32_t(gFile.size()) : -1; }
};
struct EngineLock : IMelvaneMutex {
    std::recursive_mutex m;
    int32_t Lock(const char*, int32_t timeout) override { return timeout == 0 ? (m.try_lock() ? 1 : 0) : (m.lock(), 1); }
    void Unlock() override { m.unlock(); }
};
struct Snd : IMelvaneToSnd {
    int32_t CreateStreamTrack(IMelvaneTrack*&, int32_t, float, uint32_t, void*) override { return MELVANE_NOTPROVIDED; }
    int32_t CreateBankTrack(IMelvaneTrack*& out, int32_t subBanks, void*) override {
        return (out = new MelvaneTrackDERuvavEdidBank(nullptr, subBanks)) ? 0 : MELVANE_NOMEM;
    }
};
Files* gFiles = nullptr;
std::vector<uint32_t> gMap;  // aligned
uint32_t gMapSize = 0;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    SetMemoryHooks([](uint32_t size) { return std::calloc(1, size); }, [](void* p) { std::free(p); });
    SetImplementationMakers([](MelvaneVoiceFactory*) -> IMelvaneToSnd* { return new Snd(); },
                            [](void*) -> IMelvaneMutex* { return new EngineLock(); },
                            [](void*) -> IMelvaneToReal* { return gFiles = new Files(); });
    MELVANE_linktothreadsys(nullptr);
    MELVANE_linktoaudiosys(nullptr);
    MELVANE_linktofilesys(nullptr);
    // A bank track of three sub-banks (50, 30 and 30 KB, priorities 3, 1, 2, 100 KB, lowest
    // priority purged), two nodes of four beats from samples 0 and 1 of sub-bank 0 and one of sample
    // 0 of sub-bank 2.
    std::vector<uint8_t> map;
    std::string error;
    corvalo::tools::music::BuildMusicMap("track subbanks 3 maxaram 100 purge 2\nsample 0 2000\nsample 1 2000\nsample 0x20000 2000\n"
                                         "node entry part 0 forcesynch playbeats\n  branch 0 127 1\n"
                                         "node play 0 part 0 beats 4 bars 1\n  branch 0 127 2\nnode play 1 part 0 beats 4 bars 1\n  branch 0 127 3\n"
                                         "node play 2 part 0 beats 4 bars 1\n  branch 0 127 1\n"
                                         "event 1\n  loadbank 0\n  loadbank 1\n  loadbank 2\n  branch 0\nevent 2\n  unloadbank 0\n  loadbank 1\n",
                                         {}, map, error);
    // The records: 50, 30 and 30 KB at priorities 3, 1 and 2.
    const uint32_t at = (uint32_t(map[48]) << 24 | uint32_t(map[49]) << 16 | uint32_t(map[50]) << 8 | map[51]);
    const uint32_t rec[3][2] = {{3, 50}, {1, 30}, {2, 30}};
    for (uint32_t i = 0; i < 3 && at + 20 + 16 * i + 16 <= map.size(); ++i) {
        map[at + 20 + 16 * i + 7] = uint8_t(rec[i][0]);
        map[at + 20 + 16 * i + 11] = uint8_t(rec[i][1]);
    }
    gMap.assign(map.size() / 4 + 1, 0);
    std::memcpy(gMap.data(), map.data(), map.size());
    gMapSize = uint32_t(map.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    Setup();
    gFile.assign(data, data + size);
    // The search alone: whatever it finds lies inside the file, its header and data too.
    for (uint32_t index : {0u, 1u, 7u})
        for (uint32_t beat : {0u, 1u, 4u, 70000u})
            if (const MELVANENODEOFFSETS* r = FindBankRecord(data, uint32_t(size), index, beat)) {
                const auto* p = reinterpret_cast<const uint8_t*>(r);
                if (p < data || p + kMusRecordBytes > data + size) __builtin_trap();
                if (16ull * uint32_t(r->snroffset) + uint32_t(r->snrbytes) > size) __builtin_trap();
            }
    if (MELVANE_addmapfile(gMap.data(), gMapSize) < 0) __builtin_trap();
    if (MELVANE_createbanktrack(0x11000001, "f/track.mus", 3) != 0) __builtin_trap();
    MELVANE_event(0x11000001, 0x1000001);
    for (int32_t pass = 0; pass < 60; ++pass) {
        gFiles->ms += 10;
        MELVANEI_servzezezaro();
        if (pass % 5 == 0) MELVANEI_servicetask();
        if (pass == 30) MELVANE_event(0x11000001, 0x1000002);
    }
    MELVANE_destroy(0xFFFFFFFF);
    for (int32_t i = 0; i < kMaxProjects; ++i)
        if (Project(i)) __builtin_trap();
    return 0;
}
