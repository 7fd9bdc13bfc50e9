#include "scaffold/DebugGraphXY.h"

#include "TwMalloc/ICoreAllocator.h"
#include "ztmath/Scalar.h"

namespace Vyk::util {

DebugGraphXY::DebugGraphXY(int x, int y, int sizeX, int sizeY, int maxPoints)
    : mX(x), mY(y), mSizeX(sizeX), mSizeY(sizeY), mMaxPoints(0),
      // The debug memory category serves these once it exists.
      mpAllocator(Qe::Allocator::ICoreAllocator::GetDefaultAllocator()) {
    if (maxPoints <= 0) return;
    mPoints = static_cast<XYPoint*>(mpAllocator->Alloc(size_t(maxPoints) * sizeof(XYPoint), "XYPoints",
                                                            Qe::Allocator::MEM_TEMP, alignof(XYPoint)));
    if (mPoints != nullptr) mMaxPoints = maxPoints;
}

DebugGraphXY::~DebugGraphXY() {
    if (mPoints != nullptr) mpAllocator->Free(mPoints, size_t(mMaxPoints) * sizeof(XYPoint));
}

void DebugGraphXY::AddPoint(float fx, float fy) {
    if (mMaxPoints == 0) return;
    for (int i = mMaxPoints - 1; i > 0; --i) mPoints[i] = mPoints[i - 1];
    // Saturating truncation, as the console's conversion does for huge values and NaN.
    mPoints[0] = {zt::math::fpu::detail::TruncToInt32(fx * float(mSizeX)),
                  zt::math::fpu::detail::TruncToInt32(fy * float(mSizeY))};
    if (mNumPoints < mMaxPoints) ++mNumPoints;
}

}  // namespace Vyk::util
