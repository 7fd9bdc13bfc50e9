#pragma once
// The byte-order adapter of the kit's streams, which are little-endian. On a big-endian host
// every value of 2, 4 or 8 bytes is reversed on its way to and from the stream; here nothing is.

#include <bit>
#include <cstdint>

namespace RuRode {

class uniEnd {
public:
    enum hostArchitecture : int32_t { littleEndianHost = 0, gamecube = 1 };

    explicit uniEnd(hostArchitecture host) : mHost(host) {}
    static constexpr hostArchitecture nativeArchitecture() {
        return std::endian::native == std::endian::big ? gamecube : littleEndianHost;
    }

    bool reverses() const { return mHost == gamecube; }
    // Both copy n bytes in reverse order (destination byte i = source byte n-1-i).
    static void gamecubeAdapterToHost(void* destination, const void* source, uint32_t n) {
        reverseCopy(destination, source, n);
    }
    static void gamecubeAdapterToTarget(void* destination, const void* source, uint32_t n) {
        reverseCopy(destination, source, n);
    }
    // Brings one value between host and stream order in place.
    void convert(void* value, uint32_t n) const {
        if (!reverses() || n < 2) return;
        uint8_t* b = static_cast<uint8_t*>(value);
        for (uint32_t i = 0; i < n / 2; ++i) {
            uint8_t t = b[i];
            b[i] = b[n - 1 - i];
            b[n - 1 - i] = t;
        }
    }

private:
    static void reverseCopy(void* destination, const void* source, uint32_t n) {
        uint8_t* d = static_cast<uint8_t*>(destination);
        const uint8_t* s = static_cast<const uint8_t*>(source);
        for (uint32_t i = 0; i < n; ++i) d[i] = s[n - 1 - i];
    }

    hostArchitecture mHost;
};

}  // namespace RuRode
