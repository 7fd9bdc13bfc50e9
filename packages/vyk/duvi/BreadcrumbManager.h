#pragma once
// The pivot's recent path: a ring of points, a new one kept only once the pivot has moved more
// than a minimum distance from the newest.

#include <cstdint>

#include "ztmath/Vector.h"

namespace Duvi {

class BreadcrumbManager {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    explicit BreadcrumbManager(uint32_t count);  // from the camera memory category
    ~BreadcrumbManager();
    BreadcrumbManager(const BreadcrumbManager&) = delete;
    BreadcrumbManager& operator=(const BreadcrumbManager&) = delete;

    void SetPosition(const Vector3& p);
    void SetPositionAll(const Vector3& p);
    Vector3 GetPosition(uint32_t age) const;  // 0: the newest
    void PushBreadcrumb(const Vector3& p);

    Vector3* mBreadcrumbs;
    uint32_t mNumBreadcrumbs;
    uint32_t mLastBreadcrumb = 0;
    float mMinDistSqr = 1.0f;
};

}  // namespace Duvi
