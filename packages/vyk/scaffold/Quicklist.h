#pragma once
// A list of at most N elements held inline; a full list refuses further entries.

#include "ztcore/Assert.h"

namespace Vyk {

template <typename T, int N = 4> class Quicklist {
    static_assert(N > 0);

public:
    bool Add(const T& entry) {  // false (and an assertion) when the list is full
        if (mNumEntries >= N) {
            ZT_ASSERT_MSG(mNumEntries < N, "Quicklist is full");
            return false;
        }
        mElements[mNumEntries++] = entry;
        return true;
    }
    int Size() const { return mNumEntries; }
    void Clear() { mNumEntries = 0; }
    T& operator[](int i) { return mElements[i]; }
    const T& operator[](int i) const { return mElements[i]; }

    int mNumEntries = 0;
    T mElements[N]{};
};

}  // namespace Vyk
