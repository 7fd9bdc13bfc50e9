// Front-end sound map text: any bytes parse into at most the map's capacity of entries, each name
// shorter than the bound and terminated, and every entry can be played, started and stopped.
#include <cstdlib>
#include <cstring>

#include "code/audio/SoundMap.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    corvalo::fuzz::Platform();
    static Vyk::Audio::cFeSingleSoundMap* single = nullptr;
    static Vyk::Audio::cPersistentSoundMap* persistent = nullptr;
    delete single;
    delete persistent;
    single = new Vyk::Audio::cFeSingleSoundMap;
    persistent = new Vyk::Audio::cPersistentSoundMap;
    single->Parse(reinterpret_cast<const char*>(data), uint32_t(size));
    persistent->Parse(reinterpret_cast<const char*>(data), uint32_t(size));
    if (single->GetNumSounds() > 100 || persistent->GetNumSounds() > 50) std::abort();  // past the capacity
    for (int32_t i = 0; i < persistent->GetNumSounds(); ++i) {
        const char* name = persistent->GetKey(i);
        if (std::strlen(name) >= Vyk::Audio::cPersistentSoundMap::kMaxName) std::abort();  // a name past its bound
        single->play(single->GetKey(i < single->GetNumSounds() ? i : 0));
        persistent->startPersistentSound(name, i, i);
        if (!persistent->IsPlaying(name)) std::abort();  // a started loop does not run
    }
    for (int32_t i = 0; i < persistent->GetNumSounds(); ++i) persistent->stopPersistentSound(persistent->GetKey(i));
    if (persistent->GetPlayingCount() != 0) std::abort();  // a loop runs past its stop
    return 0;
}
