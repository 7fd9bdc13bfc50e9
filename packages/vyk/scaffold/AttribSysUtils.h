#pragma once
// Questions about the attribute database's class hierarchy: a class's collections, which of them
// are leaves (no other collection's parent), whether one descends from another; and the
// database's 4-float vector as a maths vector. A class the database does not have gives empty
// results and no descendants.
#include <cstdint>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "ztmath/Vector.h"

namespace Attrib::Types {

// The database's vector value: four floats in order.
struct Vector4 {
    float x, y, z, w;
};

}  // namespace Attrib::Types

namespace AttribSysUtils {

using KeyVector = std::vector<uint64_t, dizov::qestl_allocator<dizov::kMemCategory_Attrib.mCatId, 0, uint64_t>>;

void GetCollections(uint64_t classKey, KeyVector& keys);      // in the class's order
void GetLeafCollections(uint64_t classKey, KeyVector& keys);  // ascending
void GetLeafCollections(uint64_t classKey, uint64_t ancestorKey, KeyVector& keys);  // ascending
// Walks up from the collection's parent, at most as many steps as the class has collections, so
// that no parent chain can loop; a collection is not its own descendant.
bool IsDescendantOf(uint64_t classKey, uint64_t collectionKey, uint64_t ancestorKey);
zt::math::fpu::Vector4Template<float> ConvertAttribVector4(const Attrib::Types::Vector4& v);

}  // namespace AttribSysUtils
