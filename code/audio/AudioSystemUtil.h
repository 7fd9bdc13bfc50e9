#pragma once
// Sound questions others ask of the audio system. The surface-to-material table comes with the
// game-sound work; until then a surface's material is its own number, which indexes the sound
// tuning's sound map directly.

#include <cstdint>

#include "physout/PhysOutTypes.h"

namespace Vyk::Audio {

struct AudioSystemUtil {
    static uint32_t GetAudioMaterial(Physics::tAudioSurfaceType surface) { return uint32_t(surface); }
};

}  // namespace Vyk::Audio
