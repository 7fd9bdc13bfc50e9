#pragma once
// The physics output modules and the per-physical input of their conditioners, and the
// trajectory predictor. The modules come with the skater physics; until then each call is
// counted and named on the call trace.

#include <cstdint>

#include "ztmath/Vector.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk {
class SkaterManager;
}
namespace Vyk::Physics {

class IIsland;

struct PhysOutConditionerExternalInput {
    bool mActivateTrickPattern[3] = {false, false, false};
    bool mDeactivateTrickPattern[3] = {false, false, false};
    uint32_t mTick = 0;
    uint32_t mVisualTick = 0;
    uint32_t mLastFrameNumberWritten = 0;
    uint32_t mNumNearbyVehicles = 0;
    uint32_t mNumNearbyPedestrians = 0;
    bool mManualsAreConnectors = false;
    bool mResetSequence = false;
    bool mResetScoring = false;
    bool mIsMultiplierActive = false;
    bool mIsRecordingAIPath = false;
    bool mResetPathRecording = false;
    bool mIsCrouching = false;
};

enum eUpdateFlag : uint32_t { FLAG_Simulation = 1 };

class PhysicsOutput {
public:
    void Init(::Events::Queues::ThreadSafeSinglePortBroadcaster* challengeBroadcaster, SkaterManager* skaters);
    void UpdateAll(uint32_t flag);
    uint32_t GetUpdates() const { return mUpdates; }

private:
    uint32_t mUpdates = 0;
};

class Predictor {
public:
    Predictor(IIsland* island, const zt::math::fpu::Vector3Template<float>& gravity);
    void Update();
    IIsland* GetIsland() const { return mIsland; }
    const zt::math::fpu::Vector3Template<float>& GetGravity() const { return mGravity; }

private:
    IIsland* mIsland;
    zt::math::fpu::Vector3Template<float> mGravity;
};

struct TrajectorySelector {
    static inline Predictor* sPredictor = nullptr;
};

}  // namespace Vyk::Physics
