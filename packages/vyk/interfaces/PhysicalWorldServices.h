#pragma once
// What the sim world answers for the skaters: world line tests and the adding and removing of
// their physics objects, and the network-game questions, which in this game always say that no
// network game runs.

#include "ztmath/Vector.h"

namespace zt::collision {
struct VolumeLineSegIntersectResult;
}
namespace Vyk::Physics {
class IPhysical;
}

namespace Vyk {

using WorldVector3 = zt::math::fpu::Vector3Template<float>;

class IPhysicalWorldServices {
public:
    virtual ~IPhysicalWorldServices() = default;
    virtual bool LineCollisionTestComprehensive(const WorldVector3& from, const WorldVector3& to,
                                                zt::collision::VolumeLineSegIntersectResult* result, uint32_t flags,
                                                float radius) const = 0;
    virtual bool DoMovableLineTest(const WorldVector3& from, const WorldVector3& to,
                                   zt::collision::VolumeLineSegIntersectResult* result, float radius) const = 0;
    virtual bool DoMovableLineTest(const WorldVector3& from, const WorldVector3& to, float radius) const = 0;
    virtual bool Add(Physics::IPhysical* physical) = 0;  // false when the world holds as many as it can
    virtual void Remove(Physics::IPhysical* physical) = 0;
};

class INetworkGameQuery {
public:
    virtual bool IsNetworkGame() const = 0;
    virtual ~INetworkGameQuery() = default;
};

class INetworkGameCollisionQuery {
public:
    virtual ~INetworkGameCollisionQuery() = default;
    virtual bool TestForNetworkGameCollisionConstraints(const WorldVector3& position) const = 0;
};

}  // namespace Vyk
