#include "code/sim/provideables/CameraProvideable.h"

#include <cstring>

#include "code/camera/CameraManager.h"
#include "code/sim/provideables/RecordWriter.h"
#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"
#include "duvi/ICameraMan.h"
#include "scaffold/CallTrace.h"

namespace Vyk {

CameraProvideable::CameraProvideable(Camera::CameraManager* cameras, DataSystem::DataMan* dataMan)
    : mCameraManager(cameras), mDataMan(dataMan) {
    CallTrace("CameraProvideable::CameraProvideable");
    if (mDataMan && mCameraManager) mDataProvider = mDataMan->RequestProvider(kProviderID, this, kCapacity);
}

CameraProvideable::CameraProvideable(const Duvi::ICameraMan* cameraMan, DataSystem::DataMan* dataMan)
    : mCameraMan(cameraMan), mDataMan(dataMan) {
    CallTrace("CameraProvideable::CameraProvideable");
    if (mDataMan && mCameraMan) mDataProvider = mDataMan->RequestProvider(kProviderID, this, kCapacity);
}

CameraProvideable::~CameraProvideable() {
    if (mDataMan && mDataProvider) mDataMan->DeleteProvider(mDataProvider);
}

void CameraProvideable::SubmitNow() {
    if (!mDataProvider) return;
    const Duvi::ICameraMan* camera = mCameraMan ? mCameraMan : mCameraManager->GetPrimaryCameraMan();
    const CameraCore::CameraFrame* frame = camera ? camera->GetFrame() : nullptr;
    if (!frame) return;
    uint8_t bytes[kCapacity];
    WriteFrame(*frame, bytes);
    mDataProvider->BeginSubmissions();
    mDataProvider->SubmitData(bytes, int32_t(sizeof bytes), 4);
    mDataProvider->EndSubmissions();
}

void CameraProvideable::WriteFrame(const CameraCore::CameraFrame& frame, uint8_t (&bytes)[kCapacity]) {
    RecordWriter w(bytes);
    w.M43(0, frame.mMatrix);
    w.M43(48, frame.mMatrixPrevious);
    w.V3(96, frame.mVelocity);
    w.V3(108, frame.mAngularVelocity);
    w.F32(120, frame.mFOV);
    w.F32(124, frame.mNearPlane);
    w.F32(128, frame.mMotionBlurMultiplier);
    w.I32(132, frame.mCameraIndexOverride);
    bytes[136] = frame.mHardCut ? 1 : 0;
    std::memset(bytes + 137, 0, 3);
}

}  // namespace Vyk
