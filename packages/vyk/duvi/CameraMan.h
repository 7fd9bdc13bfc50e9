#pragma once
// One view of the skater: it reads the subject, derives what the camera needs from it (flight
// progress, slope angles, turning times, stance mirroring, landings and grinds), lets the shot
// manager give the shot, hands the shot's arm and look to the rig, adds shake and publishes a camera
// frame. After a reset it cuts hard for 5 s (0.3 s after a teleport) and is ready on its 31st update.
// Per step: PreUpdate, the camera graph, then Update.

#include <cstdint>

#include "cameracore/CameraFrame.h"
#include "duvi/CameraAngle.h"
#include "duvi/ICameraMan.h"
#include "duvi/Interfaces.h"
#include "duvi/Shot.h"
#include "duvi/Tracker.h"
#include "duvi/Types.h"

class IActivityController;

namespace Duvi {

struct GameCameraParameters;
class Subject;
class ShotManager2;
class FrameComposer;
class Rig;
class ShakeEffect;

struct CameraManDescriptor {
    IShotDatabase* mShotDatabase = nullptr;
    ICollisionQueryServer* mCollisionQueryServer = nullptr;
    ITrajectoryPredictorServer* mTrajectoryPredictorServer = nullptr;
    const GameCameraParameters* mParameters = nullptr;
    IGrindDetector* mGrindDetector = nullptr;
    IDropPredictor* mDropPredictor = nullptr;  // must be present, as the grind detector
    AvoidanceType mAvoidanceType = eAvoidanceType_None;
    IActivityController* mActivityController = nullptr;  // not used
};

class CameraMan : public ICameraMan {
public:
    explicit CameraMan(const CameraManDescriptor& descriptor);
    ~CameraMan() override;
    CameraMan(const CameraMan&) = delete;
    CameraMan& operator=(const CameraMan&) = delete;

    bool IsValid() const;  // false when a part could not be allocated
    void Reset();

    void Update(float dt, int32_t cameraIndex, bool paused) override;
    const Vyk::CameraCore::CameraFrame* GetFrame() const override { return &mFrame; }
    void SetSubject(const ISubject* subject) override;
    bool GetIsCameraReady() const override { return mCameraReady; }
    ICollisionQueryServer* GetCollisionQueryServer() override;
    IShotDatabase* GetShotDatabase() override;
    IDropPredictor* GetDropPredictor() override { return mDropPredictor; }

    void PreUpdate(float dt, int32_t cameraIndex, bool paused);
    void Teleport();  // cut to the ideal camera now
    void RequestTeleport() { mTeleportRequested = true; }  // at the end of the next Update

    // What camera-graph conditions and blended shots read.
    bool GetIsSubjectOnGround() const;
    bool GetIsGrinding() const;
    bool GetWasGrinding() const;
    bool GetIsPreparingToJump() const;
    bool GetIsInManual() const;
    bool GetIsGrindForwards() const;
    float GetAnimationTurn() const;
    float GetAnimationTargetLean() const;
    float GetAnimationInputLean() const;
    float GetUpcomingGrindAngle() const;
    float GetTrajectoryProgress() const;
    float GetTrajectoryProgressWarped() const;
    float GetTrajectoryCollisionTime() const;
    float GetHeightRelativeToTakeoff() const;
    float GetPreviousDistance() const;
    float GetLookStickHeading() const;
    float GetWorldHeading(float heading, CompassNorthID north) const;
    float GetCompassNorth(CompassNorthID north) const;
    static float GetVerticalFOVFromLensSize(float lensLength, float filmWidth, float aspectRatio);  // degrees

    const Rig* GetRig() const { return mRig; }
    Rig* GetRig() { return mRig; }
    const ShotManager2* GetShotManager() const { return mShotManager; }
    const ISubject* GetSubject() const { return mSubject; }

    Vyk::CameraCore::CameraFrame mFrame;
    Vyk::CameraCore::CameraFrame mPhysOutFrame;
    ScalarTracker mHeadingMirroringTracker, mFramingMirroringTracker;
    IGrindDetector* mGrindDetector;
    IDropPredictor* mDropPredictor;
    const GameCameraParameters* mParameters;
    ShotManager2* mShotManager;
    FrameComposer* mFrameComposer;
    Rig* mRig;
    ShakeEffect* mShakeEffect;
    const ISubject* mSubject = nullptr;
    Vector3 mAnchorPos, mAnchorPosPrevious, mAnchorVelocity, mWorldAnchorPos;
    Vector3 mCameraVelocity, mCameraAngularVelocity;  // m/s; rad/s about each Euler axis
    Vector3 mTrajectoryLandingNormal, mLaunchPos, mInclineNormal, mSubjectVelocityPrevious;
    uint32_t mCurrentAnchorPointID = 0, mPreviousAnchorPointID = 0;
    CameraAngle mFrontsideAngle, mInclineDownhillHeading, mInclineAngle, mInclineAngleAbs, mInclineAbsAtLaunch,
        mInclineAtLanding, mInclineAbsAtLanding, mInclineAlignmentAngle, mGrindInclineAngle;
    float mAnchorPointTime = 0.0f;
    float mCameraVerticalFOV = 0.0f;
    float mHeadingFollowsModelTime;  // s of hard cuts left
    float mMaximumPredictorHeight, mMaximumPredictorHeightTime;
    float mTimeSinceInAir;
    float mTrajectoryLandingHeight, mTrajectoryHeightDistanceRatio, mTransferAngle, mDistanceAtLaunch;
    float mTurningTime, mTurningCentredTime;
    float mOpacity;
    float mAspectRatio;
    float mPreviousHeading;
    float mMotionBlurMultiplier;
    uint32_t mUpdateCounter;
    bool mAnchorJustChanged, mHardCut, mSubjectOnGroundPrevious, mFrontside, mReentry, mReadPredictorHeight,
        mMirroredStance, mTrajValidPrevious, mTeleported, mCameraReady, mTeleportRequested;

private:
    void UpdateTimeInAir(float dt);
    void UpdateTurningTime(float dt);
    void UpdateTurningCentredTime(float dt);
    void UpdateGrindDetection(float dt);
    void UpdateTrajectoryData(float dt);
    void UpdateTransferAngle();
    void UpdateInclineAngle();
    void UpdateMirroringMultiplier(float dt);
    void UpdateDropPrediction(float dt);
    void UpdateRig(float dt, bool paused, bool isMainCamera);
    void UpdateRigSubjectMatrix(float dt);
    bool UpdateAnchor(float dt);
    void SetAnchorSource(uint32_t id);
    void UpdateAvoidanceType();
    bool CheckAirCameraCollision() const;
    bool CheckAirAnchorCollision() const;
    Matrix44Affine GetSkateboardFlatMtx() const;
};

}  // namespace Duvi
