#pragma once
// The camera manager as the game module drives it: the debug camera's update once a simulation
// step. The cameras come with their subsystem; until then the update is counted and reported.
#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk {

class CameraManager {
public:
    void UpdateDebugCamera();
    uint32_t GetDebugCameraUpdates() const { return mDebugCameraUpdates; }

private:
    uint32_t mDebugCameraUpdates = 0;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName;
