#pragma once
// A ring of the last N entries, each with a time tick. Once full, the count runs from N to 2N - 1
// so that its remainder modulo N stays the next write position.

#include <cstdint>

namespace Vyk {

template <typename T, int N> class FiniteHistory {
public:
    struct tEntry {
        T mValue;
        uint32_t mTimeTick;
    };

    void Add(const T& value, uint32_t tick) {
        tEntry& entry = mEntries[mNumValidEntries % N];
        entry.mValue = value;
        entry.mTimeTick = tick;
        mNumValidEntries = mNumValidEntries == 2 * N - 1 ? N : mNumValidEntries + 1;
    }
    int GetNumValidEntries() const { return mNumValidEntries < N ? mNumValidEntries : N; }
    // The i-th newest (0: the last added); i must be below GetNumValidEntries().
    const tEntry& Get(int i) const { return mEntries[((mNumValidEntries - i - 1) % N + N) % N]; }
    void Clear() { mNumValidEntries = 0; }

    tEntry mEntries[N]{};
    int mNumValidEntries = 0;
};

}  // namespace Vyk
