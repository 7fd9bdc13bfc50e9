#pragma once
// Provider 2 of the frame store: the primary camera's frame, recorded once per gathered frame so
// that the presentation places the view from recorded frames alone.

#include <cstdint>

#include "cameracore/CameraFrame.h"
#include "dataman/Restoreable.h"

namespace DataSystem {
class DataMan;
class DataProvider;
}
namespace Vyk::Camera {
class CameraManager;
}
namespace Duvi {
class ICameraMan;
}

namespace Vyk {

class CameraProvideable : public DataSystem::IProvideable {
public:
    static constexpr uint32_t kProviderID = 2;
    static constexpr uint32_t kCapacity = CameraCore::CameraFrame::kRecordSize;

    // No store or no camera manager: nothing is recorded. The camera manager's primary camera man
    // is asked each frame; none (no local skater) records nothing.
    CameraProvideable(Camera::CameraManager* cameras, DataSystem::DataMan* dataMan);
    // A fixed camera man instead (tests, benches).
    CameraProvideable(const Duvi::ICameraMan* cameraMan, DataSystem::DataMan* dataMan);
    ~CameraProvideable() override;  // gives the provider back
    CameraProvideable(const CameraProvideable&) = delete;
    CameraProvideable& operator=(const CameraProvideable&) = delete;

    void SubmitNow() override;
    DataSystem::DataProvider* GetProvider() const { return mDataProvider; }

    // The frame as recorded: big-endian, 3 zero bytes after the hard-cut flag.
    static void WriteFrame(const CameraCore::CameraFrame& frame, uint8_t (&bytes)[kCapacity]);

private:
    DataSystem::DataProvider* mDataProvider = nullptr;
    Camera::CameraManager* mCameraManager = nullptr;
    const Duvi::ICameraMan* mCameraMan = nullptr;
    DataSystem::DataMan* mDataMan;
};

}  // namespace Vyk
