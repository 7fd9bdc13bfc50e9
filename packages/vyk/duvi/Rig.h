#pragma once
// The camera man's body: turns a shot's arm (heading, elevation, distance about the subject) and
// look into a smoothly moving camera. The subject's anchor is filtered into a pivot whose height
// follows the ground but not the jumps, the arm is steered away from obstacles ahead (three path
// evaluators), the positioner places the camera clear of the world, and pan and tilt trackers give
// the look a hand-held lag. Everything it owns is made in the constructor; a step allocates nothing.

#include <cstdint>

#include "duvi/CameraAngle.h"
#include "duvi/Interfaces.h"
#include "duvi/Tracker.h"
#include "duvi/Types.h"
#include "ztmath/Quaternion.h"

namespace Duvi {

struct GameCameraParameters;
class ISubject;
class LogicalCameraPositioner;
class BreadcrumbManager;
class PathEvaluator;

inline constexpr float kPushMaxDist = 3.0f;
inline constexpr float kPushMinDist = 2.5f;
inline constexpr float gInitialisationTime = 0.1f;        // s the trackers stay snapped after a teleport
inline constexpr float gCollisionAvoidanceOffTime = 2.0f;  // s without avoidance after a teleport
inline constexpr float kLargestFloat = 3.402823e+38f;

class Rig {
public:
    using Quaternion = zt::math::fpu::QuaternionTemplate<float>;
    using Matrix33 = zt::math::fpu::Matrix33Template<float>;

    Rig(ICollisionQueryServer* server, ITrajectoryPredictorServer* predictors, const GameCameraParameters* parameters,
        AvoidanceType avoidance);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool IsValid() const;  // false when a part could not be allocated
    void Reset();

    // Inputs of a step.
    void SetAnchorMatrix(const Matrix44Affine& m);
    void SetSubjectVelocity(const Vector3& v);  // the change since the last step is the acceleration
    void SetSubjectAngularVelocity(const Vector3& v) { mSubjectAngularVelocity = v; }
    void SetRequestedHeading(float h);            // pulled toward the avoidance heading
    void SetRequestedHeadingNoAvoidance(float h);
    void SetRequestedElevation(float e);
    void SetRequestedDistance(float d) { mDistance = d; }
    void SetHeadingSmoothing(float s) { mHeadingSpeed = 1.0f - ConvertSmoothingValue(s); }
    void SetElevationSmoothing(float s) { mElevationSpeed = 1.0f - ConvertSmoothingValue(s); }
    void SetBlendReferenceHeight(float landingHeight, float duration);
    void SetShakeOffset(const Vector3& v);
    void OnAnchorChanged() { mAnchorJustChanged = true; }

    void DoUpdate(float dt, bool paused, bool isMainCamera);
    void DoFramingUpdate(float dt, bool paused);
    void Teleport();

    Matrix44Affine GetCameraGlobalTransform(bool) const;  // the look's rotation at the positioner's spot
    Matrix44Affine GetAnchorMatrix() const { return mAnchorMatrix; }
    Vector3 GetDesiredCameraPosition() const;
    Vector3 GetDesiredCameraPosition(float heading, float elevation, float distance) const;
    float GetCurrentElevation() const;
    float GetSubjectSpeed() const;  // flat; negative going backwards unless riding fakie
    Vector3 GetReferencePointVelocity() const;
    const LogicalCameraPositioner& GetPositioner() const { return *mLogicalCameraPositioner; }
    LogicalCameraPositioner& GetPositioner() { return *mLogicalCameraPositioner; }

    static float ConvertSmoothingValue(float s) { return 1.0f - (1.0f - s) * (1.0f - s); }
    static float LimitSmoothing(float s) { return s < 1.0f ? (s < 0.9f ? s : 0.9f) : 1.0f; }
    static float EvaluateUmbra(float a, float umbra, float penumbra);

