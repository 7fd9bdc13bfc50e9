#pragma once
// The drop predictor as the camera men ask it. The probes ahead of the skater come with its own
// work; until then it takes the skater's flat velocity and gives no offsets: no drop, no extra
// elevation, no extra distance.

#include "duvi/Interfaces.h"

namespace Duvi {

struct GameCameraParameters;

class DropPredictor : public IDropPredictor {
public:
    DropPredictor(const GameCameraParameters* parameters, ICollisionQueryServer* server)
        : mParameters(parameters), mCollisionServer(server) {}

    void Update(float dt, const Vector3& position, const Vector3& velocity, bool enabled) override;
    float GetLargestDrop() const override { return 0.0f; }
    float GetElevationOffset() const override { return mCurrentElevationOffset; }
    float GetDistanceOffset() const override { return mCurrentDistanceOffset; }

    const GameCameraParameters* mParameters;
    ICollisionQueryServer* mCollisionServer;
    Vector3 mVelocity{0.0f, 0.0f, 0.0f};  // y = 0
    float mCurrentDistanceOffset = 0.0f;
    float mCurrentElevationOffset = 0.0f;
};

// The grind detector as the camera men ask it. Its search for an edge ahead comes with its own
// work; until then no grind position is ever valid, the angle is a half turn and the anticipation
// stays 0.
class GrindDetector : public IGrindDetector {
public:
    explicit GrindDetector(const GameCameraParameters* parameters) : mParameters(parameters) {}

    void Update(const Matrix44Affine& frustum, float speed, bool skip) override;
    void UpdateGrindAnticipation(float, const Vector3&, const Vector3&) override {}
    bool GetGrindPositionValid() const override { return mGrindPosValid; }
    Vector3 GetGrindPos() const override { return mNearestGrindPos; }
    float GetGrindPosAngle() const override { return mGrindPosAngle; }
    float GetGrindHeading() const override { return mGrindHeading; }
    float GetGrindAnticipation() const override { return mGrindAnticipation; }

    const GameCameraParameters* mParameters;
    Vector3 mNearestGrindPos{0.0f, 0.0f, 0.0f};
    float mGrindPosAngle = 0.0f, mGrindHeading = 0.0f, mGrindAnticipation = 0.0f;
    bool mGrindPosValid = false;
};

}  // namespace Duvi
