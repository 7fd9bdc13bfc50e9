#include "duvi/BreadcrumbManager.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Duvi {

BreadcrumbManager::BreadcrumbManager(uint32_t count)
    : mBreadcrumbs(count ? new (dizov::kMemCategory_Camera, "Vector3", 0) Vector3[count] : nullptr),
      mNumBreadcrumbs(mBreadcrumbs ? count : 0) {
    SetPositionAll(Vector3(0.0f, 0.0f, 0.0f));
}

BreadcrumbManager::~BreadcrumbManager() {
    if (mBreadcrumbs) dizov::Free(mBreadcrumbs);
}

void BreadcrumbManager::SetPosition(const Vector3& p) {
    if (mNumBreadcrumbs == 0) return;
    if (zt::math::fpu::MagnitudeSquared(p - mBreadcrumbs[mLastBreadcrumb]) > mMinDistSqr) PushBreadcrumb(p);
}

void BreadcrumbManager::SetPositionAll(const Vector3& p) {
    for (uint32_t i = 0; i < mNumBreadcrumbs; ++i) mBreadcrumbs[i] = p;
}

BreadcrumbManager::Vector3 BreadcrumbManager::GetPosition(uint32_t age) const {
    if (mNumBreadcrumbs == 0) return Vector3(0.0f, 0.0f, 0.0f);
    return mBreadcrumbs[(mLastBreadcrumb + mNumBreadcrumbs - age % mNumBreadcrumbs) % mNumBreadcrumbs];
}

void BreadcrumbManager::PushBreadcrumb(const Vector3& p) {
    if (mNumBreadcrumbs == 0) return;
    if (++mLastBreadcrumb == mNumBreadcrumbs) mLastBreadcrumb = 0;
    mBreadcrumbs[mLastBreadcrumb] = p;
}

}  // namespace Duvi
