#pragma once
// One skater in the world. The actor's listener, graphs, animation and physics come with the
// skater entity; until then an actor is its player index, its place and its velocity.

#include <cstdint>

#include "ztmath/Matrix.h"

namespace Vyk {

class Entity {
public:
    virtual ~Entity() = default;
};

class Actor : public Entity {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;

    int32_t GetPlayerIndex() const { return mPlayerIndex; }
    const Vector3& GetPosition() const { return mTransform.wAxis; }
    const Vector3& GetVelocity() const { return mVelocity; }

    int32_t mPlayerIndex = -1;
    Matrix mTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Vector3 mVelocity{0, 0, 0};
};

}  // namespace Vyk
