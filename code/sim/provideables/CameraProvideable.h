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

namespace Vyk {

class CameraProvideable : public DataSystem::IProvideable {
public:
    static constexpr uint32_t kProviderID = 2;
    static constexpr uint32_t kCapacity = CameraCore::CameraFrame::kRecordSize;

    // No store or no camera manager: nothing is recorded.
    CameraProvideable(Camera::CameraManager* cameras, DataSystem::DataMan* dataMan);
    ~CameraProvideable() override;  // gives the provider back
    CameraProvideable(const CameraProvideable&) = delete;
    CameraProvideable& operator=(const CameraProvideable&) = delete;

    void SubmitNow() override;
    DataSystem::DataProvider* GetProvider() const { return mDataProvider; }

    // The frame as recorded: big-endian, 3 zero bytes after the hard-cut flag.
    static void WriteFrame(const CameraCore::CameraFrame& frame, uint8_t (&bytes)[kCapacity]);

private:
    DataSystem::DataProvider* mDataProvider = nullptr;
    Camera::CameraManager* mCameraManager;
    DataSystem::DataMan* mDataMan;
};

}  // namespace Vyk
