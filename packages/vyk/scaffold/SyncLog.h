#pragma once
// The determinism log: a running checksum that physics records, skeletons and state-graph
// instances feed in a fixed order each step, so two runs can be compared step by step. Values are
// fed as their big-endian bytes (DoCRC), so the checksum is the same on every host.

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "scaffold/RefCounter.h"

namespace zt::math::fpu {
template <typename T> struct Matrix44AffineTemplate;
}

namespace Vyk {

enum SyncLevel { SL_None = 0, SL_Low = 1, SL_Med = 2, SL_High = 3, SL_Count = 4 };
enum SyncScope { SS_World = 0, SS_Entity = 1 };

class SyncToken {
public:
    virtual ~SyncToken() = default;
    SyncToken* mNext = nullptr;
};

using SyncCRCFunction = uint32_t (*)(const void* bytes, uint32_t count);

class SyncLog : public RefCounter {
public:
    static constexpr uint32_t kMaxBlocks = 32;

    SyncLog(SyncLevel level, SyncScope scope, SyncCRCFunction crcFn);
    ~SyncLog() override;

    void Clear();  // gives the blocks back, records the high-water mark, zeroes the checksum
    void AddBytes(const void* bytes, uint32_t count) { mCRC = mCRC * 33u + mCRCFn(bytes, count); }

    uint32_t GetCRC() const { return mCRC; }
    SyncLevel GetLevel() const { return mLevel; }
    SyncScope GetScope() const { return mScope; }

    static uint32_t GetHighWaterMark(SyncLevel level);

private:
    SyncToken* mHead = nullptr;
    SyncToken* mTail = nullptr;
    uint32_t mCRC = 0;
    SyncLevel mLevel;
    SyncScope mScope;
    SyncCRCFunction mCRCFn;
    std::array<void*, kMaxBlocks> mUsed{};  // blocks of the default allocator
    uint32_t mNumUsed = 0;
    uint32_t mBytesAllocated = 0;
    uint8_t* mBlock = nullptr;
    uint8_t* mBegin = nullptr;
    uint8_t* mEnd = nullptr;
};

// Adds one number as its big-endian bytes.
template <typename T> void DoCRC(SyncLog& log, const T& value) {
    static_assert((std::is_arithmetic_v<T> || std::is_enum_v<T>) && sizeof(T) <= 8);
    uint64_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    uint8_t bytes[sizeof(T)];
    for (int i = int(sizeof(T)) - 1; i >= 0; --i, word >>= 8) bytes[i] = static_cast<uint8_t>(word);
    log.AddBytes(bytes, sizeof(T));
}

// An affine matrix adds its four rows of three floats, 12 bytes each, in order.
void DoCRC(SyncLog& log, const zt::math::fpu::Matrix44AffineTemplate<float>& m);

}  // namespace Vyk
