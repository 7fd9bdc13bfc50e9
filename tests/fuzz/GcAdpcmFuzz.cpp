// GC ADPCM samples for the hardware player: the file check, then, for a file it accepts, a
// hardware voice set up from it in console memory. Every AX voice it programs must address only
// the sample's own bytes.
#include <cstring>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/ax/AX.h"
#include "platform/os/OSMemory.h"
#include "tests/fuzz/AudioPass.h"
#include "tests/fuzz/FuzzSupport.h"
#include "ztcore/ConsoleAddress.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/plugins/HwPlayer.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

using namespace zt::audio::core;

namespace {

constexpr uint32_t kMaxSample = 1u << 16;

struct Engine {
    Engine() {
        system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 16384);
        system->SetSampleRate(32000.0f);
        system->Lock();
        system->RegisterStandardRunTime();
        system->Unlock();
        mixer = new Mixer();
        AXInit();
        WiiHal::GetInstance()->mProcessHwPlugIns = 8;  // every pass a hardware frame
        memory = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(kMaxSample, 32));
    }
    void Pass() { corvalo::fuzz::AudioPass(system, mixer); }
    System* system;
    Mixer* mixer;
    uint8_t* memory;
};

uint32_t Address(uint16_t hi, uint16_t lo) { return uint32_t(hi) << 16 | lo; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxSample) return 0;
    corvalo::fuzz::Platform();
    static Engine engine;
    std::memcpy(engine.memory, data, size);
    const uint32_t n = uint32_t(size);
    SampleHeader header{};
    if (ValidateSampleFile(engine.memory, n) != SampleFileCheck::kOk || !SndPlayer1::UnpackHeader(engine.memory, n, &header) ||
        header.codec != SNDPLAYER_CODEC_GCADPCM)
        return 0;

    const uint8_t channels = uint8_t(std::min<uint32_t>(header.numChannels, 6));
    const PlugInConfig1 config{nullptr, HwPlayer::GetPlugInDescRunTime(), channels};
    engine.system->Lock();
    Voice* voice = Voice::CreateInstanceBody(engine.system, 0, 1, &config);
    engine.system->Unlock();
    if (!voice) return 0;
    Param p[3];
    p[0].SetPointer(engine.memory);
    p[1].SetFloat(0.0f);
    engine.system->Lock();
    voice->GetPlugIn(0)->EventEvent(0, p);
    engine.system->Unlock();
    engine.Pass();
    // Nibble addresses of the sample's first and last byte.
    const uint32_t first = 2 * zt::core::ToConsoleAddress(engine.memory);
    const uint32_t last = first + 2 * n - 1;
    const auto* player = static_cast<const HwPlayer*>(voice->GetPlugIn(0));
    for (const AXVPB* ax : player->mpHwVoices) {
        if (!ax) continue;
        const AXPBADDR& a = ax->pb.addr;
        for (uint32_t address : {Address(a.currentAddressHi, a.currentAddressLo), Address(a.loopAddressHi, a.loopAddressLo),
                                 Address(a.endAddressHi, a.endAddressLo)})
            if (address < first || address > last) __builtin_trap();
    }
    for (int i = 0; i < 3; ++i) engine.Pass();
    engine.system->Lock();
    voice->Release();
    engine.system->Unlock();
    engine.Pass();
    return 0;
}
