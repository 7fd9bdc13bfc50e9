#pragma once
// Every sound-interface global the game's sound objects set passes through here, so the audio
// trace and the tests can name what was set and when.

#include <cstdint>

#include "audiocore/SoundInterfaces.h"

namespace Vyk::Audio {

struct SoundGlobalSet {
    const char* name;  // the global's name, a literal
    int32_t value;
};

// Sets the global through its generated setter and keeps the set (the setter's failure, when the
// interface file is missing, is kept too: the game asked for it).
void SetSoundGlobal(const char* name, int32_t value, Dulk::Result (*setter)(int32_t));

// The sets since the last clear, oldest first; at most kKeptSoundGlobalSets kept, the count exact.
constexpr uint32_t kKeptSoundGlobalSets = 64;
uint32_t GetSoundGlobalSetCount();
const SoundGlobalSet* GetSoundGlobalSet(uint32_t i);  // null past the kept ones
void ClearSoundGlobalSets();

}  // namespace Vyk::Audio
