#pragma once
// A camera man as the game drives it: one update a step, and the frame it publishes.

#include <cstdint>

#include "cameracore/CameraFrame.h"

namespace Duvi {

class ISubject;
class ICollisionQueryServer;
class IShotDatabase;
class IDropPredictor;

class ICameraMan {
public:
    virtual ~ICameraMan() = default;
    virtual void Update(float dt, int32_t cameraIndex, bool paused) = 0;
    virtual const Vyk::CameraCore::CameraFrame* GetFrame() const = 0;
    virtual void SetSubject(const ISubject* subject) = 0;  // and asks for a cut to it
    virtual bool GetIsCameraReady() const = 0;
    virtual ICollisionQueryServer* GetCollisionQueryServer() = 0;
    virtual IShotDatabase* GetShotDatabase() = 0;
    virtual IDropPredictor* GetDropPredictor() = 0;
};

}  // namespace Duvi
