#pragma once
// One movable object's place: its id (the 64-bit asset id of its DMO) and the transform of its
// collision volumes. The unit of the simulation frame record and of the lists that save data and
// cutscenes keep.

#include <cstdint>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "ztmath/Matrix.h"

namespace Vyk {

inline constexpr uint64_t kNoMovableObject = ~uint64_t(0);

struct MovableObjectData {
    uint64_t mGUID = kNoMovableObject;
    zt::math::fpu::Matrix44AffineTemplate<float> mTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};
static_assert(sizeof(MovableObjectData) == 56);

using MovableObjectDataList =
    std::vector<MovableObjectData, dizov::qestl_allocator<dizov::kMemCategory_System.mCatId, 0, MovableObjectData>>;

}  // namespace Vyk
