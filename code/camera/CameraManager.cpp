#include "code/camera/CameraManager.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName = "Vyk::TheCameraManager";

namespace Vyk {

void CameraManager::UpdateDebugCamera() {
    CallTrace("CameraManager::UpdateDebugCamera");
    ++mDebugCameraUpdates;
}

}  // namespace Vyk
