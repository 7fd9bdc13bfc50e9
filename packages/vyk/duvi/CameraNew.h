#pragma once
// Every camera object lives in the camera memory category under a tag, as a rule its class name.

#include <utility>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Duvi {

template <typename T, typename... Args> T* CameraNew(const char* tag, Args&&... args) {
    return new (dizov::kMemCategory_Camera, tag, 0) T(std::forward<Args>(args)...);
}

template <typename T> void CameraDelete(T*& p) {
    dizov::Delete(p);
    p = nullptr;
}

}  // namespace Duvi
