#pragma once
// What the camera director asks of the game: world sweeps, flight predictions, shot data, drops
// and grinds ahead. The game implements each; the director holds only these.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Duvi {

using Vector3 = zt::math::fpu::Vector3Template<float>;
using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

struct Shot;

// The first contact of a sweep; read the parameter, position and normal only when it collided.
class IFatLineVsWorldResult {
public:
    virtual ~IFatLineVsWorldResult() = default;
    virtual float GetCollisionParameterValue() const = 0;  // 0 ... 1 along the sweep
    virtual Vector3 GetCollisionPosition() const = 0;
    virtual Vector3 GetCollisionNormal() const = 0;
    virtual bool GetCollided() const = 0;
};

// The answer to a sweep that does not move: nothing hit.
class NullFatLineVsWorldResult : public IFatLineVsWorldResult {
public:
    float GetCollisionParameterValue() const override { return 0.0f; }
    Vector3 GetCollisionPosition() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    Vector3 GetCollisionNormal() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    bool GetCollided() const override { return false; }
};

class ICollisionQueryServer {
public:
    virtual ~ICollisionQueryServer() = default;
    // The result lives in the server and holds until its next query.
    virtual const IFatLineVsWorldResult* TestFatLineVsWorld(const Vector3& from, const Vector3& to, float radius,
                                                            bool flag) = 0;
    virtual bool TestFatLineVsWorldFast(const Vector3& from, const Vector3& to, float radius, bool flag) = 0;
    virtual bool TestSphereVsSubject(const Vector3& centre, float radius) = 0;
};

// A flight question answered on a later step.
class ITrajectoryPredictor {
public:
    virtual ~ITrajectoryPredictor() = default;
    virtual void StartQuery(Vector3 position, Vector3 velocity, float radius, float lookaheadTime, bool inAir) = 0;
    virtual bool IsQueryFinished() const = 0;
    virtual float GetPredictedCollisionTime() const = 0;  // seconds; negative: nothing hit
};

class ITrajectoryPredictorServer {
public:
    virtual ~ITrajectoryPredictorServer() = default;
    virtual ITrajectoryPredictor* CreateTrajectoryPredictor() = 0;
    virtual void DestroyTrajectoryPredictor(ITrajectoryPredictor* predictor) = 0;  // null is ignored
};

class IShotDatabase {
public:
    virtual ~IShotDatabase() = default;
    virtual void WriteToShot(Shot& shot, const char* name) const = 0;  // an unknown name leaves the shot
    virtual bool GetHasDatabaseChanged() const = 0;
    virtual void SetHasDatabaseChanged(bool changed) = 0;
};

class IDropPredictor {
public:
    virtual ~IDropPredictor() = default;
    virtual void Update(float dt, const Vector3& position, const Vector3& velocity, bool enabled) = 0;
    virtual float GetLargestDrop() const = 0;
    virtual float GetElevationOffset() const = 0;  // radians
    virtual float GetDistanceOffset() const = 0;   // metres
};

class IGrindDetector {
public:
    virtual ~IGrindDetector() = default;
    virtual void Update(const Matrix44Affine& frustum, float speed, bool skip) = 0;
    virtual void UpdateGrindAnticipation(float dt, const Vector3& cameraPosition, const Vector3& hipsPosition) = 0;
    virtual bool GetGrindPositionValid() const = 0;
    virtual Vector3 GetGrindPos() const = 0;
    virtual float GetGrindPosAngle() const = 0;
    virtual float GetGrindHeading() const = 0;
    virtual float GetGrindAnticipation() const = 0;  // 0 ... 1
};

}  // namespace Duvi
