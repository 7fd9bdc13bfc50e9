#pragma once
// The drop predictor: probes ahead of the moving skater for ground that falls away (a ledge, a
// stair) and turns the deepest drop into extra camera elevation, so the camera tilts up before the
// skater goes over. One probe a step, in turn, so the five probes are all fresh every five steps;
// a probe taken earlier counts until it is retaken or the path ahead is blocked.
//
// The grind detector looks for an edge ahead to grind and keeps the anticipation the camera man
// fades toward. Its candidate search finds no edge yet, so no position is ever valid and the
// anticipation falls to 0; the anticipation rule holds for any search put in its place.

#include <cstdint>

#include "duvi/Interfaces.h"
#include "duvi/Tracker.h"

namespace Duvi {

struct GameCameraParameters;

struct DropTest {
    Vector3 start{0.0f, 0.0f, 0.0f};  // ahead of the skater, at its height
    Vector3 end{0.0f, 0.0f, 0.0f};    // the lowest point probed, or the hit
    bool mIsValid = false;            // taken since the path was last cleared
    bool mHitFound = false;
    float mDropDistance = 0.0f;       // to the hit, or the deepest probed when nothing was hit
};

class DropPredictor : public IDropPredictor {
public:
    static constexpr int32_t kNumTests = 5;

    DropPredictor(const GameCameraParameters* parameters, ICollisionQueryServer* server);

    void Update(float dt, const Vector3& position, const Vector3& velocity, bool enabled) override;
    float GetLargestDrop() const override { return mDropTests[mLargestDropIndex].mDropDistance; }
    float GetElevationOffset() const override { return mCurrentElevationOffset; }
    float GetDistanceOffset() const override { return mCurrentDistanceOffset; }

    const GameCameraParameters* mParameters;
    ICollisionQueryServer* mCollisionServer;
    DropTest mDropTests[kNumTests];
    Vector3 mVelocity{0.0f, 0.0f, 0.0f};  // y = 0
    float mCurrentDistanceOffset = 0.0f;  // never changed
    float mCurrentElevationOffset = 0.0f;  // radians
    float mTestStepSize = 0.0f;
    float mSmoothing = 0.0f;               // 0 ... 1
    float mTargetElevationOffset = 0.0f;   // radians
    int32_t mCurrentDropIndex = 0;
    int32_t mLargestDropIndex = 0;
    ScalarTracker mTrackerSmoothing{1.0f / 60.0f, 0.0f, 0.0f};
    bool mWasUsingDropCurve = true;
    int32_t mPreviousNumValidDrops = 0;

private:
    void TakeProbe(const Vector3& position);
    void UpdateCameraValues(float dt, bool enabled);
    int32_t CountValidTests() const;  // from probe 0 to the first invalid one
};

class GrindDetector : public IGrindDetector {
public:
    explicit GrindDetector(const GameCameraParameters* parameters);

    void Reset();
    void Update(const Matrix44Affine& frustum, float speed, bool skip) override;
    void UpdateGrindAnticipation(float dt, const Vector3& from, const Vector3& to) override;
    bool GetGrindPositionValid() const override { return mGrindPosValid; }
    Vector3 GetGrindPos() const override { return mNearestGrindPos; }
    float GetGrindPosAngle() const override { return mGrindPosAngle; }
    float GetGrindHeading() const override { return mGrindHeading; }
    float GetGrindAnticipation() const override { return mGrindAnticipation; }  // the linear value

    // How far ahead the last Update looked: speed times the look-ahead time, within its limits.
    float GetLookaheadDistance() const { return mLookaheadDistance; }
    // In the ground plane: `to` lies within `radius` of the line from `from` through the candidate.
    bool GetCameraToGrindIsObscured(const Vector3& from, const Vector3& to, float radius) const;

    const GameCameraParameters* mParameters;
    Vector3 mNearestGrindPos{0.0f, 0.0f, 0.0f};
    float mGrindPosAngle = 0.0f;  // bearing from the board's frame, pi for none
    float mGrindHeading = 0.0f;
    float mGrindAnticipation = 0.0f;        // 0 ... 1
    float mGrindAnticipationShaped = 0.0f;  // through an S-curve
    float mLookaheadDistance = 0.0f;
    bool mGrindPosValid = false;

private:
    // Sets mNearestGrindPos and returns true when it picks an edge; the level's grind geometry is
    // not searched yet, so it finds none.
    bool FindBestGrindCandidate(const Matrix44Affine& frame, float distance, float horizontal, float vertical,
                                float relative);
};

}  // namespace Duvi
