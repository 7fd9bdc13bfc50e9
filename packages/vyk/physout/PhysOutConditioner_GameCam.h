#pragma once
// Tenth conditioner: a grind target for the cameras that does not jump when the rail segment or
// the grind type changes (the pop smoother hides the jump).

#include "physout/IPhysOutConditioner.h"
#include "physout/PhysOut.h"
#include "physutility/PopSmoother.h"

namespace Vyk::Physics {

class PhysOutConditioner_GameCam : public IPhysOutConditioner {
public:
    static constexpr float kSmoothness = 0.95f;

    explicit PhysOutConditioner_GameCam(PhysOut* physOut);
    void Update(const PhysOutConditionerExternalInput& input) override;
    void Reset() override;

private:
    void UpdateGrindTarget();

    PopSmoother<Vec3> mGrindPosSmoother;
    float mLastPrimitiveMidpointX;
    float mLastPrimitiveMidpointY;
    float mLastPrimitiveMidpointZ;
    eGrindType mLastGrindType;
    bool mWasGrinding;
};

}  // namespace Vyk::Physics
