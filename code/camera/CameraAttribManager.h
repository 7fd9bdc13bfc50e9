#pragma once
// The camera's tuning as the attribute system would give it. Until the camera's attribute classes
// come, it reads nothing: the parameters keep the demo tuning they are built with, and an update
// reports no change.

#include "duvi/GameCameraParameters.h"

namespace Vyk::Camera {

class CameraAttribManager {
public:
    bool Update() {  // true when the parameters changed since the last update
        const bool changed = mChanged;
        mChanged = false;
        return changed;
    }
    void MarkChanged() { mChanged = true; }
    const Duvi::GameCameraParameters* GetGameCameraParameters() const { return &mParameters; }
    Duvi::GameCameraParameters* GetGameCameraParameters() { return &mParameters; }

private:
    Duvi::GameCameraParameters mParameters;
    bool mChanged = false;
};

}  // namespace Vyk::Camera
