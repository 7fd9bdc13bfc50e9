#pragma once
// The physics output modules and the trajectory predictor. The modules come with the skater
// physics; until then each call is counted and named on the call trace.

#include <cstdint>

#include "physout/PhysOutConditionerExternalInput.h"
#include "ztmath/Vector.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk {
class SkaterManager;
}
namespace Vyk::Physics {

class IIsland;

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
