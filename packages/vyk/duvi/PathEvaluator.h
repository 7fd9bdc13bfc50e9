#pragma once
// How soon a point moving on from where it is will hit something: the world through a flight
// prediction answered on a later step, and moving obstacles (pedestrians, vehicles; the game has
// none) by sphere sweeps.

#include <array>
#include <cstdint>

#include "ztmath/Vector.h"

namespace Duvi {

class ITrajectoryPredictor;

struct Obstacle {
    zt::math::fpu::Vector3Template<float> mPos, mVelocity;
    float mRadius;
};

struct PathEvaluatorInput {
    zt::math::fpu::Vector3Template<float> mPos{0.0f, 0.0f, 0.0f}, mVelocity{0.0f, 0.0f, 0.0f};
    uint8_t mIsInAir = 0;
    float mRadius = 0.0f;
    uint8_t mDebug = 0;
    float mLookaheadTime = 0.0f;
};

struct PathEvaluatorOutput {
    float mCollisionTime = 3.402823e+38f;  // seconds; the largest float when nothing is ahead
    float mLastValidCollisionTime = 3.402823e+38f;
    uint8_t mValid = 0;
    uint8_t mWasInAir = 0;  // the answered query was asked in the air
};

class PathEvaluator {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    enum QueryState : uint32_t { QS_NONE = 0, QS_WAITING = 1 };
    static constexpr uint32_t kMaxObstacles = 100;

    explicit PathEvaluator(ITrajectoryPredictor* predictor);
    void Update(float dt);

    // Two moving spheres: the time of first contact, 0 when already touching; false when they
    // never meet.
    static bool SphereTest(const Vector3& pa, const Vector3& va, float ra, const Vector3& pb, const Vector3& vb, float rb,
                           float& t);

    std::array<Obstacle, kMaxObstacles> mObstacles;
    uint32_t mNumObstacles = 0;
    ITrajectoryPredictor* mTrajectoryPredictor;
    QueryState mStaticQueryState = QS_NONE;
    PathEvaluatorInput mInput;
    PathEvaluatorOutput mOutput;
    uint8_t mWasInAir = 0;

private:
    void UpdateStatic();
    void UpdateDynamic();
};

}  // namespace Duvi
