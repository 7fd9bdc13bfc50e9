#pragma once
// What every scoring part of a skater shares in one step: the step's ticks, the take-off normal,
// and how many nearby vehicles and pedestrians the skater is above.

#include <cstdint>

#include "ztmath/Vector.h"

namespace Vyk::Physics {
class PhysOut;
struct PhysOutConditionerExternalInput;
}  // namespace Vyk::Physics

namespace Vyk::Score {

class GlobalMetrics {
public:
    enum eOverUnder : int32_t { eUnder = 0, eOver = 1, eOutOfReach = 2 };
    static constexpr float kPedestrianRadius = 0.5f;
    static constexpr float kVehicleOriginRaise = 0.51f;  // along the vehicle's up axis

    explicit GlobalMetrics(Physics::PhysOut* physOut);
    void Reset();  // take-off normal up
    void DigestExternalInput(const Physics::PhysOutConditionerExternalInput& input);  // ticks, recounts
    void Update();       // take-off normal from the ground or grind the skater is on
    void FillPhysOut();  // over a vehicle, over a pedestrian

    // Over when the point is below the skater within the radius (horizontally), under when above.
    static eOverUnder IsSkaterOverOrUnderPoint(const zt::math::fpu::Vector3Template<float>& skater,
                                               const zt::math::fpu::Vector3Template<float>& point, float radius);

    zt::math::fpu::Vector3Template<float> mTakeoffNormal{0.0f, 1.0f, 0.0f};
    Physics::PhysOut* mPhysOut;
    uint32_t mTick = 0;  // simulation tick
    uint32_t mVisualTick = 0;
    uint32_t mLastFrameNumberWritten = 0;  // replay position
    uint32_t mOverVehicleCount = 0;
    uint32_t mOverPedestrianCount = 0;

private:
    void UpdateOverVehicleCount(const Physics::PhysOutConditionerExternalInput& input);
    void UpdateOverPedestrianCount(const Physics::PhysOutConditionerExternalInput& input);
};

}  // namespace Vyk::Score