    Matrix44Affine mAnchorMatrix;
    Matrix33 mHumanizedMtx;
    Quaternion mPreviousShotQuat, mTargetQuat;
    PathEvaluator* mPathEvaluatorDesired;
    PathEvaluator* mPathEvaluatorTuckInHeading;
    PathEvaluator* mPathEvaluatorTuckInElevation;
    ITrajectoryPredictor* mPredictorDesired;
    ITrajectoryPredictor* mPredictorTuckedInHeading;
    ITrajectoryPredictor* mPredictorTuckedInElevation;
    AngleTracker* mTrackerHeading;
    AngleTracker* mTrackerElevation;
    AngleTracker* mTrackerPitch;
    AngleTracker* mTrackerYaw;
    Vector3Tracker* mTrackerAnchor;
    LogicalCameraPositioner* mLogicalCameraPositioner;
    BreadcrumbManager* mBreadcrumbManager;
    const GameCameraParameters* mParameters;
    const ISubject* mSubject = nullptr;
    ICollisionQueryServer* mCollisionQueryServer;
    ITrajectoryPredictorServer* mTrajectoryPredictorServer;
    Vector3 mSubjectVelocity, mSubjectAcceleration, mSubjectAngularVelocity;
    Vector3 mLastCameraPos, mLastDesiredCameraPos;
    CameraAngle mRequestedHeading, mPreAvoidanceHeading, mPreAvoidanceElevation, mRequestedElevation;
    CameraAngle mElevationOffset, mIncline, mAvoidanceHeading, mAvoidanceElevation;
    float mSubjectAccelerationScalar, mSubjectAccelerationScalarLast;
    float mCollisionInterpolationTime, mInitialisationTime, mCollisionAvoidanceOffTime;
    float mBlendFromHeight, mBlendToHeight, mBlendToHeightDuration, mBlendToHeightElapsed;
    float mHeadingMirroringMultiplier, mFramingMirroringMultiplier;
    float mRequestedHeight, mReferenceHeight, mReferenceHeightAtLaunch, mInterpolatedHeight;
    float mPushTime, mPumpTime, mDistance, mArmExtension, mHeadingSpeed, mElevationSpeed;
    float mPanSmoothing, mTiltSmoothing, mSubjectTrackerSmoothingTimer, mRoll;
    float mAvoidanceHeadingAmount, mAvoidanceElevationAmount, mSubjectStateTimer;
    uint32_t mUpdateCounter;
    CollisionHint mCollisionHint;
    AvoidanceStrategy mAvoidanceStrategy;
    AvoidanceType mAvoidanceType;
    SubjectState mSubjectState, mSubjectStatePrevious;
    bool mCollisionEnabled, mFollowSubjectInAir, mIsInterpolating, mAnchorMatrixSet, mUpdateTrackersInstantly,
        mCurrentPushIsValid, mAvoidanceOverride, mUseAvoidanceElevation, mFakie, mAnchorJustChanged;
    bool mAnchorJumped = false;  // this update's anchor was beyond the teleport distance: the rig snapped

private:
    void UpdateSubjectState();
    void SetSubjectState(SubjectState s);
    void UpdateSubjectAccelerationScalar();
    void UpdateReferenceHeight(float dt);
    void UpdateInterpolatedHeading(float dt);
    void UpdateInterpolatedElevation(float dt);
    void UpdateAnchorTracker(float dt);
    float CalculatePushSmoothing(float dt);
    float CalculatePumpSmoothing(float dt);
    void UpdateCollisionAvoidance(float dt);
    void UpdateCameraPositioner(float dt, bool isMainCamera);
    void CalculateNewParametersForNewAnchor(const Vector3& cameraPosition);
    void UpdateHeadingTrackerInstant(bool resetVelocity);
    void UpdateElevationTrackerInstant(bool resetVelocity);
    void UpdateAnchorTrackerInstant();
    void SnapPositionerDistance();
};

}  // namespace Duvi
