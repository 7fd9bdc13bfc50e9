#pragma once
// The camera's sweeps through the level's physics island. Every query returns the server's one
// result, which holds the island's record of the first hit until the next query. A sweep with a
// NaN end reports no hit without asking the island.

#include "duvi/Interfaces.h"
#include "ztcore/Resource.h"

namespace zt::collision {
class VolumeLineQuery;
struct VolumeLineSegIntersectResult;
}  // namespace zt::collision
namespace Vyk {
class Actor;
}
namespace Vyk::Physics {
class IIsland;
}

namespace Vyk::Camera {

class FatLineVsWorldResult : public Duvi::IFatLineVsWorldResult {
public:
    float GetCollisionParameterValue() const override;
    Duvi::Vector3 GetCollisionPosition() const override;
    Duvi::Vector3 GetCollisionNormal() const override;
    bool GetCollided() const override { return mVolumeLineResult != nullptr; }

    const zt::collision::VolumeLineSegIntersectResult* mVolumeLineResult = nullptr;
};

class CameraCollisionQueryServer : public Duvi::ICollisionQueryServer {
public:
    explicit CameraCollisionQueryServer(Physics::IIsland* island);
    ~CameraCollisionQueryServer() override;
    CameraCollisionQueryServer(const CameraCollisionQueryServer&) = delete;
    CameraCollisionQueryServer& operator=(const CameraCollisionQueryServer&) = delete;

    const Duvi::IFatLineVsWorldResult* TestFatLineVsWorld(const Duvi::Vector3& from, const Duvi::Vector3& to, float radius,
                                                          bool flag) override;
    bool TestFatLineVsWorldFast(const Duvi::Vector3& from, const Duvi::Vector3& to, float radius, bool flag) override;
    bool TestSphereVsSubject(const Duvi::Vector3& centre, float radius) override;

    Physics::IIsland* mIsland;
    FatLineVsWorldResult mFatLineVsWorldResult;
    zt::Resource mLineQueryResource;
    zt::collision::VolumeLineQuery* mLineQuery = nullptr;  // reserved for the island's assemblies
    const Actor* mActor = nullptr;
};

}  // namespace Vyk::Camera
