#pragma once
// One skater in the world. The actor's listener, graphs, animation and physics come with the
// skater entity; until then an actor is its player index, its place and its velocity, and as a
// trigger tester a standing figure 1.8 tall along its up axis with its centre of mass at 1.

#include <cstdint>

#include "trigger/TriggerTester.h"
#include "ztmath/Matrix.h"

namespace Vyk {

class Entity {
public:
    virtual ~Entity() = default;
};

class Actor : public Entity, public cTriggerTester {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;

    int32_t GetPlayerIndex() const { return mPlayerIndex; }
    const Vector3& GetPosition() const { return mTransform.wAxis; }
    const Vector3& GetVelocity() const { return mVelocity; }

    // cTriggerTester
    bool IsValid() const override { return mPlayerIndex >= 0; }
    int GetID() const override { return mPlayerIndex; }
    Vector3 GetBasePosition() const override { return mTransform.wAxis; }
    Vector3 GetTopPosition() const override { return mTransform.wAxis + mTransform.yAxis * 1.8f; }
    Vector3 GetCentreOfMass() const override { return mTransform.wAxis + mTransform.yAxis; }

    int32_t mPlayerIndex = -1;
    Matrix mTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Vector3 mVelocity{0, 0, 0};
};

}  // namespace Vyk
