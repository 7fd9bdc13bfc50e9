#include "duvi/Subject.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Duvi {

namespace {

template <typename T> T* NewArray(uint32_t& count) {
    if (count == 0) return nullptr;
    T* a = new (dizov::kMemCategory_Camera, "Duvi::Subject var", 0) T[count];
    if (!a) {
        count = 0;
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) a[i] = T{};
    return a;
}

template <typename T> void DeleteArray(T* a) {
    if (a) dizov::Free(a);
}

}  // namespace

Subject::Subject(uint32_t anchorCount, uint32_t referenceCount, uint32_t compassNorthCount)
    : mAnchorCount(anchorCount), mReferencePositionCount(referenceCount), mCompassNorthCount(compassNorthCount) {
    uint32_t velocities = anchorCount, angular = anchorCount;
    mAnchorPositions = NewArray<Vector3>(mAnchorCount);
    mAnchorVelocities = NewArray<Vector3>(velocities);
    mAnchorAngularVelocities = NewArray<Vector3>(angular);
    if (velocities != anchorCount || angular != anchorCount) mAnchorCount = 0;  // all three or none usable
    mReferencePositions = NewArray<Vector3>(mReferencePositionCount);
    mCompassNorths = NewArray<float>(mCompassNorthCount);
    mValid = mAnchorCount == anchorCount && mReferencePositionCount == referenceCount &&
             mCompassNorthCount == compassNorthCount;
}

Subject::~Subject() {
    DeleteArray(mAnchorPositions);
    DeleteArray(mAnchorVelocities);
    DeleteArray(mAnchorAngularVelocities);
    DeleteArray(mReferencePositions);
    DeleteArray(mCompassNorths);
}

}  // namespace Duvi
