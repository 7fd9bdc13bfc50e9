#pragma once
// What the audio benches share: one engine pass as the output thread runs it.

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"

namespace corvalo::bench::audio {

inline constexpr double kPassSeconds = 256.0 / 32000.0;

// Commands, then the mix, at 32 kHz; the engine clock moves on by one pass.
inline void MixPass(zt::audio::core::System* system, zt::audio::core::Mixer* mixer) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    zt::audio::core::MixerExecuteParams params{system->mSystemTime, system->mpVoiceListNodes, 32000.0f,
                                               system->mNumActiveVoices, 0, 1};
    mixer->Execute(&params);
    system->mSystemTime += kPassSeconds;
    system->ExecuteCommandsUnlock();
}

}  // namespace corvalo::bench::audio
