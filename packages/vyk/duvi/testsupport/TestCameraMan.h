#pragma once
// A camera man for tests and benches: it publishes whatever frame it was last given and does
// nothing else. Ready from the start; it has no collision, shots or drop prediction.

#include "duvi/ICameraMan.h"

namespace Duvi::Test {

class TestCameraMan final : public ICameraMan {
public:
    void Update(float, int32_t, bool) override { ++mUpdates; }
    const Vyk::CameraCore::CameraFrame* GetFrame() const override { return &mFrame; }
    void SetSubject(const ISubject* subject) override { mSubject = subject; }
    bool GetIsCameraReady() const override { return true; }
    ICollisionQueryServer* GetCollisionQueryServer() override { return nullptr; }
    IShotDatabase* GetShotDatabase() override { return nullptr; }
    IDropPredictor* GetDropPredictor() override { return nullptr; }

    void SetFrame(const Vyk::CameraCore::CameraFrame& frame) { mFrame = frame; }
    const ISubject* GetSubject() const { return mSubject; }
    uint32_t GetUpdates() const { return mUpdates; }

private:
    Vyk::CameraCore::CameraFrame mFrame;
    const ISubject* mSubject = nullptr;
    uint32_t mUpdates = 0;
};

}  // namespace Duvi::Test
