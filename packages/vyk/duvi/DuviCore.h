#pragma once
// The camera director's factory of camera men and subjects.

#include <cstdint>

namespace Duvi {

class ICameraMan;
class ISubject;
struct CameraManDescriptor;

class DuviCore {
public:
    // Null when the camera memory cannot hold it.
    ICameraMan* CreateCameraMan(const CameraManDescriptor& descriptor);
    void DestroyCameraMan(ICameraMan* cameraMan);  // null is ignored
    ISubject* CreateSubject(uint32_t anchorCount, uint32_t referenceCount, uint32_t compassNorthCount);
    void DestroySubject(ISubject* subject);
};

}  // namespace Duvi
