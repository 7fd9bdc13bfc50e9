#pragma once

#include <cstdint>

namespace assman {

// A loadable thing's 64-bit name hash. Held by value in messages and tables, so it stays a plain
// 8-byte trivially copyable value.
class cAssetID {
public:
    constexpr cAssetID() = default;
    constexpr cAssetID(uint64_t id) : mID(id) {}        // implicit: ids and their raw values mix freely
    constexpr operator uint64_t() const { return mID; }

    uint64_t mID = 0;
};

static_assert(sizeof(cAssetID) == 8);

} // namespace assman
