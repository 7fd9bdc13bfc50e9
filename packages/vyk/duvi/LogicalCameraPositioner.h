#pragma once
// Puts the camera at the end of the rig's arm without passing through the world: a sphere is swept
// from a point on the skater to the wanted spot and the arm shortened on a hit; other start points
// are tried, a start point inside geometry is moved out, the arm turns to the avoidance direction,
// and as a last resort the camera goes round the skater in 10 degree steps. It keeps the last good
// spot for when nothing works, and says when the camera jumped (a hard cut).

#include <cstdint>

#include "duvi/CameraAngle.h"
#include "duvi/Interfaces.h"
#include "duvi/Tracker.h"
#include "duvi/Types.h"

namespace Duvi {

struct GameCameraParameters;

inline constexpr int32_t kMaxFinalRetries = 36;  // a turn in 10 degree steps
inline constexpr float kAddedOffset = 0.05f;     // m a start point moves out of geometry
inline constexpr uint32_t kMaxStartPositions = 3;
inline constexpr int32_t kMaxAnchorRetries = 10;

class LogicalCameraPositioner {
public:
    LogicalCameraPositioner(ICollisionQueryServer* server, const GameCameraParameters* parameters, bool usesAvoidance);
    virtual ~LogicalCameraPositioner() = default;

    void SetRequestedDistance(float distance);  // NaN counts as 1 m
    void SetShakeOffset(const Vector3& offset);  // faded back in over 5 s after a collision
    void Update(float dt);

    // (0, 0, distance) turned by elevation about x and heading about y, plus offset and anchor.
    static Vector3 CalculateCameraPosition(const Vector3& anchor, const Vector3& offset, float elevation, float heading,
                                           float distance);

    ScalarTracker mDistanceTracker;
    ScalarTracker mTrackerNearPlane;
    NullFatLineVsWorldResult mNullFatLineVsWorldResult;
    ICollisionQueryServer* mCollisionQueryServer;
    const GameCameraParameters* mParameters;
    Vector3 mCollisionStartPos[kMaxStartPositions] = {};
    Vector3 mCurrentCollisionStartPosition{0.0f, 0.0f, 0.0f};
    Vector3 mAnchorPos{0.0f, 0.0f, 0.0f};
    Vector3 mCameraPosition{0.0f, 0.0f, 0.0f}, mLastCameraPosition{0.0f, 0.0f, 0.0f}, mLastGoodCameraPosition{0.0f, 0.0f, 0.0f};
    Vector3 mShakeOffset{0.0f, 0.0f, 0.0f};
    CameraAngle mAvoidanceHeading, mAvoidanceElevation, mHeading, mElevation;
    float mRequestedDistance = 1.0f;
    float mNearClippingDistance = 0.0f;
    float mCollisionSphereRadius = 0.14f;
    float mTimeSinceLastCollision = 3.402823e+38f;
    float mMinimumDistance = 0.5f;
    uint32_t mCollisionStartPositionCount = 0, mCollisionStartPositionIndex = 0;
    bool mColliding = false, mRequestAvoidance = false, mUsingAvoidancePosition = false, mUsesAvoidance,
         mCameraPositionInvalid = false, mAnchorColliding = false, mRetryWhilstPositioning = false,
         mDoHeavyweightHardCutCheck = false, mHeadingElevationContinuous = false, mCollisionCheck = true,
         mIsHardCut = false, mChangedCollisionStartPositionIndex = true;

private:
    ePositionResult AttemptPositionCamera();
    const IFatLineVsWorldResult* ArmCollisionTest();
    bool IntersectsSubject(const Vector3& p);
    void PositionCamera();
    void UpdateDistanceTracker(float dt);
    void UpdateHardCutFlag(bool wasColliding);
    void SnapDistanceTracker(float distance);
};

}  // namespace Duvi
