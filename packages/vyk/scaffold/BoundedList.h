#pragma once
// A list of at most N values kept in place, for the game's managers whose containers have a fixed
// capacity. It follows the game's one policy for a full container: an insertion is refused, what
// is held stays as it was, and the first refusal is reported once (naming the owner); removing
// a value that is not held does nothing. Order is not kept on removal. Not thread-safe.

#include <array>
#include <cstdint>

namespace Vyk {

void ReportBoundedListFull(const char* owner, uint32_t capacity);  // OSReport, one line

template <typename T, uint32_t N> class BoundedList {
public:
    explicit BoundedList(const char* owner) : mOwner(owner) {}

    bool Add(const T& value) {
        if (mCount < N) {
            mValues[mCount++] = value;
            return true;
        }
        if (!mReportedFull) ReportBoundedListFull(mOwner, N);
        mReportedFull = true;
        return false;
    }
    // One entry equal to `value`; the last entry takes its place.
    bool RemoveOne(const T& value) {
        for (uint32_t i = 0; i < mCount; ++i) {
            if (!(mValues[i] == value)) continue;
            mValues[i] = mValues[--mCount];
            return true;
        }
        return false;
    }
    void Clear() { mCount = 0; }
    uint32_t Count() const { return mCount; }
    static constexpr uint32_t Capacity() { return N; }
    const T* begin() const { return mValues.data(); }
    const T* end() const { return mValues.data() + mCount; }

private:
    std::array<T, N> mValues{};
    uint32_t mCount = 0;
    bool mReportedFull = false;
    const char* mOwner;
};

}  // namespace Vyk
