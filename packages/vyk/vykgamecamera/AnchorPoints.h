#pragma once
// Five pivots the camera may turn about, made from the skater's physics output each step: above the
// board, the hips, below the body in the air, the grind (which runs on with the board between
// grinds) and the world's origin. Their velocities come from successive positions, zero on a
// teleport.

#include <cstdint>

#include "ztmath/Vector.h"

namespace Vyk::Physics {
class PhysOut;
}

namespace Vyk::Camera {

using Vector3 = zt::math::fpu::Vector3Template<float>;

class AnchorPoint {
public:
    AnchorPoint() = default;
    virtual ~AnchorPoint() = default;
    virtual void Update(float dt, bool teleported);
    virtual void SetStanceOffset(float) {}
    virtual Vector3 GetRawPosition() const = 0;
    virtual Vector3 GetRawAngularVelocity() const = 0;

    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    Vector3 mVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mFilteredSubjectPosition{0.0f, 0.0f, 0.0f};
    const Physics::PhysOut* mPhysOut = nullptr;
};

class SkateboardAnchorPoint : public AnchorPoint {
public:
    void SetStanceOffset(float offset) override { mStanceOffset = offset; }
    Vector3 GetRawPosition() const override;  // the deck + 0.3 m up
    Vector3 GetRawAngularVelocity() const override;
    float mStanceOffset = 0.0f;
};

class HipsAnchorPoint : public AnchorPoint {
public:
    Vector3 GetRawPosition() const override;  // the centre of mass
    Vector3 GetRawAngularVelocity() const override { return Vector3(0.0f, 0.0f, 0.0f); }
};

class AirAnchorPoint : public AnchorPoint {
public:
    Vector3 GetRawPosition() const override;  // 0.33 m below the centre of mass along the body
    Vector3 GetRawAngularVelocity() const override;
};

class GrindAnchorPoint : public AnchorPoint {
public:
    void Update(float dt, bool teleported) override;
    Vector3 GetRawPosition() const override { return mRawPosition; }
    Vector3 GetRawAngularVelocity() const override;
    Vector3 mRawPosition{0.0f, 0.0f, 0.0f};
};

class WorldAnchorPoint : public AnchorPoint {
public:
    Vector3 GetRawPosition() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    Vector3 GetRawAngularVelocity() const override { return Vector3(0.0f, 0.0f, 0.0f); }
};

class AnchorPointManager {
public:
    static constexpr uint32_t kNumAnchorPoints = 5;  // skateboard, hips, air, grind, world

    AnchorPointManager();  // false IsValid when the camera memory is short
    ~AnchorPointManager();
    AnchorPointManager(const AnchorPointManager&) = delete;
    AnchorPointManager& operator=(const AnchorPointManager&) = delete;

    bool IsValid() const;
    void UpdateAnchorPoints(float dt, const Physics::PhysOut* physOut, const Vector3& filteredSubjectPosition);
    const AnchorPoint& Get(uint32_t i) const { return *mAnchorPoints[i]; }

    AnchorPoint* mAnchorPoints[kNumAnchorPoints] = {};
    float mStanceOffset = 0.0f;
};

}  // namespace Vyk::Camera
