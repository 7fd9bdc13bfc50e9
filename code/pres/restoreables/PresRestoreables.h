#pragma once
// The presentation's consumers of recorded frames besides the skater: the camera (view camera of
// the game viewport, or the simulation's movable-object or debug camera while one of them is on),
// the per-skater sound record, the movable objects (the live ones while the movable-object mode or
// a cutscene with characters runs) and the simulation's own record, whose rate the real-time clock
// follows. Each reads slot 0 (the presented frame) and,
// where it blends, slot 1 (the frame before), with t from slot 1 (0) to slot 0 (1). Slot bytes are
// recorded data: a short or missing block leaves the last restored state.

#include <cstdint>
#include <vector>

#include "cameracore/CameraFrame.h"
#include "code/sim/movableobjects/MovableObjectData.h"
#include "code/simpres_shared/SimData.h"
#include "dataman/Restoreable.h"
#include "dataman/TimeController.h"
#include "event/Broadcaster.h"
#include "eventsys/Postrel.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

class CameraRestoreable : public DataSystem::IRestoreable {
public:
    using Matrix = CameraCore::CameraFrame::Matrix;
    static constexpr uint32_t kRecordSize = CameraCore::CameraFrame::kRecordSize;

    CameraRestoreable();
    void Restore(const RestoreData& data, float t) override;

    // Reads one recorded camera block; false (and `out` untouched) when it is too short.
    static bool ReadFrame(const FrameRestoreData& slot, CameraCore::CameraFrame& out);

    const Matrix& GetCameraMatrix() const { return mRAZIroruzActive ? mVAZMatrix : mCameraFrame.mMatrix; }
    float GetFOV() const { return mRAZIroruzActive && mICEFOV != 0.0f ? mICEFOV : mCameraFrame.mFOV; }
    const CameraCore::CameraFrame& GetCameraFrame() const { return mCameraFrame; }
    // While the camera-track runtime drives the view, its matrix and lens into the game view.
    void ApplyVAZView() const;
    uint32_t GetRestores() const { return mRestores; }
    // The matrix the last restore set the view from: the track's, a live camera's or the frame's.
    const Matrix& GetViewMatrix() const { return mViewMatrix; }

    // Written by the camera-track runtime while one of its tracks drives the view.
    bool mRAZIroruzActive = false;
    Matrix mVAZMatrix;
    float mVAZLetterBoxHeight = 0.0f;
    float mICEFOV = 0.0f;

    // Where the view comes from.
    enum class ViewSource : uint8_t { kFrame, kTrack, kMovableObject, kDebug };
    // The simulation's camera that drives the view instead of the recorded one: the movable-object
    // mode's camera while the mode is open, else the debug camera while it is on (its matrix in
    // `out`); kFrame: neither.
    static ViewSource LiveCameraMatrix(Matrix& out);
    ViewSource GetViewSource() const { return mViewSource; }

private:
    void ApplyView(const Matrix& m) const;  // the callers skip a matrix whose eye is not finite

    CameraCore::CameraFrame mCameraFrame;
    Matrix mViewMatrix = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    ViewSource mViewSource = ViewSource::kFrame;
    uint32_t mRestores = 0;
};

// The interpolated sound record of the one skater and the frame's global sound record.
class AudioRestoreable : public DataSystem::IRestoreable {
public:
    static constexpr uint32_t kGlobalSize = 8;
    static constexpr uint32_t kSkaterSize = 432;
    static constexpr uint32_t kWheelsOffset = 160;  // four positions of three floats

    void Restore(const RestoreData& data, float t) override;

    float mGameSpeed = 1.0f;
    bool mIsRewinding = false;
    const uint8_t* mGlobalData = nullptr;  // slot 0's global record, big-endian
    const uint8_t* mSkater = nullptr;      // slot 0's skater record
    const uint8_t* mLocal = nullptr;
    uint32_t mCount = 0;
    // Slot 0's skater record with the wheel positions blended from slot 1 (big-endian as recorded).
    uint8_t mInterpolatedSkater[1][kSkaterSize] = {};

    static constexpr uint32_t kJumpHeightOffset = 132;
    // The restored skater's jump height (0 while no skater record was restored).
    float GetJumpHeight() const;
};

class MovableObjectRestoreable : public DataSystem::IRestoreable {
public:
    static constexpr uint32_t kMaxObjects = 32;   // the movable-objects manager's capacity
    static constexpr uint32_t kRecordBytes = 56;  // u64 id, 12 floats

    explicit MovableObjectRestoreable(::Events::Queues::ThreadSafeSinglePortBroadcaster* pres);
    ~MovableObjectRestoreable() override;
    MovableObjectRestoreable(const MovableObjectRestoreable&) = delete;
    MovableObjectRestoreable& operator=(const MovableObjectRestoreable&) = delete;

    void Restore(const RestoreData& data, float t) override;
    uint32_t GetNumObjects() const { return uint32_t(mObjects.size()); }
    MovableObjectData GetMovableObject(uint32_t index) const { return index < mObjects.size() ? mObjects[index] : MovableObjectData{}; }
    void ReceiveSetMovableObjectsActiveMsg(const cMsgSetMovableObjectsActive& m) { mMovableObjectModeActive = m.fActive; }
    bool IsMovableObjectModeActive() const { return mMovableObjectModeActive; }

private:
    std::vector<MovableObjectData> mObjects;
    bool mMovableObjectModeActive = false;
    HHANDLER mSetMovableObjectsActiveHandle = nullptr;
};

class DebugRenderingRestoreable : public DataSystem::IRestoreable {
public:
    void Restore(const RestoreData& data, float) override {
        mData = data.mRestoreDataContainer[0].pdata;
        mSize = mData ? data.mRestoreDataContainer[0].datasize : 0;
    }
    const uint8_t* mData = nullptr;
    uint32_t mSize = 0;
};

// The simulation's global record; the real-time clock asks it for the simulation's period.
class PresentationRestoreable : public DataSystem::IRestoreable, public DataSystem::IQueryForCurrentUpdateRate {
public:
    PresentationRestoreable() { mLastSimData.mLastKnownSimRate = 1.0f / 60.0f; }
    void Restore(const RestoreData& data, float t) override;
    float GetCurrentUpdateRate() const override { return mLastSimData.mLastKnownSimRate; }
    void OnAttributeChangedNotify(uint64_t) { mAttribDataChangedTimer = 60; }

    SimData mLastSimData;
    int32_t mAttribDataChangedTimer = 0;
};

}  // namespace Vyk
