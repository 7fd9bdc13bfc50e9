#pragma once
// One engine pass as the output thread runs it, for the audio fuzz targets: commands, then the
// mix at 32 kHz; the engine clock moves on by one pass.
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"

namespace corvalo::fuzz {

inline void AudioPass(zt::audio::core::System* system, zt::audio::core::Mixer* mixer) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    zt::audio::core::MixerExecuteParams params{system->mSystemTime, system->mpVoiceListNodes, 32000.0f,
                                               system->mNumActiveVoices, 0, 0};
    mixer->Execute(&params);
    system->mSystemTime += 256.0 / 32000.0;
    system->ExecuteCommandsUnlock();
}

}  // namespace corvalo::fuzz
