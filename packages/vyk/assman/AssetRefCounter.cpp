#include "assman/AssetRefCounter.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace assman::detail {

void* AllocRefCounterNode(size_t size) {
    return ::operator new[](size, dizov::kMemCategory_AssMan, "assman::cAssetRefCounter", 0);
}

void FreeRefCounterNode(void* node) { dizov::Free(node); }

}  // namespace assman::detail
