#pragma once
// N signed 8-bit counters indexed by an enumeration, each kept within -127 to 127.

#include <cstdint>

#include "ztcore/Assert.h"

namespace Vyk {

template <typename E, int N> class Histogram {
    static_assert(N > 0);

public:
    void Accumulate(E index, int delta) {
        const int i = static_cast<int>(index);
        if (i < 0 || i >= N) {
            ZT_ASSERT_MSG(i >= 0 && i < N, "histogram index out of range");
            return;
        }
        int v = mCounters[i] + delta;
        v = v > 127 ? 127 : (v < -127 ? -127 : v);
        mCounters[i] = static_cast<int8_t>(v);
    }
    int Get(E index) const {
        const int i = static_cast<int>(index);
        return i >= 0 && i < N ? mCounters[i] : 0;
    }
    void Clear() {
        for (int8_t& c : mCounters) c = 0;
    }

    int8_t mCounters[N]{};
};

}  // namespace Vyk
