#pragma once
// A ballistic flight in closed form (start, start velocity, constant gravity and the span of time
// it is meant for) and where a predicted flight meets the world. Times are seconds; frame counts
// turn into times by the single-precision 1/60.

#include <cstdint>

#include "ztmath/Vector.h"

namespace Vyk::Physics {

using TrajVec3 = zt::math::fpu::Vector3Template<float>;

inline constexpr float kTrajectoryFrameTime = 1.0f / 60.0f;

struct tTrajectory {
    tTrajectory() { Reset(); }
    tTrajectory(const tTrajectory&) = default;  // memberwise, like the assignment
    tTrajectory& operator=(const tTrajectory& other) = default;

    void Reset();
    void InitializeTrajectory(const TrajVec3& p0, const TrajVec3& v0, const TrajVec3& g, float T, int framesToShift);

    // The gravity term takes the sign of t: P + V·t + G·t·|t|/2.
    TrajVec3 GetPositionAtT(float t) const;
    TrajVec3 GetVelocityNFramesFromStart(int frames) const;
    void ShiftTrajectoryByIndex(int frames);
    int GetIndexAtTime(float t) const;  // truncated toward zero

    float _GetTimeAtHighestPos() const;
    TrajVec3 _GetHeighestPosition(float& timeOut) const;

    // The sweep step over which a chord strays at most `error` from the flight. Gravity that is
    // not downward or an error bound that is not positive give the whole span as one step.
    float Get_dTWithErrorR(float error) const;

    void AdjustTrajectory(int frames, const TrajVec3& displacement, float maxSpeed);
    void AdjustTrajectory(const TrajVec3& startOffset, int frames, const TrajVec3& targetDisplacement, float maxSpeed);

    // The exact parabola against a plane; count 0, 1 or 2, outputs written only for the solutions
    // found. A plane (nearly) parallel to gravity is met along a straight line: one crossing or
    // none.
    void _TrajectoryPlaneIntersection(const TrajVec3& planePoint, const TrajVec3& planeNormal, int& count,
                                      TrajVec3& pos1, TrajVec3& pos2, float& t1, float& t2) const;
    bool CalcGreatestTimeToIntersectPlane(const TrajVec3& planePoint, const TrajVec3& planeNormal,
                                          float& timeOut) const;

    TrajVec3 m_p0;
    TrajVec3 m_v0;
    TrajVec3 m_g;
    float m_T;  // -1 after a reset
};

struct tCollisionData {
    tCollisionData() = default;
    tCollisionData(const tCollisionData&) = default;
    tCollisionData& operator=(const tCollisionData&) = default;

    TrajVec3 mCollisionPos{0.0f, 0.0f, 0.0f};
    TrajVec3 mCollisionNormal{0.0f, 0.0f, 0.0f};
    float mCollisionT = -1.0f;  // negative: no meeting found
    int32_t mCollisionFrame = 0;
    uint32_t mSurfaceID = 0;  // bits 7 to 11: the physics surface type
};

// A predicted flight as the selector, the wipeout state and the camera keep it.
struct PredictionResults {
    tCollisionData mCollisionInfo;
    tTrajectory mTrajectory;
    float mRadius = 0.0f;
    float mMaxErrorStart = 0.0f;
    float mMaxErrorEnd = 0.0f;
    bool mDrawTrue = false;

    TrajVec3 GetContactPosition() const {
        return mCollisionInfo.mCollisionT >= 0.0f ? mCollisionInfo.mCollisionPos : TrajVec3(0.0f, 0.0f, 0.0f);
    }
    void SetCollisionIndex(int index) {
        mCollisionInfo.mCollisionFrame = index;
        mCollisionInfo.mCollisionT = float(index) * kTrajectoryFrameTime;
    }
};

}  // namespace Vyk::Physics
