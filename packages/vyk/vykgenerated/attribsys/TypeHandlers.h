#pragma once
// The handlers of the attribute value types that hold references to collections, and the table
// the runtime finds them in: keys laid out as an implicit binary search tree (children of i at
// 2i + 1 and 2i + 2), computed at compile time from the types' names.

#include <cstdint>

#include "AttribSys/runtime/TypeDesc.h"

namespace Attrib {

inline constexpr uint32_t kTypeHandlerCount = 17;
extern const uint64_t kTypeHandlerIds[kTypeHandlerCount];
extern const ITypeHandler* const kTypeHandlers[kTypeHandlerCount];

// Hands the table to the runtime; to be called before a database is built.
void InstallTypeHandlers();

}  // namespace Attrib
