#pragma once
// A skater's trail of recent safe transforms ("breadcrumbs"), dropped while it rides normally on
// the ground, and the choice of where to put it back into the world: from the trail, from the
// designers' safe respawn points, or at its spawn transform. One per actor, main thread.

#include <cstdint>

#include "skater/FootForward.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk {
class Actor;
class ActivityManager;
class cLocationManager;
class INetworkGameQuery;
class INetworkGameCollisionQuery;
class IPhysicalWorldServices;
struct tLocationEntry;
}  // namespace Vyk

namespace Vyk::Skater {

struct tBreadCrumb {
    zt::math::fpu::Matrix44AffineTemplate<float> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    FootForward footforward = FOOTFORWARD_RIGHT;
};

class BreadCrumbManager {
public:
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    static constexpr uint32_t kMaxBreadCrumbs = 10;
    static constexpr uint32_t kMaxSafeRespawns = 1024;
    static constexpr uint64_t kTuningCollectionKey = 0xD7EDBD362D7D2152ull;  // "default"

    // The navigation manager and mesh store are not kept. Drops a first crumb at the spawn.
    BreadCrumbManager(Actor& actor, const Matrix& spawnTransform, const void* navigationManager,
                      const void* meshStore, const INetworkGameQuery* networkGameQuery,
                      const INetworkGameCollisionQuery* networkGameCollisionQuery,
                      const IPhysicalWorldServices* physicalWorldServices, const cLocationManager* locationManager,
                      const ActivityManager* activityManager);
    ~BreadCrumbManager();
    BreadCrumbManager(const BreadCrumbManager&) = delete;
    BreadCrumbManager& operator=(const BreadCrumbManager&) = delete;

    void Update();  // after each physics step
    tBreadCrumb GetSuggestedBreadCrumb();
    tBreadCrumb GetSuggestedRespawnPosition();
    void ClearBreadCrumbs();
    void DropBreadCrumb(const Matrix& transform);

    // For tests and tools: the trail, oldest first, and the safe points valid at the last check.
    uint32_t GetNumBreadCrumbs() const;
    const tBreadCrumb& GetBreadCrumb(uint32_t oldestFirst) const;
    uint32_t GetNumValidSafeRespawns() const;
    const Matrix& GetLastKnownOrientation() const;

    class Implementation;

private:
    Implementation* pImpl;
};

}  // namespace Vyk::Skater
