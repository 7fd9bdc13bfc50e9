#pragma once
// Where the console stored a function's address in data, the slot holds a 32-bit id from this
// registry instead. Loaders look ids up when data arrives and reject any id not registered, so
// data can only ever reach functions the program chose to expose.

#include <cstdint>

#include "ztcore/Endian.h"

namespace zt::core {

class HostFunctionRegistry {
public:
    static constexpr uint32_t kCapacity = 1024;

    // Registers `fn` under `id` (not 0). False when the id is taken by another function or the
    // table is full.
    static bool Register(uint32_t id, const void* fn, const char* name);
    static const void* Find(uint32_t id);  // null for 0 and for an unknown id
    static uint32_t IdOf(const void* fn);  // 0 when not registered
    static const char* NameOf(uint32_t id);
};

// A code slot of loaded data: a big-endian function id, looked up on access.
template <typename Fn> class fnid32 {
public:
    Fn get() const { return reinterpret_cast<Fn>(const_cast<void*>(HostFunctionRegistry::Find(mId))); }
    bool isKnown() const { return mId == 0u || HostFunctionRegistry::Find(mId) != nullptr; }
    uint32_t id() const { return mId; }
    void setId(uint32_t id) { mId = id; }

private:
    be<uint32_t> mId;
};

}  // namespace zt::core
