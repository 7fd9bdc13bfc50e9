#pragma once
// The loaded vault that classes and collections come from. Objects built from a vault hold a
// reference to it; loading, fix-ups and teardown of the vault itself are the loader's.

#include <cstdint>

namespace Attrib {

class Vault {
public:
    Vault() = default;
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    void AddRef(uint64_t = 0) { ++mRefCount; }
    // True when this call dropped the last reference.
    bool Release(uint64_t = 0) {
        if (mRefCount == 0) return false;
        return --mRefCount == 0;
    }
    uint32_t RefCount() const { return mRefCount; }

private:
    uint32_t mRefCount = 1;  // the loader's
};

}  // namespace Attrib
