#include "code/camera/CameraManager.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName = "Vyk::TheCameraManager";

namespace Vyk {

void CameraManager::UpdateDebugCamera() {
    CallTrace("CameraManager::UpdateDebugCamera");
    ++mDebugCameraUpdates;
}

namespace Camera {

CameraManager::CameraManager() { CallTrace("Camera::CameraManager::CameraManager"); }
void CameraManager::Init() { CallTrace("Camera::CameraManager::Init"); }
void CameraManager::Update(float) {
    CallTrace("Camera::CameraManager::Update");
    ++mUpdates;
}

}  // namespace Camera

}  // namespace Vyk
