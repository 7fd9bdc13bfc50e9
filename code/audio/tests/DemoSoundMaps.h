#pragma once
// The demo disc's two front-end sound maps, parsed from their sources into the audio system's maps
// (test binaries mount discs of their own, without the maps): tests of the game's callers then
// play the names through the numbers the game ships.

#include <string>

#include "code/audio/AudioSystemUtil.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestPlatform.h"

namespace corvalo::test {

inline void LoadDemoSoundMaps(Vyk::Audio::AudioSystemUtil* audio) {
    const std::string single = ReadHostFile(SourcePath("tools/disc/data/audio/fe/fe_single_map.txt"));
    const std::string persistent = ReadHostFile(SourcePath("tools/disc/data/audio/fe/fe_persistent_map.txt"));
    if (audio->GetFESingleSoundMap()->GetNumSounds() == 0) audio->GetFESingleSoundMap()->Parse(single.data(), uint32_t(single.size()));
    if (audio->GetFEPersistentSoundMap()->GetNumSounds() == 0)
        audio->GetFEPersistentSoundMap()->Parse(persistent.data(), uint32_t(persistent.size()));
}

}  // namespace corvalo::test
