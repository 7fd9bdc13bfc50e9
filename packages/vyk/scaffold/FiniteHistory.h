#pragma once
// A ring of the last N entries, each with its tick. The count runs 0 to 2N-1 once and then cycles
// N to 2N-1, so a count of N or more means the ring is full and count mod N is the next slot.

#include <cstdint>

#include "ztcore/Assert.h"

namespace Vyk {

template <typename T, int N = 30> class FiniteHistory {
    static_assert(N > 0);

public:
    struct Entry {
        T mEntry{};
        uint32_t mTimeTick = 0;
    };

    void Add(const T& entry, uint32_t tick) {
        Entry& slot = mEntries[mNumValidEntries % N];
        slot.mEntry = entry;
        slot.mTimeTick = tick;
        mNumValidEntries = mNumValidEntries == 2 * N - 1 ? N : mNumValidEntries + 1;
    }

    // Age 0 is the newest. An age beyond the entries held asserts and gives the oldest held
    // (slot 0 of an empty ring).
    const T& RetrieveIMPL(int age) const { return EntryAt(age).mEntry; }
    uint32_t RetrieveTick(int age) const { return EntryAt(age).mTimeTick; }

    int GetNumEntries() const { return mNumValidEntries < N ? mNumValidEntries : N; }
    void Clear() { mNumValidEntries = 0; }

    Entry mEntries[N]{};
    int mNumValidEntries = 0;

private:
    const Entry& EntryAt(int age) const {
        const int held = GetNumEntries();
        if (held == 0) {
            ZT_ASSERT_MSG(held > 0, "history is empty");
            return mEntries[0];
        }
        if (age < 0 || age >= held) {
            ZT_ASSERT_MSG(age >= 0 && age < held, "age beyond the entries held");
            age = age < 0 ? 0 : held - 1;
        }
        return mEntries[(mNumValidEntries - age - 1 + N) % N];
    }
};

}  // namespace Vyk
